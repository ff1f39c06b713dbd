/*
 * Writes the names of a compiled model to a reply stream. Variable and clock names come from
 * process-wide tables, processes from the System passed in, so the tables must still describe that
 * System when printModelNames runs.
 */
#include "server/ModelNames.h"

#include <string>
#include <vector>

#include "model/GlobalTables.h"
#include "server/Protocol.h"

using model::ClockInfo;
using model::VariableInfo;

namespace server {

namespace {

// Internal variables ("#depth" of shortest traces) are the verifier's own.
bool isInternal(const std::string& name) { return !name.empty() && name[0] == '#'; }

std::vector<std::string> variableNames() {
    std::vector<std::string> names;
    const VariableInfo& integers = VariableInfo::integers();
    for (int i = 0; i < integers.size(); ++i) names.push_back(integers.at(i).name);
    const VariableInfo& metas = VariableInfo::metas();
    for (int i = 0; i < metas.size(); ++i) {
        if (!isInternal(metas.at(i).name)) names.push_back(metas.at(i).name);
    }
    return names;
}

std::vector<std::string> clockNames() {
    std::vector<std::string> names;
    for (int i = 0; i < ClockInfo::size(); ++i) {
        // A name's position in the list equals its clock number only below the hidden clock.
        if (i != ClockInfo::hiddenClock()) names.push_back(ClockInfo::at(i).name);
    }
    return names;
}

}  // namespace

void printModelNames(std::ostream& out, const model::System& system) {
    printNameList(out, variableNames());
    printNameList(out, clockNames());
    for (const base::Handle<model::Process>& process : system.processes()) {
        out << process->name() << '\n' << process->templateName() << '\n';
        for (const auto& [parameter, argument] : process->parameters()) {
            out << parameter << '\n';
            // An argument may contain dots itself: "a.b" goes out as "a..b." and a newline.
            printDotStuffed(out, argument);
        }
        // Ends one process; without parameters this directly follows the template's name.
        out << ".\n";
    }
    out << ".\n";
}

}  // namespace server
