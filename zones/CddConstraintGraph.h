#pragma once

// The constraints of one path of a diagram, for the reduction: a graph over
// the clocks whose edge v -> w with bound b stands for the constraint
// x_v - x_w bounded by b. Edges are added and removed in last-in first-out
// order as the reduction walks down and back up a path, and adding an edge
// answers whether the constraints still admit a valuation.
//
// The graph is kept closed: for every pair of clocks it holds the tightest
// bound its paths imply, so the answer for a new edge is one look at the
// opposite entry. A kept edge tightens only the entries it improves (the
// rows that reach its source for less than their way to its target), and
// every change is logged, so removing the edge restores them. Reduction
// tests every interval of every node against the path, while it keeps
// far fewer edges than it tests; a relaxation per test over the whole
// graph would cost each of those tests what the path has accumulated.
//
// Bounds are raw bounds widened to 64 bits: a path of constraints near the
// largest constants sums far beyond 32 bits. The buffers are kept and only
// grow, so a warm graph allocates nothing.

#include <cstdint>
#include <vector>

#include "zones/Bound.h"

namespace zones::cdd {

class ConstraintGraph {
public:
    // No edges, for `clocks` clocks.
    void reset(int clocks);

    // Adds the edge from -> to and answers true when the constraints still
    // admit a valuation; otherwise answers false and leaves the graph as it
    // was.
    bool addEdge(int from, int to, raw_t bound);

    // Drops the edge most recently added.
    void removeEdge();

    // Whether the constraints would admit a valuation with the edge
    // from -> to added; changes nothing.
    bool admits(int from, int to, raw_t bound);

private:
    static constexpr int64_t kNoBound = INT64_MAX;

    struct Change {
        std::size_t entry;
        int64_t before;
    };

    int64_t& entry(int i, int j) { return bounds_[static_cast<std::size_t>(i) * clocks_ + static_cast<std::size_t>(j)]; }
    void set(int i, int j, int64_t bound);

    std::size_t clocks_ = 0;
    std::vector<int64_t> bounds_;     // clocks_ x clocks_, row-major
    std::vector<Change> log_;         // entry changes, oldest first
    std::vector<std::size_t> marks_;  // per edge, the log size before it
};

}  // namespace zones::cdd
