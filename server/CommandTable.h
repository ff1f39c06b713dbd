#pragma once

#include <cstddef>

namespace server {

class Server;

using CommandHandler = void (*)(Server&);

// One command of the protocol. A null handler ends the command loop (quit).
struct CommandEntry {
    const char* name;
    int number;
    CommandHandler handler;
};

// Slot of a command name in the perfect-hash table.
unsigned hashCommand(const char* text, size_t length);

// The command whose name is exactly the `length` bytes of `text`, or null.
const CommandEntry* lookupCommand(const char* text, size_t length);

}  // namespace server
