/*
 * Reads a model text, loads it and reports what the loader found. loadForReply answers a load that
 * fails as a whole itself, so its caller writes nothing more after false. True says nothing about
 * errors inside the record: those go out through printLoadReport.
 */
#include "server/ModelReply.h"

#include <algorithm>
#include <sstream>

#include "lang/xml/XmlStructureError.h"
#include "server/ClientFaults.h"
#include "server/Protocol.h"
#include "server/ProtocolError.h"
#include "server/Server.h"


namespace server {

std::string readModelBlock(Server& server) {
    std::ostringstream text;
    if (!readTextBlock(server.io.in, text)) throw ProtocolError("Protocol violation when receiving system");
    return text.str();
}

void printErrorList(std::ostream& out, const char* tag, const std::vector<VORN::diagnostic_t>& records) {
    for (const VORN::diagnostic_t& record : records) {
        out << tag << '\n';
        printDotStuffed(out, record.startEntry.path);
        // Columns are shifted by one, so column 0 goes out as 1; lines are sent as recorded.
        out << record.startEntry.line << ' ' << record.startColumn() + 1 << ' ' << record.endEntry.line << ' '
            << record.endColumn() + 1 << '\n';
        printDotStuffed(out, record.message);
    }
}

void printLoadReport(std::ostream& out, const VORN::TimedAutomataSystem& system) {
    out << "ok\n";
    printErrorList(out, "error", system.getErrors());
    printErrorList(out, "warning", system.getWarnings());
    out << ".\n";
}

bool loadForReply(FILE* out, const std::string& text, VORN::TimedAutomataSystem& system, XmlLoader loader) {
    // The loader reads the text up to its first NUL; what follows would be
    // lost without a word.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        const auto before = text.begin() + static_cast<std::ptrdiff_t>(nul);
        const auto line = static_cast<int>(std::count(text.begin(), before, '\n') + 1);
        writeCaughtException(out, VORN::xmlFaultAtLine(line, "NUL character in the document").what());
        return false;
    }
    bool opened = false;
    if (!answeringClientFaults(out, [&] { opened = loader(text.c_str(), system, true) == 0; })) return false;
    // A loader that threw was answered above; this answers only a nonzero result, so the client
    // gets one error reply.
    if (!opened) writeCaughtException(out, "Cannot read XML document");
    return opened;
}

}  // namespace server
