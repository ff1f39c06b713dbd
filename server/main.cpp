// The verification server: speaks the line protocol on standard input and output.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "model/RuntimeError.h"
#include "server/CommandLoop.h"
#include "server/Server.h"

using namespace model;

int main() {
    srand48(static_cast<long>(std::time(nullptr)));
    // The evaluation failures a check may report go to standard error:
    // standard output carries only the protocol.
    setErrorStream(&std::cerr);
    server::Server server({stdin, stdout});
    int status = server::runCommandLoop(server);
    // Flush before releasing the checker, so that a fault during release
    // cannot eat the last reply.
    std::fflush(stdout);
    server.dropModelChecker();
    return status;
}
