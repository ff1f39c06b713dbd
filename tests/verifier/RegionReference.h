#pragma once

// A second opinion on the liveness verdicts, written from their meaning
// rather than from the checker's nested zone search: the region graph of a
// network of RandomNetworks.h, which is exact for integer constants up to
// the network's largest and clocks that are never compared with each other.
//
// A region fixes the integer part of every clock up to the largest
// constant, whether its fraction is zero, and for two clocks with non-zero
// fractions which fraction is the larger; every guard, invariant and
// formula atom holds on a whole region or on none of it. Nodes are the
// reachable (locations, n, region) triples; a node's successors are the
// nodes its transitions lead to (guards hold, updates done, the target's
// invariants hold) and, where time may pass (no committed or urgent
// location, no urgent synchronisation enabled by the discrete guards), the
// region time reaches next, when it keeps the invariants; the region beyond
// every constant, where time passes for ever, is its own successor.
//
// A maximal run keeps φ for ever when it goes round a cycle of nodes where
// φ holds (Zeno cycles count), or reaches a node where φ holds that has no
// successor at all: no transition from it, and time cannot leave it (it
// waits there for ever, towards a strict invariant's bound, or not at all).

#include <cstddef>
#include <map>
#include <vector>

#include "RandomNetworks.h"

namespace liveref {

class RegionGraph {
public:
    explicit RegionGraph(const Network& network);

    // E[] φ: some maximal run from the initial state keeps φ for ever.
    bool possiblyAlways(const Formula& formula) const;
    // A<> φ: every maximal run from the initial state meets φ.
    bool inevitably(const Formula& formula) const;
    // p --> q: from every reachable state where p holds, every maximal run
    // meets q.
    bool leadsTo(const Formula& p, const Formula& q) const;
    // E<> (φ && deadlock), or with `deadlocked` false E<> (φ && not
    // deadlock): some reachable valuation satisfies φ and is deadlocked (is
    // not): neither it nor any valuation its delay reaches within the
    // invariants can take a transition.
    bool reaches(const Formula& formula, bool deadlocked) const;
    // Whether some reachable valuation, with `clock` alone raised to a
    // larger value, lies within the invariants and is deadlocked: what a
    // zone that keeps no upper bound on the clock adds to the runs (a zone
    // widened by lower and upper constants apart, where no constant bounds
    // the clock from below), be it reached by a run or not.
    bool deadlockedWithClockRaised(int clock) const;

    std::size_t size() const { return nodes_.size(); }

private:
    // Clock codes: 2k for the value k, 2k + 1 for the open interval
    // (k, k + 1), top_ for every value beyond the largest constant.

    struct Node {
        std::vector<int> locations;
        int integer = 0;
        int codes[2] = {0, 0};
        // With two clocks both strictly between integers up to the largest
        // constant: -1 when x's fraction is the smaller, 1 when y's is, 0
        // when they are equal; 0 otherwise.
        int order = 0;

        bool operator<(const Node& other) const;
        bool operator==(const Node& other) const { return !(*this < other) && !(other < *this); }
    };

    bool holds(const ClockAtom& atom, const Node& node) const;
    bool holds(const Formula& formula, const Node& node) const;
    bool guardHolds(const Edge& edge, const Node& node) const;
    bool invariantsHold(const Node& node) const;
    bool committed(const Node& node, int process) const;
    bool timeMayPass(const Node& node) const;
    // The region time reaches next (the node itself beyond every constant).
    Node delayed(const Node& node) const;
    void settleOrder(Node& node) const;
    // Every successor of a transition taken from the node: the given edges,
    // the sender first.
    void take(const Node& node, const std::vector<std::pair<int, const Edge*>>& edges, std::vector<Node>& out) const;
    // The nodes the node's transitions lead to, and with them, where time
    // may pass, the region time reaches next.
    std::vector<Node> successors(const Node& node) const;
    std::vector<Node> transitionSuccessors(const Node& node) const;
    // Whether no transition can be taken from the node, nor from any region
    // its delay reaches within the invariants.
    bool deadlocked(const Node& node) const;
    // Per node: whether some maximal run from it keeps φ for ever.
    std::vector<char> keepsForEver(const Formula& formula) const;

    const Network& network_;
    const int top_;
    std::vector<Node> nodes_;
    std::vector<std::vector<int>> next_;
    std::vector<std::vector<int>> previous_;
};

}  // namespace liveref
