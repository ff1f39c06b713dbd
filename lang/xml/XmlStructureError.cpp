#include "lang/xml/XmlStructureError.h"

#include <cstdio>

namespace VORN {

namespace {

bool isLineBreakOrTab(char c) { return c == '\n' || c == '\r' || c == '\t'; }

// The reason as one line: breaks and tabs as blanks, no blank at either end.
std::string oneLine(const std::string& reason) {
    std::string line;
    line.reserve(reason.size());
    for (char c : reason) line.push_back(isLineBreakOrTab(c) ? ' ' : c);
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// Cuts `text` to at most `limit` bytes, backing off to the start of a UTF-8
// sequence so that no character is split.
void cutAtCharacter(std::string& text, size_t limit) {
    if (text.size() <= limit) return;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

}  // namespace

XmlStructureError xmlFaultAtLine(int line, const std::string& reason) {
    char prefix[48];
    if (line > 0) {
        std::snprintf(prefix, sizeof prefix, "XML error at line %d: ", line);
    } else {
        std::snprintf(prefix, sizeof prefix, "XML error: ");
    }
    std::string message = prefix + oneLine(reason);
    cutAtCharacter(message, kXmlFaultMessageLimit);
    return XmlStructureError(message);
}

}  // namespace VORN
