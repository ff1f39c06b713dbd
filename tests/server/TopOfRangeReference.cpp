#include "TopOfRangeReference.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace toprange {

namespace {

// A bound on x_i - x_j: (<= c) is 2c + 1, (< c) is 2c, so the smaller is
// the tighter; kNone is no bound.
using Bound = int64_t;
constexpr Bound kNone = std::numeric_limits<int64_t>::max() / 4;
constexpr Bound atMost(int64_t c) { return 2 * c + 1; }
constexpr Bound below(int64_t c) { return 2 * c; }
constexpr int64_t constantOf(Bound bound) { return bound >> 1; }
// The bound of a path through two: strict when either is.
Bound sum(Bound a, Bound b) { return a >= kNone || b >= kNone ? kNone : a + b - ((a | b) & 1); }
// What x_j - x_i must keep where x_i - x_j breaks `bound`.
Bound breaking(Bound bound) { return 1 - bound; }

// A convex set of valuations of the reference clock, the model's clocks
// (x, y, z and the clocks past them) and the time t, the last one, kept
// closed (every bound the tightest its paths allow) or empty.
class Zone {
public:
    static Zone everything(int dim) {
        Zone zone;
        zone.dim_ = dim;
        zone.d_.assign(static_cast<size_t>(dim) * static_cast<size_t>(dim), kNone);
        for (int i = 0; i < dim; ++i)
            for (int j = 0; j < dim; ++j)
                if (i == j || i == 0) zone.at(i, j) = atMost(0);
        return zone;
    }
    bool empty() const { return empty_; }
    int dimension() const { return dim_; }
    // The time since the start.
    int time() const { return dim_ - 1; }
    Bound at(int i, int j) const { return d_[static_cast<size_t>(i * dim_ + j)]; }

    // Adds x_i - x_j bounded by `bound`: the closed zone gains the paths
    // through the new bound, r -> i -> j -> s, and is closed again.
    void constrain(int i, int j, Bound bound) {
        if (empty_ || bound >= at(i, j)) return;
        if (sum(bound, at(j, i)) < atMost(0)) {
            empty_ = true;
            return;
        }
        std::vector<Bound> toI(static_cast<size_t>(dim_)), fromJ(static_cast<size_t>(dim_));
        for (int k = 0; k < dim_; ++k) {
            toI[static_cast<size_t>(k)] = at(k, i);
            fromJ[static_cast<size_t>(k)] = at(j, k);
        }
        for (int r = 0; r < dim_; ++r) {
            const Bound viaBound = sum(toI[static_cast<size_t>(r)], bound);
            if (viaBound >= kNone) continue;
            for (int t = 0; t < dim_; ++t) at(r, t) = std::min(at(r, t), sum(viaBound, fromJ[static_cast<size_t>(t)]));
        }
    }
    void constrain(const ClockBound& atom) {
        const int k = atom.clock + 1;
        switch (atom.compare) {
            case Compare::Less: constrain(k, 0, below(atom.constant)); break;
            case Compare::AtMost: constrain(k, 0, atMost(atom.constant)); break;
            case Compare::Equal:
                constrain(k, 0, atMost(atom.constant));
                constrain(0, k, atMost(-atom.constant));
                break;
            case Compare::AtLeast: constrain(0, k, atMost(-atom.constant)); break;
            case Compare::Greater: constrain(0, k, below(-atom.constant)); break;
        }
    }
    void intersect(const Zone& other) {
        if (empty_) return;
        if (other.empty_) {
            empty_ = true;
            return;
        }
        for (int i = 0; i < dim_; ++i)
            for (int j = 0; j < dim_; ++j)
                if (i != j) constrain(i, j, other.at(i, j));
    }
    // Every valuation a delay reaches (dropping the upper bounds of a closed
    // zone leaves it closed).
    void delay() {
        if (empty_) return;
        for (int i = 1; i < dim_; ++i) at(i, 0) = kNone;
    }
    // Every valuation from which a delay reaches one of the zone's.
    void past() {
        if (empty_) return;
        for (int i = 1; i < dim_; ++i) at(0, i) = atMost(0);
        close();
    }
    // Clock i forgotten, then set to `value`.
    void set(int i, int64_t value) {
        if (empty_) return;
        free(i);
        constrain(i, 0, atMost(value));
        constrain(0, i, atMost(-value));
    }
    // Clock i forgotten: any value of at least 0, each other clock as far
    // above it as above 0 (the zone stays closed).
    void free(int i) {
        if (empty_) return;
        for (int j = 0; j < dim_; ++j) {
            if (j == i) continue;
            at(i, j) = kNone;
            at(j, i) = at(j, 0);
        }
    }
    bool holds(const Zone& other) const {
        if (other.empty_) return true;
        if (empty_) return false;
        for (size_t n = 0; n < d_.size(); ++n)
            if (other.d_[n] > d_[n]) return false;
        return true;
    }
    // The greatest lower bound of clock i.
    int64_t least(int i) const { return -constantOf(at(0, i)); }
    // Whether some valuation has clock i above `value`.
    bool above(int i, int64_t value) const { return !empty_ && at(i, 0) > atMost(value); }
    // The zone less `other`: disjoint zones whose union is that set.
    std::vector<Zone> minus(const Zone& other) const {
        std::vector<Zone> pieces;
        if (empty_) return pieces;
        if (other.empty_) return {*this};
        Zone rest = *this;
        for (int i = 0; i < dim_ && !rest.empty_; ++i)
            for (int j = 0; j < dim_ && !rest.empty_; ++j) {
                if (i == j || other.at(i, j) >= rest.at(i, j)) continue;
                Zone piece = rest;
                piece.constrain(j, i, breaking(other.at(i, j)));
                if (!piece.empty_) pieces.push_back(piece);
                rest.constrain(i, j, other.at(i, j));
            }
        return pieces;
    }
    bool operator<(const Zone& other) const { return d_ < other.d_; }

private:
    Bound& at(int i, int j) { return d_[static_cast<size_t>(i * dim_ + j)]; }
    void close() {
        for (int k = 0; k < dim_; ++k)
            for (int i = 0; i < dim_; ++i)
                for (int j = 0; j < dim_; ++j) at(i, j) = std::min(at(i, j), sum(at(i, k), at(k, j)));
        for (int i = 0; i < dim_; ++i)
            if (at(i, i) < atMost(0)) empty_ = true;
    }

    int dim_ = 0;
    std::vector<Bound> d_;
    bool empty_ = false;
};

// One clause of a formula in disjunctive normal form.
struct Clause {
    std::vector<std::pair<int, int>> inLocation, notInLocation;  // (process, location)
    std::vector<int> integerIs, integerIsNot;
    std::vector<ClockBound> clocks;
    int deadlock = 0;  // 0 not read, 1 deadlock, 2 not deadlock
};

using Clauses = std::vector<Clause>;

Clauses product(const Clauses& left, const Clauses& right) {
    Clauses out;
    for (const Clause& a : left)
        for (const Clause& b : right) {
            if (a.deadlock != 0 && b.deadlock != 0 && a.deadlock != b.deadlock) continue;  // no valuation
            Clause c = a;
            c.inLocation.insert(c.inLocation.end(), b.inLocation.begin(), b.inLocation.end());
            c.notInLocation.insert(c.notInLocation.end(), b.notInLocation.begin(), b.notInLocation.end());
            c.integerIs.insert(c.integerIs.end(), b.integerIs.begin(), b.integerIs.end());
            c.integerIsNot.insert(c.integerIsNot.end(), b.integerIsNot.begin(), b.integerIsNot.end());
            c.clocks.insert(c.clocks.end(), b.clocks.begin(), b.clocks.end());
            c.deadlock = std::max(a.deadlock, b.deadlock);
            out.push_back(std::move(c));
        }
    return out;
}

Clauses both(Clauses left, const Clauses& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The clauses of the formula, or of its negation.
Clauses clausesOf(const Formula& formula, bool negated) {
    Clause clause;
    switch (formula.kind) {
        case Formula::True: return negated ? Clauses{} : Clauses{clause};
        case Formula::InLocation:
            (negated ? clause.notInLocation : clause.inLocation).emplace_back(formula.process, formula.location);
            return {clause};
        case Formula::Integer:
            (negated ? clause.integerIsNot : clause.integerIs).push_back(formula.integer);
            return {clause};
        case Formula::Deadlock: clause.deadlock = negated ? 2 : 1; return {clause};
        case Formula::Clock: {
            if (!negated) {
                clause.clocks.push_back(formula.clock);
                return {clause};
            }
            ClockBound bound = formula.clock;
            switch (bound.compare) {
                case Compare::Less: bound.compare = Compare::AtLeast; break;
                case Compare::AtMost: bound.compare = Compare::Greater; break;
                case Compare::AtLeast: bound.compare = Compare::Less; break;
                case Compare::Greater: bound.compare = Compare::AtMost; break;
                case Compare::Equal: {
                    Clause other = clause;
                    clause.clocks.push_back(ClockBound{bound.clock, Compare::Less, bound.constant});
                    other.clocks.push_back(ClockBound{bound.clock, Compare::Greater, bound.constant});
                    return {clause, other};
                }
            }
            clause.clocks.push_back(bound);
            return {clause};
        }
        case Formula::Not: return clausesOf(formula.operands[0], !negated);
        case Formula::And:
        case Formula::Or: {
            const Clauses left = clausesOf(formula.operands[0], negated);
            const Clauses right = clausesOf(formula.operands[1], negated);
            return (formula.kind == Formula::And) != negated ? product(left, right) : both(left, right);
        }
    }
    return {};
}

struct Discrete {
    std::vector<int> locations;
    int integer = 0;
    bool operator<(const Discrete& other) const {
        return std::tie(locations, integer) < std::tie(other.locations, other.integer);
    }
};

// A transition of the network from some discrete state: one edge, or a
// sender's and a receiver's.
struct Move {
    std::vector<std::pair<int, const Edge*>> edges;
};

// Which runs a search follows.
struct Holding {
    // Only through states whose every bound on the clocks lies within the
    // range (as a trace's states must); a zone holding another is then no
    // reason to leave it out, since the larger may pass the top where the
    // smaller does not, or the other way round: only a zone met before is.
    bool statesWithinRange = false;
    // Reads the time: otherwise t is left free.
    bool timed = false;
    // Only the valuations whose time is at most the top (where the least
    // time is all that is asked).
    bool earlyValuations = false;
    // Leaves out the states whose every valuation comes after the top.
    bool earlyStates = false;
    // Follows runs of at most this many steps (-1: of any length).
    int steps = -1;
};

// What a search found of one goal: the least time and the fewest steps at
// which it reached it.
struct Found {
    std::optional<int64_t> time;
    std::optional<int> steps;
};

class Search {
public:
    Search(const Network& network, const std::vector<Clauses>& goals) : network_(network), goals_(goals) {}

    // Runs the search from the start and returns per goal whether it was
    // reached and the least time it was reached at.
    std::vector<Found> run(const std::optional<Start>& start, Holding holding, Facts& facts) {
        holding_ = holding;
        std::vector<Found> found(goals_.size());
        const auto [discrete, zone] = startOf(start);
        std::map<Discrete, std::vector<Zone>> passed;
        // Breadth first: a state is first met after the fewest steps.
        std::deque<std::tuple<Discrete, Zone, int>> waiting;
        auto store = [&](const Discrete& d, Zone z, int steps) {
            if (!settle(d, z, facts)) return;
            std::vector<Zone>& stored = passed[d];
            if (holding_.statesWithinRange) {
                for (const Zone& other : stored)
                    if (!(other < z) && !(z < other)) return;
            } else {
                for (const Zone& other : stored)
                    if (other.holds(z)) return;
                std::erase_if(stored, [&](const Zone& other) { return z.holds(other); });
            }
            stored.push_back(z);
            waiting.emplace_back(d, z, steps);
        };
        store(discrete, zone, 0);
        size_t states = 0;
        while (!waiting.empty()) {
            if (++states > kBudget) {
                facts.complete = false;
                break;
            }
            const auto [d, z, steps] = waiting.front();
            waiting.pop_front();
            for (size_t g = 0; g < goals_.size(); ++g) {
                const std::optional<int64_t> time = leastTime(goals_[g], d, z);
                if (!time || *time > kTop) continue;
                if (!found[g].time || *time < *found[g].time) found[g].time = time;
                if (!found[g].steps) found[g].steps = steps;
            }
            if (steps == holding_.steps) continue;
            for (const Move& move : moves(d)) {
                auto [next, after] = taken(d, z, move);
                if (!after.empty()) store(next, after, steps + 1);
            }
        }
        facts.states += states;
        return found;
    }

    // Follows the steps from the start with t kept and nothing held back.
    Replay replay(const std::optional<Start>& start, const std::vector<Step>& steps) {
        holding_ = Holding{.timed = true};
        Facts facts;
        Replay out;
        auto [d, z] = startOf(start);
        if (!settle(d, z, facts)) return out;
        out.withinRange = withinRange(z);
        for (const Step& step : steps) {
            std::optional<Move> chosen;
            for (const Move& move : moves(d)) {
                Step edges;
                for (const auto& [process, edge] : move.edges)
                    edges.emplace_back(process, static_cast<int>(edge - network_.processes[static_cast<size_t>(process)].edges.data()));
                std::sort(edges.begin(), edges.end());
                Step wanted = step;
                std::sort(wanted.begin(), wanted.end());
                if (edges == wanted) chosen = move;
            }
            if (!chosen) return out;
            auto [next, after] = taken(d, z, *chosen);
            if (after.empty() || !settle(next, after, facts)) return out;
            d = next;
            z = after;
            out.withinRange = out.withinRange && withinRange(z);
        }
        out.taken = true;
        out.leastTime = leastTime(goals_.front(), d, z);
        return out;
    }

private:
    static constexpr size_t kBudget = 10000;

    // The reference clock, every clock of the model and the time.
    int dimension() const { return network_.clockCount() + 2; }
    // The start's locations and n, and its point with t = 0.
    std::pair<Discrete, Zone> startOf(const std::optional<Start>& start) const {
        Discrete discrete;
        Zone zone = Zone::everything(dimension());
        for (size_t p = 0; p < network_.processes.size(); ++p)
            discrete.locations.push_back(start ? start->locations[p] : 0);
        discrete.integer = start ? start->integer : 0;
        for (int k = 0; k < network_.clockCount(); ++k) {
            const int64_t value = start ? start->clocks[static_cast<size_t>(k)] : 0;
            zone.constrain(k + 1, 0, atMost(value));
            zone.constrain(0, k + 1, atMost(-value));
        }
        zone.constrain(zone.time(), 0, atMost(0));
        return {discrete, zone};
    }
    // The move taken from the state: its guards, then each edge's resets
    // and update, the sender's first; not yet settled (empty where a guard
    // fails).
    std::pair<Discrete, Zone> taken(const Discrete& d, const Zone& z, const Move& move) const {
        Discrete next = d;
        Zone after = z;
        for (const auto& [process, edge] : move.edges)
            for (const ClockBound& atom : edge->guard) after.constrain(atom);
        if (after.empty()) return {next, after};
        for (const auto& [process, edge] : move.edges) {
            for (const Reset& reset : edge->resets) after.set(reset.clock + 1, reset.value);
            if (edge->integerSet >= 0) next.integer = edge->integerSet;
            next.locations[static_cast<size_t>(process)] = edge->target;
        }
        return {next, after};
    }
    const Location& location(const Discrete& d, size_t process) const {
        return network_.processes[process].locations[static_cast<size_t>(d.locations[process])];
    }
    bool committed(const Discrete& d, size_t process) const { return location(d, process).committed; }
    bool timeMayPass(const Discrete& d) const {
        for (size_t p = 0; p < d.locations.size(); ++p)
            if (location(d, p).committed || location(d, p).urgent) return false;
        return true;
    }
    Zone invariants(const Discrete& d) const {
        Zone zone = Zone::everything(dimension());
        for (size_t p = 0; p < d.locations.size(); ++p)
            for (const ClockBound& atom : location(d, p).invariant) zone.constrain(atom);
        return zone;
    }
    // Cuts a state entered at `d` by its invariants, lets time pass where
    // it may and cuts it again, as the state a trace shows; then holds it
    // as the search does. False where nothing is left, or it is left out.
    // Notes a run the holding cut.
    bool settle(const Discrete& d, Zone& zone, Facts& facts) const {
        const Zone invariant = invariants(d);
        zone.intersect(invariant);
        if (timeMayPass(d)) {
            zone.delay();
            zone.intersect(invariant);
        }
        if (zone.empty()) return false;
        if (holding_.statesWithinRange && !withinRange(zone)) {
            facts.runsPassTheTop = true;
            return false;
        }
        if (!holding_.timed) zone.free(zone.time());
        if (holding_.earlyValuations) {
            if (zone.above(zone.time(), kTop)) facts.runsPassTheTop = true;
            zone.constrain(zone.time(), 0, atMost(kTop));
        }
        if (holding_.earlyStates && zone.least(zone.time()) > kTop) {
            facts.runsPassTheTop = true;
            return false;
        }
        return !zone.empty();
    }
    // Whether every finite bound on the model's clocks and their
    // differences lies within the range.
    static bool withinRange(const Zone& zone) {
        for (int i = 0; i < zone.time(); ++i)
            for (int j = 0; j < zone.time(); ++j) {
                const Bound bound = zone.at(i, j);
                if (i != j && bound < kNone && (constantOf(bound) > kTop || constantOf(bound) < -kTop)) return false;
            }
        return true;
    }
    // Every transition the discrete state allows: guards on n hold, and
    // where a process is committed, a committed process takes part.
    std::vector<Move> moves(const Discrete& d) const {
        bool anyCommitted = false;
        for (size_t p = 0; p < d.locations.size(); ++p) anyCommitted = anyCommitted || committed(d, p);
        const auto enabled = [&](const Edge& edge, size_t p) {
            return edge.source == d.locations[p] && (edge.integerGuard < 0 || edge.integerGuard == d.integer);
        };
        std::vector<Move> out;
        for (size_t p = 0; p < network_.processes.size(); ++p)
            for (const Edge& edge : network_.processes[p].edges) {
                if (!enabled(edge, p)) continue;
                if (edge.channel < 0) {
                    if (!anyCommitted || committed(d, p)) out.push_back(Move{{{static_cast<int>(p), &edge}}});
                    continue;
                }
                if (!edge.sends) continue;
                for (size_t q = 0; q < network_.processes.size(); ++q) {
                    if (q == p) continue;
                    for (const Edge& other : network_.processes[q].edges)
                        if (other.channel == edge.channel && !other.sends && enabled(other, q) &&
                            (!anyCommitted || committed(d, p) || committed(d, q)))
                            out.push_back(Move{{{static_cast<int>(p), &edge}, {static_cast<int>(q), &other}}});
                }
            }
        return out;
    }
    // The valuations of `d` from which some transition can be taken, at
    // once or after a delay within the model's invariants.
    std::vector<Zone> canMove(const Discrete& d) const {
        std::vector<Zone> out;
        const Zone source = invariants(d);
        for (const Move& move : moves(d)) {
            Discrete next = d;
            Zone taken = source;
            bool possible = true;
            std::map<int, int64_t> resets;
            for (const auto& [process, edge] : move.edges) {
                for (const ClockBound& atom : edge->guard) taken.constrain(atom);
                for (const Reset& reset : edge->resets) resets[reset.clock] = reset.value;
                next.locations[static_cast<size_t>(process)] = edge->target;
            }
            // The target's invariants, on the clocks the step sets at
            // their values.
            for (size_t p = 0; p < next.locations.size(); ++p)
                for (const ClockBound& atom : location(next, p).invariant) {
                    const auto reset = resets.find(atom.clock);
                    if (reset == resets.end()) {
                        taken.constrain(atom);
                    } else {
                        const bool holds = atom.compare == Compare::Less ? reset->second < atom.constant
                                                                         : reset->second <= atom.constant;
                        possible = possible && holds;
                    }
                }
            if (!possible || taken.empty()) continue;
            if (timeMayPass(d)) {
                taken.past();
                taken.intersect(source);
            }
            if (!taken.empty()) out.push_back(taken);
        }
        return out;
    }
    // The least time of the valuations of the state that satisfy the
    // goal, or none.
    std::optional<int64_t> leastTime(const Clauses& goal, const Discrete& d, const Zone& zone) const {
        std::optional<int64_t> least;
        std::optional<std::vector<Zone>> moving;
        for (const Clause& clause : goal) {
            bool discreteHolds = true;
            for (const auto& [p, l] : clause.inLocation) discreteHolds &= d.locations[static_cast<size_t>(p)] == l;
            for (const auto& [p, l] : clause.notInLocation) discreteHolds &= d.locations[static_cast<size_t>(p)] != l;
            for (int value : clause.integerIs) discreteHolds &= d.integer == value;
            for (int value : clause.integerIsNot) discreteHolds &= d.integer != value;
            if (!discreteHolds) continue;
            Zone cut = zone;
            for (const ClockBound& atom : clause.clocks) cut.constrain(atom);
            if (cut.empty()) continue;
            std::vector<Zone> pieces;
            if (clause.deadlock == 0) {
                pieces.push_back(cut);
            } else {
                if (!moving) moving = canMove(d);
                if (clause.deadlock == 1) {
                    pieces.push_back(cut);
                    for (const Zone& away : *moving) {
                        std::vector<Zone> left;
                        for (const Zone& piece : pieces)
                            for (Zone& rest : piece.minus(away)) left.push_back(rest);
                        pieces = std::move(left);
                    }
                } else {
                    for (Zone piece : *moving) {
                        piece.intersect(cut);
                        if (!piece.empty()) pieces.push_back(piece);
                    }
                }
            }
            for (const Zone& piece : pieces)
                if (!least || piece.least(piece.time()) < *least) least = piece.least(piece.time());
        }
        return least;
    }

    const Network& network_;
    const std::vector<Clauses>& goals_;
    Holding holding_;
};

}  // namespace

Replay replay(const Network& network, const std::optional<Start>& start, const std::vector<Step>& steps,
              const Formula& goal) {
    const std::vector<Clauses> clauses = {clausesOf(goal, false)};
    return Search(network, clauses).replay(start, steps);
}

Facts explore(const Network& network, const std::optional<Start>& start, const std::vector<Formula>& goals) {
    std::vector<Clauses> clauses;
    for (const Formula& goal : goals) clauses.push_back(clausesOf(goal, false));
    Facts facts;
    facts.goals.resize(goals.size());
    Search search(network, clauses);
    const auto within = search.run(start, Holding{.statesWithinRange = true}, facts);
    const auto early = search.run(start, Holding{.timed = true, .earlyValuations = true}, facts);
    const auto earlyWithin =
        search.run(start, Holding{.statesWithinRange = true, .timed = true, .earlyStates = true}, facts);
    // Runs through any state, up to one step fewer than the longest of the
    // shortest traces within the range.
    int steps = 0;
    for (const Found& found : within) steps = std::max(steps, found.steps.value_or(0));
    // It only explains a disagreement: a budget it runs out of takes
    // nothing from the facts.
    const bool complete = facts.complete;
    const auto shorter = search.run(start, Holding{.steps = steps - 1}, facts);
    facts.complete = complete;
    for (size_t g = 0; g < goals.size(); ++g) {
        GoalFacts& goal = facts.goals[g];
        goal.reachedWithinRange = within[g].steps.has_value();
        goal.fewestStepsWithinRange = within[g].steps;
        goal.leastTime = early[g].time;
        goal.leastTimeWithinRange = earlyWithin[g].time;
        if (within[g].steps && shorter[g].steps && *shorter[g].steps < *within[g].steps) {
            goal.shortestSteps = shorter[g].steps;
            goal.shortestStepsWithinRange = within[g].steps;
        }
    }
    return facts;
}

}  // namespace toprange
