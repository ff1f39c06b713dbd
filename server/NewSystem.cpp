#include <memory>
#include <string>

#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "server/ClientFaults.h"
#include "server/Commands.h"
#include "server/ModelNames.h"
#include "server/ModelReply.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"
#include "verifier/TextFaults.h"

namespace server {

namespace {

// The checker of the model; null when the compiler met a fault of the model
// text, which is then an error of the record.
base::Handle<verifier::ModelChecker> compileRecordingTextFaults(Server& server, VORN::TimedAutomataSystem& system) {
    try {
        return server.buildModelChecker(&system);
    } catch (...) {
        verifier::recordTextFault(system);
        return nullptr;
    }
}

}  // namespace

void newXMLSystem2(Server& server, XmlLoader loader) {
    server.dropModelChecker();
    const std::string text = readModelBlock(server);
    FILE* out = server.io.out;
    auto system = std::make_unique<VORN::TimedAutomataSystem>();
    if (!loadForReply(out, text, *system, loader)) return;
    // Compiled before anything is written, so that a model that cannot be
    // compiled is answered with its error alone and never with "ok" first.
    // A fault the compiler finds in the model text is answered like the
    // loader's errors, at its place, so the report is composed after it.
    base::Handle<verifier::ModelChecker> checker;
    if (!system->errorsPresent() &&
        !answeringClientFaults(out, [&] { checker = compileRecordingTextFaults(server, *system); }))
        return;
    ReplyBuffer reply;
    printLoadReport(reply.text(), *system);
    if (!checker) {
        // The previous model stays current, without checker until one is needed.
        reply << "0\n";
        reply.sendTo(out);
        return;
    }
    reply << "1\n";
    printModelNames(reply.text(), *checker->getSystem());
    // The model becomes current only with its reply composed: running out of
    // memory before leaves the previous one, and is all the client hears.
    server.installModel(std::move(system), std::move(checker));
    reply.sendTo(out);
}

void newXMLSystem2(Server& server) { newXMLSystem2(server, VORN::loadXmlBuffer); }

}  // namespace server
