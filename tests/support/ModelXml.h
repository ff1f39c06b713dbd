#pragma once

// The model document of a test's own small network, written from plain
// texts: each random-network generator of the tests turns its records into
// the declarations, invariants, guards, synchronisations and assignments as
// the modelling language writes them, and this writes them into the
// document's elements, so that the generators share one layout.

#include <string>
#include <vector>

namespace modelxml {

// A model document's label element of `kind` holding `text`, its XML
// characters (<, > and &) escaped; nothing for an empty text.
std::string labelElement(const char* kind, const std::string& text);

// The parts with `separator` between each two of them; empty for no parts.
std::string joined(const std::vector<std::string>& parts, const char* separator);

// A location: its invariant's text (empty for none) and its kind.
struct LocationText {
    std::string invariant;
    bool committed = false;
    bool urgent = false;
};

// An edge between two locations of its process, by their numbers; each text
// empty for none.
struct EdgeText {
    int source = 0;
    int target = 0;
    std::string guard;
    std::string synchronisation;
    std::string assignment;
};

struct ProcessText {
    std::vector<LocationText> locations;
    std::vector<EdgeText> edges;
};

// The document of a network: `declarations` (whole lines, each ended by a
// newline) as its global declarations; process i as template Pi, whose
// location j is named Lj (with id "pilj"), L0 the initial one; and a system
// of every process in order. Each element stands on a line of its own.
std::string modelDocument(const std::string& declarations, const std::vector<ProcessText>& processes);

// The same for a generator's own records: each process of `processes` holds
// `locations` and `edges`, written by locationText(location) and
// edgeText(edge) in their order.
template <class Process, class LocationWriter, class EdgeWriter>
std::string modelDocument(const std::string& declarations, const std::vector<Process>& processes,
                          LocationWriter locationText, EdgeWriter edgeText) {
    std::vector<ProcessText> texts;
    for (const Process& process : processes) {
        ProcessText& text = texts.emplace_back();
        for (const auto& location : process.locations) text.locations.push_back(locationText(location));
        for (const auto& edge : process.edges) text.edges.push_back(edgeText(edge));
    }
    return modelDocument(declarations, texts);
}

}  // namespace modelxml
