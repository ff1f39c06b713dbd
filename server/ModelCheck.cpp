// modelCheck: one property, checked on the current model, answered with its
// verdict.
#include <sstream>
#include <string>
#include <utility>

#include "base/Bug.h"
#include "model/RuntimeError.h"
#include "server/ClientFaults.h"
#include "server/Commands.h"
#include "server/Job.h"
#include "server/ModelCheck.h"
#include "server/ProtocolError.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"
#include "server/TraceReply.h"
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
// first of them; one that holds no property or several, as such. The parser
// reads up to the first NUL, so a text holding one would be checked as
// another property: it is refused, as the model commands refuse a document
// holding one.
bool parseRequest(Server& server, PropertyBuilder& builder, const std::string& text) {
    if (text.find('\0') != std::string::npos) throw ProtocolError("NUL character in the property");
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

    answerVerdict(server.io.out, checker, *server.currentState(), *job);
}

void answerVerdict(FILE* out, ModelChecker& checker, const model::GlobalState& start, Job& job) {
    // Nothing of the reply is written before the check has succeeded and its
    // trace has been rebuilt.
    ReplyBuffer reply;
    reply << "ok\n" << verdictLetter(job.getResult()) << '\n';
    if (!job.getPrefixTrace()) {
        reply << "-1 0 \n";
        reply.sendTo(out);
        return;
    }
    const model::TCTLExpressionHandle formula = traceFormula(job.getPropertyType(), job.getStateFormula());
    // The replay runs the model's code on states the search never built
    // (they are not normalised), which can fail where the search did not.
    const auto rebuild = [&] {
        search::TraceHandle loop =
            job.getLoopTrace() ? job.getLoopTrace() : search::TraceHandle(new search::NullTrace);
        search::TraceHandle whole = search::concatTraces(job.getPrefixTrace(), loop);
        return std::make_pair(checker.getTrace(start, *whole, formula.get()), std::make_pair(whole, loop));
    };
    std::pair<verifier::PathHandle, std::pair<search::TraceHandle, search::TraceHandle>> rebuilt;
    if (!answeringClientFaults(out, [&] {
            try {
                rebuilt = rebuild();
            } catch (const model::ClockBoundsTooLarge&) {
                // The run the search reports passes the top of the clock
                // range over exact zones; another may reach the goal within
                // it. Where none does, the limit is the answer.
                if (!checker.searchTraceWithinTheRange(&job)) throw;
                rebuilt = rebuild();
            }
        }))
        return;
    const verifier::PathHandle& path = rebuilt.first;
    if (!path) throw ProtocolError("Cannot rebuild the diagnostic trace");
    printTrace(reply.text(), *path, rebuilt.second.first->length(), rebuilt.second.second->length());
    reply.sendTo(out);
}

}  // namespace server
