#include "server/Server.h"

#include "server/ProtocolError.h"
#include "verifier/ProcessState.h"

namespace server {

void Server::ensureModelChecker() {
    if (currentChecker_) return;
    // No model can be installed yet, so there is never a model to build a checker from.
    throw ProtocolError("No system received");
}

void Server::dropModelChecker() {
    currentChecker_.reset();
    // Nothing of the model is left: what the process keeps of it goes too.
    verifier::ProcessState::reset();
}

}  // namespace server
