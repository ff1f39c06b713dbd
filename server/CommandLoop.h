#pragma once

#include <cstddef>

#include "server/CommandTable.h"

namespace server {

class Server;

using CommandLookup = const CommandEntry* (*)(const char* text, size_t length);

// Writes the greeting, then reads and runs commands until end of input or
// quit. Client faults (ProtocolError, InputError, out of memory) are
// answered with an error reply and the loop goes on; out of memory first
// releases the server's spare memory (Server::releaseSpareMemory). After
// each command's reply is flushed, a search no later check may continue
// goes (Server::releaseUnusedSearch). Any other exception is answered with
// "CAUGHT EXCEPTION: " and its message and ends the loop.
// Returns the process exit status: 0 at end of input or quit, 1 after an
// unexpected exception. Standard output is flushed before it returns.
int runCommandLoop(Server& server, CommandLookup lookup = lookupCommand);

}  // namespace server
