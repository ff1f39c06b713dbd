// Commands whose model-dependent work arrives with the model loader, the
// compiler and the model checker. Until then they read their input as the
// protocol demands and answer with a clear error, never by ending the server.
#include <sstream>

#include "server/Commands.h"
#include "server/ModelReply.h"
#include "server/ProtocolError.h"
#include "server/Server.h"

namespace server {

void newXMLSystem2(Server& server) {
    server.dropModelChecker();
    readModelBlock(server);
    throw ProtocolError("newXMLSystem2: loading models is not available in this build");
}

void getInitialState(Server& server) { server.ensureModelChecker(); }

void startState(Server& server) {
    server.dropModelChecker();
    server.ensureModelChecker();
}

void getTransitions(Server& server) { server.ensureModelChecker(); }

void modelCheck(Server& server) {
    std::ostringstream text;
    if (!readTextBlock(server.io.in, text)) throw ProtocolError("Protocol violation when receiving property");
    server.ensureModelChecker();
}

}  // namespace server
