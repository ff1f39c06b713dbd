#pragma once

// The constraints of one path of a diagram, for the reduction: a graph over
// the clocks whose edge v -> w with bound b stands for the constraint
// x_v - x_w bounded by b. Edges are added and removed one at a time as the
// reduction walks down and back up a path, and the graph answers whether
// its constraints still admit a valuation.
//
// The check is a first-in first-out label-correcting relaxation over
// distances that persist from check to check (they only decrease, so a
// check costs only what the new edge changes). A negative cycle is found by
// taking apart the shortest-path subtree of every clock whose distance
// improves: meeting the clock being scanned there closes a cycle. A
// distance is a 64-bit value with a 64-bit count of strict bounds, each
// strict bound being an infinitesimal below its value: long paths near the
// largest constants leave no overflow.
//
// The buffers are kept and only grow, so a warm graph allocates nothing.

#include <cstdint>
#include <vector>

#include "zones/Bound.h"

namespace zones::cdd {

class ConstraintGraph {
public:
    // No edges, every distance 0, nothing queued, for `clocks` clocks.
    void reset(int clocks);

    // Appends the edge from -> to. At most clocks - 1 edges leave a clock.
    void addEdge(int from, int to, raw_t bound);

    // Drops the edge most recently added from `from`.
    void removeEdge(int from) { --edgeCount_[static_cast<std::size_t>(from)]; }

    // True when the constraints admit a valuation.
    bool check();

private:
    struct Edge {
        int32_t to;
        raw_t bound;
    };
    struct Distance {
        int64_t value;
        int64_t strict;
    };

    static bool better(Distance a, Distance b) {
        return a.value < b.value || (a.value == b.value && a.strict > b.strict);
    }
    Distance through(int from, raw_t bound) const;
    bool improves(int from, const Edge& edge) const;

    void enqueue(int clock);
    void dequeue(int clock);
    void requeueViolated();

    void plantRoots();
    void unthread(int clock);
    void threadAfter(int parent, int clock);

    std::size_t at(int clock) const { return static_cast<std::size_t>(clock); }

    int clocks_ = 0;
    std::vector<Edge> edges_;  // clocks_ slots per clock
    std::vector<int32_t> edgeCount_;
    std::vector<Distance> distance_;
    // The queue is a doubly linked list through these arrays, entry clocks_
    // being its head.
    std::vector<int32_t> queueNext_;
    std::vector<int32_t> queuePrev_;
    std::vector<uint8_t> queued_;
    // The shortest-path tree as a preorder thread with depths, entry
    // clocks_ being the thread's head (depth -1).
    std::vector<int32_t> threadNext_;
    std::vector<int32_t> threadPrev_;
    std::vector<int32_t> depth_;
    std::vector<uint8_t> inTree_;
};

}  // namespace zones::cdd
