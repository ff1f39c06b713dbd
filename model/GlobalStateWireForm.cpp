// The text form of a state that the client reads, each item on its own line:
// the local location number of every process, "."; the zone as constraints
// of four lines (i, j, bound, "."), "."; the integer values, then the meta
// values whose names do not begin with '#', ".". A bound is the raw bound
// with bit 0 inverted (2c for "<= c", 2c + 1 for "< c"). The hidden clock
// never appears.
#include <ostream>
#include <vector>

#include "model/ControlState.h"
#include "model/GlobalState.h"
#include "zones/MinGraph.h"
#include "zones/Dbm.h"

namespace model {

namespace {

void writeConstraint(std::ostream& out, int i, int j, zones::raw_t bound) {
    out << i << '\n' << j << '\n' << (bound ^ 1) << "\n.\n";
}

// Every finite entry, the diagonal included, row by row.
void writeAllBounds(std::ostream& out, const zones::region& zone, int hidden) {
    const zones::raw_t* bounds = zone.bounds();
    int dim = zone.dimension();
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
            zones::raw_t bound = bounds[i * dim + j];
            if (i == hidden || j == hidden || !zones::boundIsFinite(bound)) continue;
            writeConstraint(out, i, j, bound);
        }
}

// The constraints of the minimal graph of the zone in which the hidden clock
// is free, so that constraints through it are replaced by constraints among
// the shown clocks; the bounds are the zone's own.
void writeMinimalBounds(std::ostream& out, const zones::region& zone, int hidden) {
    int dim = zone.dimension();
    // The graph's memory first: nothing that can fail lies between the
    // copy's making and its release.
    std::vector<uint32_t> graph(static_cast<size_t>(zones::bitMatrixWords(dim)));
    zones::region* shown = zone.clone();
    if (hidden >= 0 && hidden < dim) zones::dbmFreeClock(shown->bounds(), dim, hidden);
    zones::dbmMinimalGraph(shown->bounds(), dim, graph.data());
    zones::region::destroy(shown);
    const zones::raw_t* bounds = zone.bounds();
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j < dim; ++j) {
            int bit = i * dim + j;
            if ((graph[static_cast<size_t>(bit / 32)] >> (bit % 32) & 1) == 0) continue;
            if (i == hidden || j == hidden) continue;
            writeConstraint(out, i, j, bounds[bit]);
        }
}

}  // namespace

void GlobalState::writeTo(std::ostream& out, bool minimal) const {
    for (int process = 0; process < processCount_; ++process)
        out << static_cast<unsigned>(locations()[process]->localIndex()) << '\n';
    out << ".\n";
    int hidden = ClockInfo::hiddenClock();
    if (minimal)
        writeMinimalBounds(out, *zone_, hidden);
    else
        writeAllBounds(out, *zone_, hidden);
    out << ".\n";
    for (int index = 0; index < integerCount(); ++index) out << integers()[index] << '\n';
    const VariableInfo& metaTable = VariableInfo::metas();
    for (int index = 0; index < metaCount(); ++index)
        if (metaTable.at(index).name.empty() || metaTable.at(index).name[0] != '#')
            out << metas()[index] << '\n';
    out << ".\n";
}

}  // namespace model
