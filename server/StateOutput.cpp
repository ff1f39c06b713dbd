/*
 * Renders states and edge lists as the text that replies are built from.
 */
#include "server/StateOutput.h"

#include <ostream>

using namespace model;

namespace server {

void printState(std::ostream& out, const GlobalState& state, int zoneFormat) { state.writeTo(out, zoneFormat != 0); }

void printEdges(std::ostream& out, ConstEdgeArray edges) {
    // The length includes the null terminator, so three entries print 2.
    out << ConstEdgeArray::length(edges) - 1 << '\n';
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge) (*edge)->printId(out);
    out << ".\n";
}

}  // namespace server
