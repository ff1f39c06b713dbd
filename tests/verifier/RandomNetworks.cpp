/*
 * Draws small random networks of timed processes, and formulas over them, from a std::mt19937, and
 * writes both out as text. One generator is general, two add a special process to its result, and
 * one builds a short loop on y beside a wait on x whose length the caller sets. Clocks, channels
 * and largest constants must stand before an edge is drawn, and the processes before a formula is,
 * since the draws take their ranges from them. Every choice goes through pick, so the state of the
 * random engine and the order of the calls decide the result.
 */
#include "RandomNetworks.h"

#include <algorithm>
#include <utility>

#include "tests/support/ModelXml.h"

namespace liveref {

// Both ends are included, and lowest must not exceed highest, which the distribution requires.
// Each call advances the engine, so adding, dropping or moving a call changes everything drawn
// after it.
int pick(std::mt19937& random, int lowest, int highest) {
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}
// The draw is one of the hundred values 0 to 99: for 30 percent, 0 to 29 succeed. 0 never succeeds
// and 100 always does.
bool chance(std::mt19937& random, int percent) { return pick(random, 0, 99) < percent; }

namespace {

// The vector must not be empty, or the range passed to pick would be 0 to -1. The result refers to
// the element itself, so callers can edit it in place, but only until the vector grows.
template <class T>
T& anyOf(std::vector<T>& items, std::mt19937& random) {
    return items[static_cast<size_t>(pick(random, 0, static_cast<int>(items.size()) - 1))];
}

}  // namespace

bool compares(int value, Compare compare, int constant) {
    switch (compare) {
        case Compare::Less: return value < constant;
        case Compare::AtMost: return value <= constant;
        case Compare::Equal: return value == constant;
        case Compare::AtLeast: return value >= constant;
        case Compare::Greater: return value > constant;
        case Compare::Different: return value != constant;
    }
    return false;
}

namespace {

const char* symbol(Compare compare) {
    switch (compare) {
        case Compare::Less: return "<";
        case Compare::AtMost: return "<=";
        case Compare::Equal: return "==";
        case Compare::AtLeast: return ">=";
        case Compare::Greater: return ">";
        case Compare::Different: return "!=";
    }
    return "?";
}

// Clock 0 is x and clock 1 is y, the order in which Network::document declares them.
const char* clockName(int clock) { return clock == 0 ? "x" : "y"; }

// A minus of 0 or more names a second clock to subtract, and plusInteger puts n on the right-hand
// side. Clock 0 with Less, constant 1 and plusInteger gives "x < n + 1"; clock 1 with AtLeast,
// constant 3 and minus 0 gives "y - x >= 3".
std::string text(const ClockAtom& atom) {
    const std::string compared =
        atom.minus >= 0 ? std::string(clockName(atom.clock)) + " - " + clockName(atom.minus) : clockName(atom.clock);
    return compared + " " + symbol(atom.compare) + " " + (atom.plusInteger ? "n + " : "") +
           std::to_string(atom.constant);
}
std::string text(const IntegerAtom& atom) {
    return std::string("n ") + symbol(atom.compare) + " " + std::to_string(atom.constant);
}

std::string guardText(const Edge& edge) {
    std::vector<std::string> atoms;
    for (const ClockAtom& atom : edge.clockGuard) atoms.push_back(text(atom));
    for (const IntegerAtom& atom : edge.integerGuard) atoms.push_back(text(atom));
    return modelxml::joined(atoms, " && ");
}

std::string updateText(const Edge& edge) {
    std::vector<std::string> assignments;
    for (const Assignment& a : edge.update) {
        if (a.kind == Assignment::ResetClock)
            assignments.push_back(std::string(clockName(a.clock)) + " = " + std::to_string(a.value));
        else if (a.kind == Assignment::SetInteger)
            assignments.push_back("n = " + std::to_string(a.value));
        else
            assignments.push_back("n = (n + 1) % " + std::to_string(kIntegerTop + 1));
    }
    // Assignments keep the order of edge.update. StepInteger, the last branch above, counts modulo
    // kIntegerTop + 1, so n goes from kIntegerTop back to 0 and stays within its declared range.
    return modelxml::joined(assignments, ", ");
}

// Different is left out of the table because x != c is no clock constraint. The constant goes up
// to the largest of the drawn clock, not of the network, and may be 0, so a guard such as x < 0,
// which nothing meets, can come out.
ClockAtom randomClockAtom(const Network& network, std::mt19937& random) {
    static const Compare kClockCompares[] = {Compare::Less, Compare::AtMost, Compare::Equal, Compare::AtLeast,
                                             Compare::Greater};
    const int clock = pick(random, 0, network.clocks - 1);
    const Compare compare = kClockCompares[pick(random, 0, 4)];
    return ClockAtom{clock, compare, pick(random, 0, network.largestConstants[static_cast<size_t>(clock)])};
}

// The cast relies on the six enumerators of Compare having the values 0 to 5. The braces fix the
// order of the two draws, which the arguments of a function call would not.
IntegerAtom randomIntegerAtom(std::mt19937& random) {
    return IntegerAtom{static_cast<Compare>(pick(random, 0, 5)), pick(random, 0, kIntegerTop)};
}

Location randomLocation(int clocks, std::mt19937& random) {
    Location location;
    // One draw decides both flags, so a location is never committed and urgent at once: 0 to 11
    // make it committed, 12 to 23 urgent, and the other 76 values neither.
    const int kind = pick(random, 0, 99);
    location.committed = kind < 12;
    location.urgent = kind >= 12 && kind < 24;
    if (chance(random, 50)) {
        // Upper bounds of at least 1, which the initial valuation meets.
        const int first = pick(random, 0, clocks - 1);
        location.invariant.push_back(
            ClockAtom{first, chance(random, 50) ? Compare::AtMost : Compare::Less, pick(random, 1, kLargestConstant)});
        // The second bound goes on the other clock, 1 - first, so that one clock does not get two
        // bounds. With a single clock the test stops before chance and draws nothing.
        if (clocks == 2 && chance(random, 25))
            location.invariant.push_back(ClockAtom{1 - first, Compare::AtMost, pick(random, 1, kLargestConstant)});
    }
    if (chance(random, 30)) location.integerInvariant.push_back(randomIntegerAtom(random));
    return location;
}

// Drops the tests of n in each initial location that n's initial value
// breaks: a network starts within its invariants.
void startWithinInvariants(Network& network) {
    // Location 0 is the initial one. With n starting at 2, an invariant n != 2 is dropped and n >=
    // 1 is kept. The start value must be final by now, so a generator that changes it or adds
    // processes has to call the function again.
    for (Process& process : network.processes)
        std::erase_if(process.locations[0].integerInvariant, [&](const IntegerAtom& atom) {
            return !compares(network.integerStart, atom.compare, atom.constant);
        });
}

// The number of locations is a parameter because the process being built is not yet part of the
// network. Source and target are drawn apart, so they may be equal and give a self-loop, and two
// clock atoms may contradict each other.
Edge randomEdge(const Network& network, int locations, std::mt19937& random) {
    Edge edge;
    edge.source = pick(random, 0, locations - 1);
    edge.target = pick(random, 0, locations - 1);
    if (chance(random, 50)) {
        const int atoms = pick(random, 1, 2);
        for (int k = 0; k < atoms; ++k) edge.clockGuard.push_back(randomClockAtom(network, random));
    }
    if (chance(random, 30)) edge.integerGuard.push_back(randomIntegerAtom(random));
    // With no channels the test ends before chance, which also keeps the range of the channel draw
    // from being empty.
    if (!network.channels.empty() && chance(random, 45)) {
        edge.channel = pick(random, 0, static_cast<int>(network.channels.size()) - 1);
        edge.sends = chance(random, 50);
        // The language takes no clock guard on an urgent synchronisation
        // nor on a broadcast receiver.
        const ChannelKind kind = network.channels[static_cast<size_t>(edge.channel)].kind;
        if (kind == ChannelKind::UrgentBinary || (kind == ChannelKind::Broadcast && !edge.sends))
            edge.clockGuard.clear();
    }
    if (chance(random, 40)) {
        // 70 percent of the clock assignments are plain resets to 0; the others set the clock to 1
        // to 4, so it can jump forward as well as back.
        const int value = chance(random, 70) ? 0 : pick(random, 1, 4);
        edge.update.push_back(Assignment{Assignment::ResetClock, pick(random, 0, network.clocks - 1), value});
    }
    if (chance(random, 30)) {
        if (chance(random, 50))
            edge.update.push_back(Assignment{Assignment::SetInteger, 0, pick(random, 0, kIntegerTop)});
        else
            edge.update.push_back(Assignment{Assignment::StepInteger, 0, 0});
    }
    return edge;
}

Formula atomFormula(const Network& network, std::mt19937& random) {
    Formula formula;
    // The ten values give True one share, a location test three, a test of n two and a clock test
    // four.
    const int kind = pick(random, 0, 9);
    if (kind == 0) {
        formula.kind = Formula::True;
    } else if (kind <= 3) {
        formula.kind = Formula::InLocation;
        formula.process = pick(random, 0, static_cast<int>(network.processes.size()) - 1);
        const Process& process = network.processes[static_cast<size_t>(formula.process)];
        formula.location = pick(random, 0, static_cast<int>(process.locations.size()) - 1);
    } else if (kind <= 5) {
        formula.kind = Formula::Integer;
        formula.integer = randomIntegerAtom(random);
    } else {
        formula.kind = Formula::Clock;
        formula.clock = randomClockAtom(network, random);
    }
    return formula;
}

Formula formulaOf(const Network& network, int depth, std::mt19937& random) {
    // Depth 0 forces an atom, which ends the recursion; above it, 35 percent stop early. Each
    // level at most doubles the operands, so depth 3 gives no more than eight atoms.
    if (depth == 0 || chance(random, 35)) return atomFormula(network, random);
    Formula formula;
    const int kind = pick(random, 0, 9);
    // Not takes one value in ten, And five and Or four. Only Not has a single operand, and negated
    // and Formula::text read operands[1] of the other two without a check.
    formula.kind = kind == 0 ? Formula::Not : kind <= 5 ? Formula::And : Formula::Or;
    formula.operands.push_back(formulaOf(network, depth - 1, random));
    if (formula.kind != Formula::Not) formula.operands.push_back(formulaOf(network, depth - 1, random));
    return formula;
}

Formula unary(Formula::Kind kind, Formula operand) {
    Formula formula;
    formula.kind = kind;
    formula.operands.push_back(std::move(operand));
    return formula;
}
Formula binary(Formula::Kind kind, Formula left, Formula right) {
    Formula formula;
    formula.kind = kind;
    formula.operands.push_back(std::move(left));
    formula.operands.push_back(std::move(right));
    return formula;
}
// The default minus of -1 means a plain clock, and n is never added to the constant.
Formula clockFormula(int clock, Compare compare, int constant, int minus = -1) {
    Formula formula;
    formula.kind = Formula::Clock;
    formula.clock = ClockAtom{clock, compare, constant, false, minus};
    return formula;
}

// The result holds exactly where the given comparison fails: x < 3 gives x >= 3, with the
// strictness changing sides. Applied twice, it returns the comparison it was given.
Compare opposite(Compare compare) {
    switch (compare) {
        case Compare::Less: return Compare::AtLeast;
        case Compare::AtMost: return Compare::Greater;
        case Compare::Equal: return Compare::Different;
        case Compare::AtLeast: return Compare::Less;
        case Compare::Greater: return Compare::AtMost;
        case Compare::Different: return Compare::Equal;
    }
    return compare;
}

// The negation of the formula with every Not pushed down to the atoms
// (where a comparison turns round, and a location test keeps its Not).
Formula negated(const Formula& formula) {
    switch (formula.kind) {
        case Formula::True:
        // Neither has a comparison to turn round, so the Not is wrapped around the atom itself.
        case Formula::InLocation: return unary(Formula::Not, formula);
        case Formula::Integer: {
            Formula result = formula;
            result.integer.compare = opposite(formula.integer.compare);
            return result;
        }
        case Formula::Clock: {
            // x == 3 turns into x < 3 || x > 3. The minus goes into both parts, so the negation of
            // a difference stays one over the same two clocks.
            const ClockAtom& atom = formula.clock;
            // x != c is no clock constraint: it is two.
            if (atom.compare == Compare::Equal)
                return binary(Formula::Or, clockFormula(atom.clock, Compare::Less, atom.constant, atom.minus),
                              clockFormula(atom.clock, Compare::Greater, atom.constant, atom.minus));
            return clockFormula(atom.clock, opposite(atom.compare), atom.constant, atom.minus);
        }
        // Two negations cancel, so the operand is returned just as it was written, without walking
        // into it.
        case Formula::Not: return formula.operands[0];
        // De Morgan: And and Or change places while both sides are negated. (n < 2 && P0.L1)
        // becomes (n >= 2 || (not P0.L1)).
        case Formula::And:
            return binary(Formula::Or, negated(formula.operands[0]), negated(formula.operands[1]));
        case Formula::Or:
            return binary(Formula::And, negated(formula.operands[0]), negated(formula.operands[1]));
    }
    return formula;
}

// The clock atom as the union of two pieces that overlap or meet, none
// past `largest`.
Formula split(const ClockAtom& atom, int largest, std::mt19937& random) {
    const int c = atom.constant;
    const int x = atom.clock;
    switch (atom.compare) {
        case Compare::Less:
        case Compare::AtMost: {
            // The pieces are x < k and from <= x up to the old bound. Because from <= k <= c, they
            // leave no gap and add nothing above the bound. For x <= 5 with k = 3 and from = 2 the
            // result is x < 3 || (x >= 2 && x <= 5).
            const int k = pick(random, 0, c);
            const int from = pick(random, 0, k);
            return binary(Formula::Or, clockFormula(x, Compare::Less, k),
                          binary(Formula::And, clockFormula(x, Compare::AtLeast, from), clockFormula(x, atom.compare, c)));
        }
        case Compare::AtLeast:
        case Compare::Greater: {
            // The first piece ends at k and the second starts at from, with c <= from <= k, so
            // they meet or overlap. x > 2 with k = 4 and from = 3 becomes (x > 2 && x <= 4) || x
            // >= 3. The constant must not exceed largest, or the range is empty.
            const int k = pick(random, c, largest);
            const int from = pick(random, c, k);
            const Compare above = atom.compare;
            // Where from equals c, the second piece has to repeat the atom's own comparison:
            // splitting x > 2 into a piece x >= 2 would let in x = 2.
            return binary(Formula::Or, binary(Formula::And, clockFormula(x, above, c), clockFormula(x, Compare::AtMost, k)),
                          clockFormula(x, from == c ? above : Compare::AtLeast, from));
        }
        case Compare::Equal:
        case Compare::Different:
            return binary(Formula::And, clockFormula(x, Compare::AtLeast, c), clockFormula(x, Compare::AtMost, c));
    }
    return clockFormula(x, atom.compare, c);
}

Formula splitClockAtoms(const Network& network, const Formula& formula, std::mt19937& random) {
    // A difference keeps its one writing.
    if (formula.kind == Formula::Clock && formula.clock.minus >= 0) return formula;
    // Differences must have returned by now, because split passes on only the first clock and
    // would lose the subtracted one. Of the plain atoms, 30 percent stay as they are, so old and
    // new writings mix in one formula.
    if (formula.kind == Formula::Clock)
        return chance(random, 70)
                   ? split(formula.clock, network.largestConstants[static_cast<size_t>(formula.clock.clock)], random)
                   : formula;
    // Works on a copy and replaces each operand in turn, leaving the caller's formula as it was.
    // Atoms without a clock have no operands and come back unchanged.
    Formula result = formula;
    for (Formula& operand : result.operands) operand = splitClockAtoms(network, operand, random);
    return result;
}

}  // namespace

std::string Network::document() const {
    std::string declarations = clocks == 2 ? "clock x, y;\n" : "clock x;\n";
    declarations += "int[0," + std::to_string(kIntegerTop) + "] n = " + std::to_string(integerStart) + ";\n";
    for (const Channel& channel : channels) {
        declarations += channel.kind == ChannelKind::Broadcast      ? "broadcast chan "
                        : channel.kind == ChannelKind::UrgentBinary ? "urgent chan "
                                                                    : "chan ";
        declarations += channel.name + ";\n";
    }
    // The two lambdas turn a Location and an Edge into the text pieces from which modelDocument
    // builds the processes.
    const auto locationText = [](const Location& location) {
        std::vector<std::string> atoms;
        for (const ClockAtom& atom : location.invariant) atoms.push_back(text(atom));
        for (const IntegerAtom& atom : location.integerInvariant) atoms.push_back(text(atom));
        return modelxml::LocationText{modelxml::joined(atoms, " && "), location.committed, location.urgent};
    };
    const auto edgeText = [this](const Edge& edge) {
        std::string sync;
        // A negative channel marks an edge that does not synchronise, and its sync text stays
        // empty. Otherwise the name gets ! for the sender or ? for the receiver.
        if (edge.channel >= 0) sync = channels[static_cast<size_t>(edge.channel)].name + (edge.sends ? "!" : "?");
        return modelxml::EdgeText{edge.source, edge.target, guardText(edge), sync, updateText(edge)};
    };
    return modelxml::modelDocument(declarations, processes, locationText, edgeText);
}

// The entry for y counts only if the network has a y. With one clock it may hold a value that no
// atom uses.
int Network::largestConstant() const {
    return clocks == 2 ? std::max(largestConstants[0], largestConstants[1]) : largestConstants[0];
}

// Each compound puts itself in brackets, so the text does not depend on the precedence of the
// operators. The atoms need the liveref:: prefix because this member hides the free functions of
// the same name.
std::string Formula::text() const {
    switch (kind) {
        case True: return "true";
        case InLocation: return "P" + std::to_string(process) + ".L" + std::to_string(location);
        case Integer: return liveref::text(integer);
        case Clock: return liveref::text(clock);
        case Not: return "(not " + operands[0].text() + ")";
        case And: return "(" + operands[0].text() + " && " + operands[1].text() + ")";
        case Or: return "(" + operands[0].text() + " || " + operands[1].text() + ")";
    }
    return "?";
}

Network randomNetwork(std::mt19937& random) {
    Network network;
    network.clocks = chance(random, 50) ? 2 : 1;
    if (chance(random, 60)) network.channels.push_back(Channel{ChannelKind::Binary, "a"});
    if (chance(random, 40)) network.channels.push_back(Channel{ChannelKind::Broadcast, "b"});
    if (chance(random, 30)) network.channels.push_back(Channel{ChannelKind::UrgentBinary, "u"});
    // The shares are three in ten for one process, five for two and two for three. Each process
    // gets at least two locations and one edge, which randomWatchedNetwork relies on when it picks
    // an edge to change.
    const int shape = pick(random, 0, 9);
    const int processes = shape < 3 ? 1 : shape < 8 ? 2 : 3;
    for (int p = 0; p < processes; ++p) {
        Process process;
        const int locations = pick(random, 2, 4);
        for (int l = 0; l < locations; ++l) process.locations.push_back(randomLocation(network.clocks, random));
        const int edges = pick(random, 1, 5);
        for (int e = 0; e < edges; ++e) process.edges.push_back(randomEdge(network, locations, random));
        network.processes.push_back(std::move(process));
    }
    startWithinInvariants(network);
    return network;
}

// Adds a process with one location, no edges and an upper bound on one clock as its invariant. It
// can neither move nor change anything itself, so whether the bound breaks on a step depends on
// another process, one edge of which is altered for that.
Network randomWatchedNetwork(std::mt19937& random) {
    Network network = randomNetwork(random);
    // An edge of another process out of its initial location, without a
    // clock guard that would tell of the bound: it sets the watched clock
    // to a constant, or lowers n without setting a clock.
    Process& mover = anyOf(network.processes, random);
    Edge& breaking = anyOf(mover.edges, random);
    breaking.source = 0;
    breaking.clockGuard.clear();
    const int clock = pick(random, 0, network.clocks - 1);
    const Compare compare = chance(random, 50) ? Compare::AtMost : Compare::Less;
    Location still;
    if (chance(random, 50)) {
        // x <= n or x < n + 1: the tightest bound the initial valuation
        // meets; n starts above the value the edge sets.
        network.integerStart = pick(random, 1, kIntegerTop);
        // The two forms allow the same whole values: with n at 3, x <= n + 0 and x < n + 1 both
        // stop at 3. If the edge then sets n to 1 while x is 2, the bound is broken although no
        // clock was touched.
        still.invariant.push_back(ClockAtom{clock, compare, compare == Compare::Less ? 1 : 0, true});
        std::erase_if(breaking.update, [](const Assignment& a) { return a.kind == Assignment::ResetClock; });
        breaking.update.push_back(
            Assignment{Assignment::SetInteger, 0, pick(random, 0, network.integerStart - 1)});
    } else {
        // The bound stays at least 2 below kLargestConstant, while the edge may set the clock to
        // anything up to kLargestConstant. Some values therefore lie past the bound whatever was
        // drawn, and others keep it.
        still.invariant.push_back(ClockAtom{clock, compare, pick(random, 1, kLargestConstant - 2)});
        breaking.update.push_back(Assignment{Assignment::ResetClock, clock, pick(random, 0, kLargestConstant)});
    }
    Process watcher;
    watcher.locations.push_back(std::move(still));
    // The push may move the processes in memory, so mover and breaking must not be used from here
    // on.
    network.processes.push_back(std::move(watcher));
    // randomNetwork has done this for the old start value. The first branch may have changed
    // integerStart, so the tests of n in the initial locations have to be judged again.
    startWithinInvariants(network);
    return network;
}

Network randomNetworkWithWidenedDeadlock(std::mt19937& random) {
    Network network = randomNetwork(random);
    // Guards on x turn into upper bounds here: x >= 3 or x == 3 becomes x <= 3, and x < 3 is kept.
    // The added process bounds x from above too, so no guard of the network waits for x to grow.
    for (Process& process : network.processes)
        for (Edge& edge : process.edges)
            for (ClockAtom& atom : edge.clockGuard)
                if (atom.clock == 0 && atom.compare != Compare::Less) atom.compare = Compare::AtMost;
    const int c = pick(random, 1, kLargestConstant);
    Process gadget;
    gadget.locations.resize(3);
    // Both steps of the added process carry the same bound x <= c. No time passes in a committed
    // location, so waiting there cannot break the second guard. A search that widened x past c in
    // location 1 would hold valuations from which this process cannot go on.
    gadget.locations[1].committed = true;
    gadget.edges.push_back(Edge{0, 1, {ClockAtom{0, Compare::AtMost, c}}, {}, -1, false, {}});
    gadget.edges.push_back(Edge{1, 2, {ClockAtom{0, Compare::AtMost, c}}, {}, -1, false, {}});
    // Loops that keep the process able to move, which leaves fewer runs that
    // reach a deadlock.
    gadget.edges.push_back(Edge{2, 2, {}, {}, -1, false, {}});
    if (chance(random, 50)) gadget.edges.push_back(Edge{0, 0, {}, {}, -1, false, {}});
    network.processes.push_back(std::move(gadget));
    return network;
}

// Only the timer tests or sets x, while the sampler and the small third process work on y. The
// argument largest must be at least 1, since a strict firing guard draws its wait from largest / 2
// to largest - 1.
Network randomFastLoopNetwork(std::mt19937& random, int largest) {
    constexpr int kX = 0;
    constexpr int kY = 1;
    Network network;
    network.clocks = 2;
    network.largestConstants = {largest, kLargestConstant};
    const bool handshake = chance(random, 50);
    if (handshake) network.channels.push_back(Channel{ChannelKind::Binary, "a"});

    // The sampler: each location bounds y by the period, each step round
    // the loop waits for y to reach its guard, the last one resets y.
    Process sampler;
    const int period = pick(random, 1, 5);
    const int stops = pick(random, 1, 2);
    for (int l = 0; l < stops; ++l) {
        Location location;
        const bool strict = chance(random, 30);
        location.invariant.push_back(ClockAtom{kY, strict ? Compare::Less : Compare::AtMost, period});
        sampler.locations.push_back(std::move(location));
    }
    for (int l = 0; l < stops; ++l) {
        const bool strict = sampler.locations[static_cast<size_t>(l)].invariant[0].compare == Compare::Less;
        Edge step;
        step.source = l;
        step.target = (l + 1) % stops;
        // The guard must be reachable under the location's own bound. For a period of 3, y <= 3
        // allows guards from 1 to 3, but y < 3 only from 0 to 2, as y >= 3 could never be met
        // there.
        const int guard = pick(random, strict ? 0 : 1, strict ? period - 1 : period);
        step.clockGuard.push_back(ClockAtom{kY, Compare::AtLeast, guard});
        if (l == stops - 1 || chance(random, 50)) step.update.push_back(Assignment{Assignment::ResetClock, kY, 0});
        if (chance(random, 25)) step.update.push_back(Assignment{Assignment::StepInteger, 0, 0});
        sampler.edges.push_back(std::move(step));
    }
    if (handshake && chance(random, 50)) {
        Edge& sending = sampler.edges[static_cast<size_t>(pick(random, 0, stops - 1))];
        sending.channel = 0;
        sending.sends = true;
    }

    // The timer: idle until x reaches its wait, then a step (or two) and
    // back.
    Process timer;
    const int kind = pick(random, 0, 9);
    // Six values in ten fire at x >= wait, two at x > wait and two at x == wait.
    const Compare fireCompare = kind < 6 ? Compare::AtLeast : kind < 8 ? Compare::Greater : Compare::Equal;
    // Past x > wait, x <= wait + 1 still lets the timer fire.
    const int wait = pick(random, largest / 2, fireCompare == Compare::Greater ? largest - 1 : largest);
    Location idle;
    // With Equal the bound is needed every time: without it time could run past x == wait, and the
    // timer could no longer fire in that round.
    if (fireCompare == Compare::Equal || chance(random, 25))
        idle.invariant.push_back(ClockAtom{kX, Compare::AtMost, fireCompare == Compare::Greater ? wait + 1 : wait});
    timer.locations.push_back(std::move(idle));
    Location fired;
    const int firedKind = pick(random, 0, 99);
    fired.committed = firedKind < 25;
    fired.urgent = firedKind >= 25 && firedKind < 40;
    timer.locations.push_back(std::move(fired));
    const bool resetOnFiring = chance(random, 70);
    Edge fire{0, 1, {ClockAtom{kX, fireCompare, wait}}, {}, -1, false, {}};
    if (resetOnFiring) fire.update.push_back(Assignment{Assignment::ResetClock, kX, 0});
    if (chance(random, 20)) fire.update.push_back(Assignment{Assignment::SetInteger, 0, pick(random, 0, kIntegerTop)});
    timer.edges.push_back(std::move(fire));
    int back = 1;
    if (chance(random, 25)) {
        // A further step before the way back.
        timer.locations.push_back(Location{});
        Edge on{1, 2, {}, {}, -1, false, {}};
        if (resetOnFiring && !timer.locations[1].committed && chance(random, 50))
            on.clockGuard.push_back(ClockAtom{kX, Compare::AtLeast, pick(random, 1, kLargestConstant)});
        timer.edges.push_back(std::move(on));
        back = 2;
    }
    Edge home{back, 0, {}, {}, -1, false, {}};
    // If firing did not reset x, the way home must. Each round thus resets x at least once;
    // otherwise the timer would come back to idle with x already at its wait or past it.
    if (!resetOnFiring || chance(random, 80)) home.update.push_back(Assignment{Assignment::ResetClock, kX, 0});
    // Only the channel is set, so home receives. Its partner is a sampler step or an edge of the
    // third process, if one was drawn as a sender.
    if (handshake && chance(random, 40)) home.channel = 0;
    timer.edges.push_back(std::move(home));

    network.processes.push_back(std::move(sampler));
    network.processes.push_back(std::move(timer));
    if (chance(random, 25)) {
        // A small process of the sampler's clock, n and the channel.
        Process other;
        for (int l = 0; l < 2; ++l) {
            Location location;
            if (chance(random, 30)) location.invariant.push_back(ClockAtom{kY, Compare::AtMost, pick(random, 1, 5)});
            if (chance(random, 30)) location.integerInvariant.push_back(randomIntegerAtom(random));
            other.locations.push_back(std::move(location));
        }
        const int edges = pick(random, 1, 3);
        for (int e = 0; e < edges; ++e) {
            Edge edge{pick(random, 0, 1), pick(random, 0, 1), {}, {}, -1, false, {}};
            if (chance(random, 40)) edge.integerGuard.push_back(randomIntegerAtom(random));
            if (chance(random, 30)) edge.clockGuard.push_back(ClockAtom{kY, Compare::AtLeast, pick(random, 0, 5)});
            if (handshake && chance(random, 40)) {
                edge.channel = 0;
                edge.sends = chance(random, 50);
            }
            if (chance(random, 40)) edge.update.push_back(Assignment{Assignment::StepInteger, 0, 0});
            other.edges.push_back(std::move(edge));
        }
        network.processes.push_back(std::move(other));
    }
    startWithinInvariants(network);
    return network;
}

Formula randomFormula(const Network& network, std::mt19937& random) { return formulaOf(network, 3, random); }

// Three writings of one condition, on which a checker should give the same verdict: as drawn, as
// the Not of its negation, and with clock atoms split. n < 2 has the second writing (not n >= 2).
// The third may equal the first when no atom is chosen for splitting.
std::vector<Formula> writings(const Network& network, const Formula& formula, std::mt19937& random) {
    return {formula, unary(Formula::Not, negated(formula)), splitClockAtoms(network, formula, random)};
}

}  // namespace liveref
