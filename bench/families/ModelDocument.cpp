/*
 * Turns templates, given as plain structs, into one XML text. The global declaration comes first,
 * then each template in the order given, then the instantiation if there is one, and the system
 * line. Free text such as guards and declarations is escaped on the way out, while names are
 * written as they stand and so must hold no markup characters.
 */
#include "bench/families/ModelDocument.h"

#include <sstream>

namespace families {
namespace {

// Works character by character, so the ampersand of an entity just written is not escaped again:
// `y <= 5` becomes `y &lt;= 5`. Quotes stay, which suits element text but not attribute values.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

void label(std::ostream& out, const char* kind, const std::string& text) {
    if (!text.empty()) out << "<label kind=\"" << kind << "\">" << escaped(text) << "</label>";
}

void writeTemplate(std::ostream& out, const Template& t) {
    out << "<template>\n<name>" << t.name << "</name>\n";
    if (!t.parameter.empty()) out << "<parameter>" << escaped(t.parameter) << "</parameter>\n";
    if (!t.declaration.empty()) out << "<declaration>" << escaped(t.declaration) << "</declaration>\n";
    for (const Location& l : t.locations) {
        // The template's name prefixes the id, so that L0 of P0 and L0 of P1 stay apart as P0_L0
        // and P1_L0.
        out << "<location id=\"" << t.name << "_" << l.name << "\"><name>" << l.name << "</name>";
        label(out, "invariant", l.invariant);
        if (l.urgent) out << "<urgent/>";
        if (l.committed) out << "<committed/>";
        out << "</location>\n";
    }
    // Needs at least one location, as front() of an empty vector is undefined.
    out << "<init ref=\"" << t.name << "_" << t.locations.front().name << "\"/>\n";
    for (const Edge& e : t.edges) {
        // Source and target must be names of this template's locations, since the references are
        // built like the ids above and nothing checks them.
        out << "<transition><source ref=\"" << t.name << "_" << e.source << "\"/><target ref=\"" << t.name << "_"
            << e.target << "\"/>";
        label(out, "select", e.select);
        label(out, "guard", e.guard);
        label(out, "synchronisation", e.synchronisation);
        label(out, "assignment", e.update);
        out << "</transition>\n";
    }
    out << "</template>\n";
}

}  // namespace

std::string document(const std::string& declaration, const std::vector<Template>& templates,
                     const std::string& instantiation, const std::string& system) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" << escaped(declaration)
        << "</declaration>\n";
    for (const Template& t : templates) writeTemplate(out, t);
    if (!instantiation.empty()) out << "<instantiation>" << escaped(instantiation) << "</instantiation>\n";
    out << "<system>" << escaped(system) << "</system>\n</nta>\n";
    return out.str();
}

// With prefix P, template P, n = 2 and first = 1, gives the lines `P1 = P(1);` and `P2 = P(2);`
// and the names `P1, P2`; with n = 0 both are empty.
std::pair<std::string, std::string> instances(const std::string& prefix, const std::string& templateName, int n,
                                              int first) {
    std::string instantiation, names;
    for (int i = first; i < first + n; ++i) {
        const std::string name = concat(prefix, std::to_string(i));
        instantiation += concat(name, " = ", templateName, "(", std::to_string(i), ");\n");
        names += (i > first ? ", " : "") + name;
    }
    return {instantiation, names};
}

}  // namespace families
