#pragma once

// Writing the model documents of the families: templates of locations and
// edges, instances named by number, and the XML text a client sends.

#include <string>
#include <utility>
#include <vector>

namespace families {

// The parts joined by appending: GCC's optimiser warns falsely about a
// literal added to a temporary string.
template <class... Parts>
std::string concat(const Parts&... parts) {
    std::string text;
    ((text += parts), ...);
    return text;
}

struct Location {
    std::string name;
    std::string invariant = {};
    bool committed = false;
    bool urgent = false;
};

struct Edge {
    std::string source;
    std::string target;
    std::string guard = {};
    std::string synchronisation = {};
    std::string update = {};
    std::string select = {};
};

struct Template {
    std::string name;
    std::string parameter;
    std::string declaration;
    // The first location is the initial one.
    std::vector<Location> locations;
    std::vector<Edge> edges;
};

// The document of the global declaration, the templates, the instantiation
// (left out when empty) and the system line; the texts are escaped here.
std::string document(const std::string& declaration, const std::vector<Template>& templates,
                     const std::string& instantiation, const std::string& system);

// `P1 = P(1);` to `PN = P(N);` and the names P1, ..., PN joined by ", ";
// the instances are numbered from `first` on.
std::pair<std::string, std::string> instances(const std::string& prefix, const std::string& templateName, int n,
                                              int first = 1);

// The text of each of `count` parts, numbered from `first` on, joined by
// `separator`.
template <class Part>
std::string joined(int first, int count, const std::string& separator, Part&& part) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += (i > first ? separator : "") + part(i);
    return text;
}

}  // namespace families
