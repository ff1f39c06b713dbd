// The simulator's commands: the initial state, a state of the client's as
// the start of later searches, and the transitions of a state. Each needs a
// checker, so each builds one first (answering a model that cannot be
// compiled as any command does). A reply is composed whole before it is
// sent, so that a failure is answered alone and never after "ok".
#include "model/HeldState.h"
#include "search/DelayFilter.h"
#include "server/ClientFaults.h"
#include "server/Commands.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"
#include "server/StateInput.h"
#include "server/StateOutput.h"
#include "server/TransitionReply.h"

namespace server {

namespace {

model::System& currentModel(Server& server) { return *server.currentChecker()->getSystem(); }

}  // namespace

void getInitialState(Server& server) {
    if (!server.readyModelChecker()) return;
    ReplyBuffer reply;
    reply << "ok\n";
    // The urgency test and the invariants run the model's code, which can
    // fail on the initial values (a division by zero, say).
    const bool computed = answeringClientFaults(server.io.out, [&] {
        model::HeldState state(currentModel(server).initialState());
        if (search::timeMayPass(*state)) state->delay();
        if (state->applyInvariants())
            printState(reply.text(), *state, server.zoneFormat);
        else
            reply << ".\n";
    });
    if (computed) reply.sendTo(server.io.out);
}

void startState(Server& server) {
    server.dropModelChecker();
    if (!server.readyModelChecker()) return;
    server.replaceCurrentState(readState(server.io.in, currentModel(server)));
    std::fputs("ok\n.\n", server.io.out);
}

void getTransitions(Server& server) {
    if (!server.readyModelChecker()) return;
    model::HeldState state = readState(server.io.in, currentModel(server));
    ReplyBuffer reply;
    reply << "ok\n";
    const bool computed = answeringClientFaults(server.io.out, [&] {
        writeTransitions(reply.text(), currentModel(server), std::move(state), server.zoneFormat);
    });
    if (computed) reply.sendTo(server.io.out);
}

}  // namespace server
