#pragma once

#include <iosfwd>

#include "model/Edge.h"
#include "model/GlobalState.h"

namespace server {

// Writes a state in wire form: with `zoneFormat` 0 every finite bound of the
// zone, the diagonal included; with 1 only the constraints of its minimal
// graph (GlobalState::writeTo).
void printState(std::ostream& out, const model::GlobalState& state, int zoneFormat);

// Writes the edges of one transition: their number, one line per edge
// (process index, a blank, edge number plus 1), and ".". The number counts
// edges, not the array's terminator.
void printEdges(std::ostream& out, model::ConstEdgeArray edges);

}  // namespace server
