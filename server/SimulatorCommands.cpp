// The simulator's commands. Each needs a checker, so each builds one first
// (answering a model that cannot be compiled as any command does); stepping
// through states is not part of this build yet.
#include "server/Commands.h"
#include "server/ProtocolError.h"
#include "server/Server.h"

namespace server {

namespace {

[[noreturn]] void simulationUnavailable() { throw ProtocolError("Simulation is not available in this build"); }

}  // namespace

void getInitialState(Server& server) {
    if (!server.readyModelChecker()) return;
    simulationUnavailable();
}

void startState(Server& server) {
    server.dropModelChecker();
    if (!server.readyModelChecker()) return;
    simulationUnavailable();
}

void getTransitions(Server& server) {
    if (!server.readyModelChecker()) return;
    simulationUnavailable();
}

}  // namespace server
