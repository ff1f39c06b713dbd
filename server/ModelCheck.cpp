// modelCheck: one property, checked on the current model, answered with its
// verdict.
#include <sstream>
#include <string>

#include "base/Bug.h"
#include "server/ClientFaults.h"
#include "server/Commands.h"
#include "server/Job.h"
#include "server/ProtocolError.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"
#include "verifier/ModelChecker.h"
#include "verifier/PropertyBuilder.h"

using verifier::ModelChecker;
using verifier::PropertyBuilder;

namespace server {

namespace {

char verdictLetter(int result) {
    switch (result) {
        case verifier::kSatisfied:
            return 'T';
        case verifier::kNotSatisfied:
            return 'F';
        case verifier::kMaybe:
            return 'M';
        default:
            throw base::Bug("Internal error");
    }
}

// Parses the request into `builder`; false when a failure the client caused
// was answered. A request whose text has mistakes is answered with the
// first of them; one that holds no property or several, as such.
bool parseRequest(Server& server, PropertyBuilder& builder, const std::string& text) {
    if (!answeringClientFaults(server.io.out, [&] { builder.parse(text); })) return false;
    if (const VORN::diagnostic_t* mistake = builder.firstRequestError()) throw InputError(mistake->message.c_str());
    if (builder.getProperties().size() != 1) throw ProtocolError("Can only handle one property at a time");
    return true;
}

}  // namespace

void modelCheck(Server& server) {
    // The whole block is read before anything can fail, so that no line of
    // a property ever reaches the command loop as a command.
    std::ostringstream text;
    if (!readTextBlock(server.io.in, text)) throw ProtocolError("Protocol violation when receiving property");
    if (!server.readyModelChecker()) return;

    ModelChecker& checker = *server.currentChecker();
    // The builder takes the request's mistakes out of the model record when
    // it goes, on every path out of here.
    base::Handle<PropertyBuilder> builder;
    if (!answeringClientFaults(server.io.out, [&] { builder = checker.getPropertyBuilder(); })) return;
    if (!parseRequest(server, *builder, text.str())) return;

    base::Handle<Job> job(new Job(checker.getSystem(), builder->getProperties().front(), server.currentState()));
    if (!answeringClientFaults(server.io.out, [&] { checker.check(job.get()); })) return;

    // Nothing of the reply is written before the check has succeeded.
    ReplyBuffer reply;
    reply << "ok\n" << verdictLetter(job->getResult()) << '\n';
    // Traces are not written by this build: a found verdict goes without.
    reply << "-1 0 \n";
    reply.sendTo(server.io.out);
}

}  // namespace server
