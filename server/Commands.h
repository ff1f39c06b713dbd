#pragma once

namespace server {

class Server;

// Handlers of the protocol's commands. Each reads its own input lines and
// writes its reply; bad input is a ProtocolError.
void setOptions(Server& server);
void getOptionsInfo(Server& server);
void version(Server& server);
void newXMLSystem2(Server& server);
void syntaxCheck(Server& server);
void getInitialState(Server& server);
void startState(Server& server);
void getTransitions(Server& server);
void modelCheck(Server& server);

}  // namespace server
