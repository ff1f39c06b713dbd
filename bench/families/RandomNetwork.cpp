// Random networks of timed automata for the families benchmark: many clocks
// over two processes (a third makes the state space too large for the
// benchmark's sizes), each network drawn from a seed fixed by its size so
// that every run, on every machine, checks the same model.
//
// Process Pp owns its clocks: the timers t0, t1, t2 of its three locations
// and a share of further clocks u1, u2, .... Location Lj has an invariant
// tj <= limit and a ring edge to the next location, guarded tj >= a bound
// no larger than the limit, that resets the next location's timer. Further
// edges, some of them synchronising two processes on a channel, guard with
// bounds on the process's clocks and on their differences and reset some
// of them. P0 keeps the number of its location in `phase`, which the
// family's property checks: a property without clocks, so that it leaves
// the clocks' bounds, and the states searched, to the model.
//
// No reachable state holds a deadlocked valuation: however its clocks
// stand, the invariants let time pass until one process's timer meets its
// location's limit, and then that process's ring edge can be taken, since
// its guard asks no more than the limit and its target's invariant, on
// the timer it resets, holds after it.

#include <string>
#include <vector>

#include "bench/families/FamilyModels.h"
#include "bench/families/ModelDocument.h"
#include "bench/families/RandomDraw.h"

namespace families {
namespace {

constexpr unsigned kSeed = 20261216;
constexpr int kProcesses = 2;
constexpr int kLocations = 3;
constexpr int kLargestConstant = 6;
// Further edges per process, of which so many send on a channel, each to a
// receiving edge of its own in another process.
constexpr int kFurtherEdges = 3;
constexpr int kSendingEdges = 1;
// The edges keep one in so many of their process's clocks, and reset the
// others.
constexpr int kRingKept = 3;
constexpr int kFurtherKept = 2;

struct Shape {
    // Clock names per process: the timers first.
    std::vector<std::vector<std::string>> clocks;
    // limits[p][j]: the invariant bound of Lj in Pp.
    std::vector<std::vector<int>> limits;
};

Shape shapeOf(int clocks, Draw& draw) {
    Shape shape{std::vector<std::vector<std::string>>(kProcesses), std::vector<std::vector<int>>(kProcesses)};
    for (int p = 0; p < kProcesses; ++p)
        for (int j = 0; j < kLocations; ++j) {
            shape.clocks[p].push_back(concat("t", std::to_string(j)));
            shape.limits[p].push_back(draw.between(2, kLargestConstant));
        }
    for (int k = 0; k < clocks - kProcesses * kLocations; ++k) {
        std::vector<std::string>& own = shape.clocks[k % kProcesses];
        own.push_back(concat("u", std::to_string(own.size() - kLocations + 1)));
    }
    return shape;
}

std::string location(int j) { return concat("L", std::to_string(j)); }

// prefix0, prefix1, ... up to `count` names, joined by ", ".
std::string numberedNames(const std::string& prefix, int count) {
    return joined(0, count, ", ", [&](int k) { return concat(prefix, std::to_string(k)); });
}

// A guard of up to three atoms over the process's clocks: bounds, and bounds
// on differences (an atom that would compare a clock with itself is left
// out).
std::string randomGuard(const std::vector<std::string>& clocks, Draw& draw) {
    std::string guard;
    for (int atoms = draw.between(1, 3); atoms > 0; --atoms) {
        const std::string& clock = clocks[draw.between(0, static_cast<int>(clocks.size()) - 1)];
        std::string atom;
        switch (draw.between(0, 2)) {
        case 0: atom = concat(clock, " >= ", std::to_string(draw.between(1, kLargestConstant))); break;
        case 1: atom = concat(clock, " <= ", std::to_string(draw.between(1, kLargestConstant))); break;
        default: {
            const std::string& other = clocks[draw.between(0, static_cast<int>(clocks.size()) - 1)];
            if (other == clock) continue;
            atom = concat(clock, " - ", other, " <= ", std::to_string(draw.between(-3, 3)));
        }
        }
        guard += (guard.empty() ? "" : " && ") + atom;
    }
    return guard;
}

// Resets of `always` and of each of the process's other clocks but one in
// `keptOneIn` of them.
std::string randomResets(const std::vector<std::string>& clocks, const std::string& always, int keptOneIn,
                         Draw& draw) {
    std::string resets = always.empty() ? "" : concat(always, " = 0");
    for (const std::string& clock : clocks)
        if (clock != always && !draw.oneIn(keptOneIn)) resets += concat(resets.empty() ? "" : ", ", clock, " = 0");
    return resets;
}

Edge furtherEdge(const std::vector<std::string>& clocks, const std::string& synchronisation, Draw& draw) {
    const int target = draw.between(0, kLocations - 1);
    const std::string guard = randomGuard(clocks, draw);
    // Most further edges start their target's timer, as the ring edges do.
    const std::string resets = randomResets(clocks, draw.oneIn(4) ? "" : clocks[target], kFurtherKept, draw);
    return {location(draw.between(0, kLocations - 1)), location(target), guard, synchronisation, resets};
}

}  // namespace

std::string randomNetwork(int clocks) {
    Draw draw(kSeed + static_cast<unsigned>(clocks));
    const Shape shape = shapeOf(clocks, draw);
    std::vector<Template> processes;
    for (int p = 0; p < kProcesses; ++p) {
        const std::vector<std::string>& own = shape.clocks[p];
        const std::string declaration =
            concat("clock ", joined(0, static_cast<int>(own.size()), ", ", [&](int k) { return own[k]; }), ";");
        Template process{concat("P", std::to_string(p)), "", declaration, {}, {}};
        for (int j = 0; j < kLocations; ++j) {
            const int next = (j + 1) % kLocations;
            process.locations.push_back({location(j), concat(own[j], " <= ", std::to_string(shape.limits[p][j]))});
            process.edges.push_back({location(j), location(next),
                                     concat(own[j], " >= ", std::to_string(draw.between(1, shape.limits[p][j]))), "",
                                     randomResets(own, own[next], kRingKept, draw)});
        }
        processes.push_back(process);
    }
    // Sending edges first, each with its receiver in another process, then
    // the internal ones.
    int channels = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int e = 0; e < kSendingEdges; ++e) {
            const std::string channel = concat("a", std::to_string(channels++));
            const int receiver = (p + draw.between(1, kProcesses - 1)) % kProcesses;
            processes[p].edges.push_back(furtherEdge(shape.clocks[p], channel + "!", draw));
            processes[receiver].edges.push_back(furtherEdge(shape.clocks[receiver], channel + "?", draw));
        }
    for (int p = 0; p < kProcesses; ++p)
        for (int e = kSendingEdges; e < kFurtherEdges; ++e)
            processes[p].edges.push_back(furtherEdge(shape.clocks[p], "", draw));
    // P0 writes down the location each of its edges goes to (Lj: j).
    for (Edge& edge : processes[0].edges)
        edge.update += concat(edge.update.empty() ? "" : ", ", "phase = ", edge.target.substr(1));
    const std::string declaration =
        concat("int[0,", std::to_string(kLocations - 1), "] phase;\nchan ", numberedNames("a", channels), ";");
    return document(declaration, processes, "", concat("system ", numberedNames("P", kProcesses), ";"));
}

}  // namespace families
