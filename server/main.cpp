// The verification server: speaks the line protocol on standard input and output.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "server/CommandLoop.h"
#include "server/Server.h"

int main() {
    srand48(static_cast<long>(std::time(nullptr)));
    server::Server server({stdin, stdout});
    int status = server::runCommandLoop(server);
    // Flush before releasing the checker, so that a fault during release
    // cannot eat the last reply.
    std::fflush(stdout);
    server.dropModelChecker();
    return status;
}
