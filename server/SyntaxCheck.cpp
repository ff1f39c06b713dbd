#include <memory>
#include <string>

#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "server/Commands.h"
#include "server/ModelReply.h"
#include "server/Protocol.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"

namespace server {

namespace {

// An instance's arguments in the order its template declares the
// parameters; parameters without an argument are left out. (The map of
// arguments is ordered by symbol address, which differs from run to run.)
void printArguments(std::ostream& out, const VORN::instantiation_t& process) {
    const VORN::scope_t& parameters = process.automaton->parameters;
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        const VORN::symbolref_t parameter = parameters.getSymbol(i);
        const auto argument = process.arguments.find(parameter);
        if (argument == process.arguments.end()) continue;
        out << parameter.getName() << '\n';
        printDotStuffed(out, argument->second.toString(false));
    }
}

}  // namespace

void syntaxCheck(Server& server, XmlLoader loader) {
    const std::string text = readModelBlock(server);
    FILE* out = server.io.out;
    const auto system = std::make_unique<VORN::TimedAutomataSystem>();
    if (!loadForReply(out, text, *system, loader)) return;
    ReplyBuffer reply;
    printLoadReport(reply.text(), *system);
    if (system->errorsPresent()) {
        reply << "0\n";
        reply.sendTo(out);
        return;
    }
    // Where a loaded model sends its variables and clocks, a checked one has none.
    reply << "1\n.\n.\n";
    for (const VORN::instantiation_t& process : system->getProcesses()) {
        reply << process.symbol.getName() << '\n' << process.automaton->symbol.getName() << '\n';
        printArguments(reply.text(), process);
        reply << ".\n";
    }
    reply << ".\n";
    reply.sendTo(out);
}

void syntaxCheck(Server& server) { syntaxCheck(server, VORN::loadXmlBuffer); }

}  // namespace server
