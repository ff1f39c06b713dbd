#include "server/CommandLoop.h"

#include <new>
#include <string>

#include "server/ClientFaults.h"
#include "server/ProtocolError.h"
#include "server/Server.h"

namespace server {

namespace {

constexpr const char* kSupportAddress = "the README of the ZELKOR server";

enum class Step { Continue, Quit };

Step runOneCommand(Server& server, CommandLookup lookup, const std::string& line) {
    if (line.empty()) return Step::Continue;
    const CommandEntry* entry = lookup(line.data(), line.size());
    if (entry == nullptr) throw ProtocolError("%s: Unknown command", line.c_str());
    if (entry->handler == nullptr) return Step::Quit;
    entry->handler(server);
    return Step::Continue;
}

}  // namespace

int runCommandLoop(Server& server, CommandLookup lookup) {
    FILE* out = server.io.out;
    std::fputs("ok\n.\n", out);
    std::fflush(out);

    std::string line;
    for (;;) {
        if (!readLine(server.io.in, kCommandLineLength, line)) break;
        try {
            if (runOneCommand(server, lookup, line) == Step::Quit) break;
        } catch (const ProtocolError& error) {
            writeErrorReply(out, error.what());
        } catch (const InputError& error) {
            writeErrorReply(out, error.what());
        } catch (const std::bad_alloc&) {
            // Whatever ran out left its own work behind as it unwound; what
            // the server keeps for later goes too, so that the next command
            // does not run out at once.
            server.releaseSpareMemory();
            std::fprintf(out, "error\nOut of memory. See \n%s\nfor more information.\n.\n", kSupportAddress);
        } catch (const std::exception& error) {
            std::fprintf(out, "error\nCAUGHT EXCEPTION: %s\n.\n", error.what());
            std::fflush(out);
            return 1;
        }
        std::fflush(out);
        // Once the reply is out: freeing a large search takes a while, and
        // the client need not wait for it.
        server.releaseUnusedSearch();
    }
    std::fflush(out);
    server.dropModelChecker();
    return 0;
}

}  // namespace server
