/*
 * Answers reachability, deadlock and liveness questions about a small network by listing its clock
 * regions outright. The constructor explores from the initial node and numbers each distinct node
 * it meets; the edges between those numbers, forwards and backwards, are all that keepsForEver
 * walks, and the liveness answers rest on it. A step is either a transition, built by
 * transitionSuccessors and take, or a delay to the next region, built by delayed. The deadlock
 * questions recompute steps from a node's contents instead, so they also work for nodes that were
 * never reached. Nodes must pass through settleOrder after their clocks change, or one region
 * would be numbered twice.
 */
#include "RegionReference.h"

#include <deque>
#include <stdexcept>
#include <tuple>

namespace liveref {

namespace {

// A clock's value is held as a code: 2v for exactly v, 2v + 1 for strictly between v and v + 1. So
// 6 is the value 3 and 7 lies between 3 and 4. The last code, top_, is odd too but stands for
// everything beyond the largest constant.
bool isInteger(int code) { return code % 2 == 0; }

}  // namespace

// All parts that tell two regions apart must take part here, since the constructor's map treats
// nodes that compare equal both ways as one.
bool RegionGraph::Node::operator<(const Node& other) const {
    return std::tie(locations, integer, codes[0], codes[1], order) <
           std::tie(other.locations, other.integer, other.codes[0], other.codes[1], other.order);
}

// With a largest constant of 6, top_ is 13: code 12 is exactly 6 and 13 is any larger value. One
// bound serves both clocks. The search ends because locations, n, codes and order each have
// finitely many values.
RegionGraph::RegionGraph(const Network& network) : network_(network), top_(2 * network.largestConstant() + 1) {
    Node initial;
    initial.locations.assign(network.processes.size(), 0);
    initial.integer = network.integerStart;
    if (!invariantsHold(initial)) throw std::logic_error("the initial valuation breaks an invariant");
    std::map<Node, int> numbers;
    std::deque<int> pending;
    // Gives a node its number, adding it to the queue only when it is new. The number offered to
    // the map is the size of nodes_ before the push, so numbers and indices into nodes_ and next_
    // agree.
    auto number = [&](const Node& node) {
        auto [at, added] = numbers.emplace(node, static_cast<int>(nodes_.size()));
        if (added) {
            nodes_.push_back(node);
            next_.emplace_back();
            pending.push_back(at->second);
        }
        return at->second;
    };
    // The initial node must be numbered first: possiblyAlways reads its answer at index 0.
    number(initial);
    while (!pending.empty()) {
        const int from = pending.front();
        pending.pop_front();
        const Node node = nodes_[static_cast<size_t>(from)];
        for (const Node& successor : successors(node)) {
            const int to = number(successor);
            // The same target may be entered more than once, when two edges lead to one node.
            // previous_ repeats it as often, which the counting in keepsForEver depends on.
            next_[static_cast<size_t>(from)].push_back(to);
        }
    }
    previous_.resize(nodes_.size());
    for (size_t from = 0; from < next_.size(); ++from)
        for (int to : next_[from]) previous_[static_cast<size_t>(to)].push_back(static_cast<int>(from));
}

bool RegionGraph::holds(const ClockAtom& atom, const Node& node) const {
    const int code = node.codes[atom.clock];
    // With n = 2, the atom x <= n + 1 is tested against 3. The sum must not exceed the largest
    // constant, as the codes cannot tell larger values apart.
    const int constant = atom.constant + (atom.plusInteger ? node.integer : 0);
    if (isInteger(code)) return compares(code / 2, atom.compare, constant);
    // Strictly between lower and lower + 1, or beyond every constant (lower
    // is then the largest constant): no constant is met, and the value
    // compares with each as lower + 1/2 does.
    const int lower = code / 2;
    switch (atom.compare) {
        case Compare::Less:
        // Between 2 and 3 (code 5, lower 2), x <= 3 holds as 2 < 3, while x <= 2 does not. Strict
        // and non-strict bounds agree here because the value is never an integer. Beyond every
        // constant no upper bound holds.
        case Compare::AtMost: return code != top_ && lower < constant;
        case Compare::Equal: return false;
        case Compare::AtLeast:
        case Compare::Greater: return lower >= constant;
        case Compare::Different: return true;
    }
    return false;
}

bool RegionGraph::holds(const Formula& formula, const Node& node) const {
    switch (formula.kind) {
        case Formula::True: return true;
        case Formula::InLocation: return node.locations[static_cast<size_t>(formula.process)] == formula.location;
        case Formula::Integer: return compares(node.integer, formula.integer.compare, formula.integer.constant);
        case Formula::Clock: return holds(formula.clock, node);
        case Formula::Not: return !holds(formula.operands[0], node);
        case Formula::And: return holds(formula.operands[0], node) && holds(formula.operands[1], node);
        case Formula::Or: return holds(formula.operands[0], node) || holds(formula.operands[1], node);
    }
    return false;
}

// A guard is a conjunction, so an empty one holds. It is read on the node before any update of the
// step is applied.
bool RegionGraph::guardHolds(const Edge& edge, const Node& node) const {
    for (const ClockAtom& atom : edge.clockGuard)
        if (!holds(atom, node)) return false;
    for (const IntegerAtom& atom : edge.integerGuard)
        if (!compares(node.integer, atom.compare, atom.constant)) return false;
    return true;
}

bool RegionGraph::invariantsHold(const Node& node) const {
    for (size_t p = 0; p < network_.processes.size(); ++p) {
        const Location& location = network_.processes[p].locations[static_cast<size_t>(node.locations[p])];
        for (const ClockAtom& atom : location.invariant)
            if (!holds(atom, node)) return false;
        for (const IntegerAtom& atom : location.integerInvariant)
            if (!compares(node.integer, atom.compare, atom.constant)) return false;
    }
    return true;
}

bool RegionGraph::committed(const Node& node, int process) const {
    const Process& p = network_.processes[static_cast<size_t>(process)];
    return p.locations[static_cast<size_t>(node.locations[static_cast<size_t>(process)])].committed;
}

bool RegionGraph::timeMayPass(const Node& node) const {
    for (size_t p = 0; p < network_.processes.size(); ++p) {
        const Location& location = network_.processes[p].locations[static_cast<size_t>(node.locations[p])];
        if (location.committed || location.urgent) return false;
    }
    // An urgent handshake whose discrete guards hold stops time, whatever
    // its clocks and its target say.
    for (size_t c = 0; c < network_.channels.size(); ++c) {
        // Other kinds of channel do not stop time, even when a synchronisation on them is enabled.
        if (network_.channels[c].kind != ChannelKind::UrgentBinary) continue;
        auto offers = [&](size_t p, bool sends) {
            for (const Edge& edge : network_.processes[p].edges)
                if (edge.source == node.locations[p] && edge.channel == static_cast<int>(c) && edge.sends == sends &&
                    guardHolds(edge, node))
                    return true;
            return false;
        };
        for (size_t p = 0; p < network_.processes.size(); ++p)
            for (size_t q = 0; q < network_.processes.size(); ++q)
                if (p != q && offers(p, true) && offers(q, false)) return false;
    }
    return true;
}

// The order of the fractions means something only when both clocks lie strictly between integers
// below the largest constant. Elsewhere it is set to 0, so that equal regions have equal nodes. A
// positive order says x has the larger fraction, a negative one y, and 0 that they are equal.
void RegionGraph::settleOrder(Node& node) const {
    auto fractional = [this](int code) { return !isInteger(code) && code != top_; };
    if (network_.clocks < 2 || !fractional(node.codes[0]) || !fractional(node.codes[1])) node.order = 0;
}

// Gives the region that time enters next. From codes (3, 0), x between 1 and 2 and y at 0, y
// leaves its integer first: (3, 1) with order 1. Then x, with the larger fraction, arrives: (4, 1)
// with order 0. Invariants are left to the caller.
RegionGraph::Node RegionGraph::delayed(const Node& node) const {
    Node next = node;
    const int clocks = network_.clocks;
    bool onInteger = false;
    for (int k = 0; k < clocks; ++k) onInteger = onInteger || isInteger(node.codes[k]);
    if (onInteger) {
        // Clocks on an integer leave it first, with the smallest fractions.
        for (int k = 0; k < clocks; ++k)
            if (isInteger(node.codes[k])) next.codes[k] = node.codes[k] + 1;
        if (clocks == 2) {
            const bool x = isInteger(node.codes[0]);
            const bool y = isInteger(node.codes[1]);
            // A clock just off its integer has a smaller fraction than one that was already
            // between integers. Two that leave together stay equal. If the other clock is beyond
            // every constant, settleOrder clears this again.
            next.order = x && y ? 0 : x ? -1 : 1;
        }
    } else {
        // Every clock between integers or beyond every constant: those with
        // the largest fraction reach the next integer first.
        bool moved = false;
        for (int k = 0; k < clocks; ++k) {
            if (node.codes[k] == top_) continue;
            // A clock beyond every constant has no fraction to compare, so the other one moves
            // alone. Equal fractions make both arrive at once.
            const bool largest = clocks == 1 || node.codes[1 - k] == top_ || node.order == 0 ||
                                 (k == 0 ? node.order > 0 : node.order < 0);
            if (largest) {
                next.codes[k] = node.codes[k] + 1;
                moved = true;
            }
        }
        // All clocks are beyond every constant, so the region is its own successor. Callers
        // recognise endless delay by getting the same node back.
        if (!moved) return node;
    }
    settleOrder(next);
    return next;
}

// Applies the edges in the order given, each with its updates in turn, so a later edge sees the n
// an earlier one left. Invariants are tested once, on the final node, and a step that breaks one
// is dropped without a trace. A reset constant must not exceed the largest constant: 2 * value
// would otherwise pass top_.
void RegionGraph::take(const Node& node, const std::vector<std::pair<int, const Edge*>>& edges,
                       std::vector<Node>& out) const {
    Node next = node;
    for (const auto& [process, edge] : edges) {
        next.locations[static_cast<size_t>(process)] = edge->target;
        for (const Assignment& assignment : edge->update) {
            if (assignment.kind == Assignment::ResetClock)
                next.codes[assignment.clock] = 2 * assignment.value;
            else if (assignment.kind == Assignment::SetInteger)
                next.integer = assignment.value;
            else
                next.integer = (next.integer + 1) % (kIntegerTop + 1);
        }
    }
    settleOrder(next);
    if (invariantsHold(next)) out.push_back(next);
}

std::vector<RegionGraph::Node> RegionGraph::successors(const Node& node) const {
    std::vector<Node> out = transitionSuccessors(node);
    if (timeMayPass(node)) {
        const Node later = delayed(node);
        // A delay that returns the same node becomes a self-loop, which is how letting time pass
        // for ever counts as an infinite run in keepsForEver.
        if (later == node || invariantsHold(later)) out.push_back(later);
    }
    return out;
}

// A node is deadlocked when no transition is possible from it now or after any permitted delay;
// being able to wait does not save it. The loop ends because each delay either raises a code or
// returns the same node.
bool RegionGraph::deadlocked(const Node& node) const {
    // Along the delay, region by region, until time cannot pass, the next
    // region breaks an invariant, or time passes for ever beyond every
    // constant without changing the region.
    for (Node at = node;;) {
        if (!transitionSuccessors(at).empty()) return false;
        if (!timeMayPass(at)) return true;
        const Node later = delayed(at);
        if (later == at || !invariantsHold(later)) return true;
        at = later;
    }
}

// The flag selects rather than widens: with false, only nodes that are not deadlocked count, so
// plain reachability needs both calls.
bool RegionGraph::reaches(const Formula& formula, bool deadlock) const {
    for (const Node& node : nodes_)
        if (holds(formula, node) && deadlocked(node) == deadlock) return true;
    return false;
}

// Raises one clock of each reachable node to every higher code, keeping the rest. The raised node
// need not be reachable itself, so its invariants are tested here first.
bool RegionGraph::deadlockedWithClockRaised(int clock) const {
    for (const Node& node : nodes_) {
        for (int code = node.codes[clock] + 1; code <= top_; ++code) {
            Node raised = node;
            raised.codes[clock] = code;
            // Where both fractions are free, the raised one may be smaller,
            // equal or larger.
            const bool bothFractional = network_.clocks == 2 && !isInteger(code) && code != top_ &&
                                        !isInteger(node.codes[1 - clock]) && node.codes[1 - clock] != top_;
            for (int order : bothFractional ? std::vector<int>{-1, 0, 1} : std::vector<int>{0}) {
                raised.order = order;
                if (invariantsHold(raised) && deadlocked(raised)) return true;
            }
        }
    }
    return false;
}

std::vector<RegionGraph::Node> RegionGraph::transitionSuccessors(const Node& node) const {
    std::vector<Node> out;
    const int processes = static_cast<int>(network_.processes.size());
    bool anyCommitted = false;
    // While some process is in a committed location, a step must involve at least one such
    // process. For a handshake either side will do, and for a broadcast the sender or any receiver
    // taking part.
    for (int p = 0; p < processes; ++p) anyCommitted = anyCommitted || committed(node, p);
    // The edges of process p that leave its location, have their guards
    // hold, and synchronise as asked (channel -1: not at all).
    auto enabled = [&](int p, int channel, bool sends) {
        std::vector<const Edge*> edges;
        for (const Edge& edge : network_.processes[static_cast<size_t>(p)].edges)
            if (edge.source == node.locations[static_cast<size_t>(p)] && edge.channel == channel &&
                (channel < 0 || edge.sends == sends) && guardHolds(edge, node))
                edges.push_back(&edge);
        return edges;
    };
    for (int p = 0; p < processes; ++p)
        if (!anyCommitted || committed(node, p))
            for (const Edge* edge : enabled(p, -1, false)) take(node, {{p, edge}}, out);
    for (int c = 0; c < static_cast<int>(network_.channels.size()); ++c) {
        const bool broadcast = network_.channels[static_cast<size_t>(c)].kind == ChannelKind::Broadcast;
        for (int p = 0; p < processes; ++p) {
            for (const Edge* sender : enabled(p, c, true)) {
                if (!broadcast) {
                    for (int q = 0; q < processes; ++q) {
                        if (q == p) continue;
                        for (const Edge* receiver : enabled(q, c, false))
                            if (!anyCommitted || committed(node, p) || committed(node, q))
                                take(node, {{p, sender}, {q, receiver}}, out);
                    }
                    continue;
                }
                // Every other process with an enabled receiver takes part,
                // with each of its receivers in turn.
                std::vector<std::pair<int, std::vector<const Edge*>>> receivers;
                for (int q = 0; q < processes; ++q) {
                    if (q == p) continue;
                    std::vector<const Edge*> edges = enabled(q, c, false);
                    if (!edges.empty()) receivers.emplace_back(q, std::move(edges));
                }
                std::vector<size_t> choice(receivers.size(), 0);
                while (true) {
                    // The sender comes first, then receivers by process number, which fixes the
                    // order in which take applies their updates.
                    std::vector<std::pair<int, const Edge*>> edges{{p, sender}};
                    bool involvesCommitted = committed(node, p);
                    for (size_t k = 0; k < receivers.size(); ++k) {
                        edges.emplace_back(receivers[k].first, receivers[k].second[choice[k]]);
                        involvesCommitted = involvesCommitted || committed(node, receivers[k].first);
                    }
                    if (!anyCommitted || involvesCommitted) take(node, edges, out);
                    // Counts through the choices like an odometer: two receivers with two edges
                    // each give (0,0), (1,0), (0,1), (1,1). Once every position has wrapped, k
                    // reaches the end and the loop stops. Without receivers it runs once, and the
                    // sender goes alone.
                    size_t k = 0;
                    while (k < receivers.size() && ++choice[k] == receivers[k].second.size()) choice[k++] = 0;
                    if (k == receivers.size()) break;
                }
            }
        }
    }
    return out;
}

// The result is indexed like nodes_. A cycle counts as staying for ever whether or not time passes
// along it.
std::vector<char> RegionGraph::keepsForEver(const Formula& formula) const {
    const size_t count = nodes_.size();
    // Start from every node where φ holds and take away, until none is
    // left to take, each that has successors but none left where φ holds:
    // from what remains some run stays for ever, round a cycle or into a
    // node without successors.
    std::vector<char> kept(count, 0);
    std::vector<int> left(count, 0);
    for (size_t i = 0; i < count; ++i) kept[i] = holds(formula, nodes_[i]) ? 1 : 0;
    std::vector<int> dropped;
    for (size_t i = 0; i < count; ++i) {
        if (kept[i] == 0) continue;
        for (int to : next_[i]) left[i] += kept[static_cast<size_t>(to)];
        // A node without successors is kept although its count is 0, since a run that ends there
        // never leaves φ.
        if (left[i] == 0 && !next_[i].empty()) dropped.push_back(static_cast<int>(i));
    }
    while (!dropped.empty()) {
        const int i = dropped.back();
        dropped.pop_back();
        kept[static_cast<size_t>(i)] = 0;
        for (int from : previous_[static_cast<size_t>(i)]) {
            // The count falls once per edge, matching how it was summed, and reaches 0 only once,
            // so no node is queued twice. In a chain a, b, c whose last node leads only out of φ,
            // c goes first, then b, then a.
            if (kept[static_cast<size_t>(from)] != 0 && --left[static_cast<size_t>(from)] == 0)
                dropped.push_back(from);
        }
    }
    return kept;
}

bool RegionGraph::possiblyAlways(const Formula& formula) const { return keepsForEver(formula)[0] != 0; }

// The formula is inevitable exactly when no run from the initial node avoids it for ever.
bool RegionGraph::inevitably(const Formula& formula) const {
    Formula negation;
    negation.kind = Formula::Not;
    negation.operands.push_back(formula);
    return !possiblyAlways(negation);
}

// Fails if some reachable node satisfies p and starts a run that avoids q for ever. A node where
// both hold is no counterexample, as it is not among the avoiding ones.
bool RegionGraph::leadsTo(const Formula& p, const Formula& q) const {
    Formula avoided;
    avoided.kind = Formula::Not;
    avoided.operands.push_back(q);
    const std::vector<char> avoiding = keepsForEver(avoided);
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (avoiding[i] != 0 && holds(p, nodes_[i])) return false;
    return true;
}

}  // namespace liveref
