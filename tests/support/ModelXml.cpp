/*
 * Writes a network as XML text by appending strings in one pass. modelDocument goes through the
 * processes by index, and the index alone gives the template names and location ids, so equal
 * processes never clash and edges need only local numbers. Guards, invariants and the other labels
 * go through labelElement, which drops empty ones and escapes the rest.
 */
#include "tests/support/ModelXml.h"

namespace modelxml {

namespace {

// Each character is looked at once, so the & of an entity just written is not escaped again: a<b
// becomes a&lt;b. Quotes stay as they are, which is enough for element text but not for an
// attribute.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string labelElement(const char* kind, const std::string& text) {
    return text.empty() ? "" : std::string("<label kind=\"") + kind + "\">" + escaped(text) + "</label>";
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    // The separator depends on what is already written, so leading empty parts get none: "", "a"
    // gives "a", while "a", "" gives "a, ".
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

std::string modelDocument(const std::string& declarations, const std::vector<ProcessText>& processes) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>";
    // Unlike the labels, the declarations are not escaped: a < or & in them must already be an
    // entity.
    out += declarations;
    out += "</declaration>\n";
    std::vector<std::string> names;
    for (size_t p = 0; p < processes.size(); ++p) {
        const ProcessText& process = processes[p];
        const std::string name = "P" + std::to_string(p);
        names.push_back(name);
        // Location 2 of process 1 gets "p1l2"; the process number keeps ids distinct across
        // templates.
        auto id = [&](int location) { return "p" + std::to_string(p) + "l" + std::to_string(location); };
        out += "<template><name>" + name + "</name>\n";
        for (size_t l = 0; l < process.locations.size(); ++l) {
            const LocationText& location = process.locations[l];
            out += "<location id=\"" + id(static_cast<int>(l)) + "\"><name>L" + std::to_string(l) + "</name>" +
                   labelElement("invariant", location.invariant) + (location.committed ? "<committed/>" : "") +
                   (location.urgent ? "<urgent/>" : "") + "</location>\n";
        }
        // Written without looking at the locations, so a process needs at least one for the
        // reference to have a target.
        out += "<init ref=\"" + id(0) + "\"/>\n";
        for (const EdgeText& edge : process.edges)
            out += "<transition><source ref=\"" + id(edge.source) + "\"/><target ref=\"" + id(edge.target) + "\"/>" +
                   labelElement("guard", edge.guard) + labelElement("synchronisation", edge.synchronisation) +
                   labelElement("assignment", edge.assignment) + "</transition>\n";
        out += "</template>\n";
    }
    out += "<system>system " + joined(names, ", ") + ";</system>\n</nta>\n";
    return out;
}

}  // namespace modelxml
