/*
 * Builds random networks of timed processes whose clock constants lie mostly near the top of the
 * range, with an optional start state and a list of reachability checks, and prints them as a
 * model document, line-based wire text or readable text. Each random choice comes from the one
 * generator passed along, so adding or moving a draw changes what follows it. A network is drawn
 * first, then its start and checks, which index into it; addShapes and addWideShapes then extend
 * all three. Extensions append locations, processes and clocks at the end, so indices already
 * stored in edges, starts and formulas keep their meaning.
 */
#include "TopOfRangeNetworks.h"

#include <utility>

#include "tests/support/ModelXml.h"

namespace toprange {

namespace {

// Both ends are inclusive, so callers that index a list pass its size less one. The distribution
// requires lowest <= highest, so a list must not be empty when it is picked from.
int pick(std::mt19937& random, int lowest, int highest) {
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}
// The draw is 0 to 99, so percent 0 never succeeds and percent 100 always does.
bool chance(std::mt19937& random, int percent) { return pick(random, 0, 99) < percent; }

const char* symbol(Compare compare) {
    switch (compare) {
        case Compare::Less: return "<";
        case Compare::AtMost: return "<=";
        case Compare::Equal: return "==";
        case Compare::AtLeast: return ">=";
        case Compare::Greater: return ">";
    }
    return "?";
}

std::string text(const ClockBound& bound) {
    return std::string(clockName(bound.clock)) + " " + symbol(bound.compare) + " " + std::to_string(bound.constant);
}

// A constant of the model: most often one of the values where the range
// is met by two or three of them (the largest, a third of the top, a power
// of two), otherwise any in 2^27 .. 2^29 - 1.
int64_t modelConstant(std::mt19937& random) {
    static const int64_t kTelling[] = {kLargestConstant,     kLargestConstant - 1, 357913941, 357913942,
                                       int64_t{1} << 28,     int64_t{1} << 27,     178956971, 268435455,
                                       400000000};
    // The fixed values are taken in 55 of 100 cases. The distribution on the next line is over
    // int64_t by itself because pick works in int.
    if (chance(random, 55)) return kTelling[pick(random, 0, static_cast<int>(std::size(kTelling)) - 1)];
    return std::uniform_int_distribution<int64_t>(kSmallestModelConstant, kLargestConstant)(random);
}

// A guard on one clock: a lower bound, an upper bound, a window of both or
// an equality.
std::vector<ClockBound> randomGuard(int clocks, std::mt19937& random) {
    const int clock = pick(random, 0, clocks - 1);
    // Of ten values, 0 to 4 give a lower bound, 5 and 6 an upper bound, 7 and 8 a window and 9 an
    // equality. The clock is drawn once before, so both ends of a window bound the same clock.
    const int kind = pick(random, 0, 9);
    if (kind < 5) return {ClockBound{clock, chance(random, 70) ? Compare::AtLeast : Compare::Greater, modelConstant(random)}};
    if (kind < 7) return {ClockBound{clock, chance(random, 70) ? Compare::AtMost : Compare::Less, modelConstant(random)}};
    if (kind < 9) {
        int64_t low = modelConstant(random), high = modelConstant(random);
        // The two ends are drawn independently. Without the swap a pair such as 400000000 and
        // 268435455 would give a guard that no clock value meets.
        if (low > high) std::swap(low, high);
        return {ClockBound{clock, Compare::AtLeast, low}, ClockBound{clock, Compare::AtMost, high}};
    }
    return {ClockBound{clock, Compare::Equal, modelConstant(random)}};
}

// One draw decides both flags, so a location is never committed and urgent at once: 0 to 9 is
// committed, 10 to 17 urgent, and the remaining 82 values neither. Invariants are upper bounds
// only, so they limit how long a run may stay.
Location randomLocation(int clocks, std::mt19937& random) {
    Location location;
    const int kind = pick(random, 0, 99);
    location.committed = kind < 10;
    location.urgent = kind >= 10 && kind < 18;
    if (chance(random, 40))
        location.invariant.push_back(
            ClockBound{pick(random, 0, clocks - 1), chance(random, 75) ? Compare::AtMost : Compare::Less, modelConstant(random)});
    return location;
}

// The number of locations is passed in because randomNetwork adds a process to the network only
// after its edges are drawn; the process cannot be looked up there yet. The clock count and the
// channel flag, however, must already be set in the network.
Edge randomEdge(const Network& network, int locations, std::mt19937& random) {
    Edge edge;
    edge.source = pick(random, 0, locations - 1);
    // A quarter of the edges are made self-loops outright; the ordinary pick can hit the source as
    // well.
    edge.target = chance(random, 25) ? edge.source : pick(random, 0, locations - 1);
    if (chance(random, 75)) edge.guard = randomGuard(network.clocks, random);
    // Zero is a real value to compare with, not a mark for no guard: document() prints the
    // comparison for 0 and above and leaves it out for a negative value. The same holds for
    // integerSet below.
    if (chance(random, 12)) edge.integerGuard = pick(random, 0, kIntegerTop);
    // Channel 0 is the single channel that document() declares as a. Edges may use it only when
    // the network has it, since the declaration is otherwise left out.
    if (network.channel && chance(random, 30)) {
        edge.channel = 0;
        edge.sends = chance(random, 50);
    }
    if (chance(random, 60))
        edge.resets.push_back(Reset{pick(random, 0, network.clocks - 1), chance(random, 85) ? 0 : modelConstant(random)});
    if (chance(random, 12)) edge.integerSet = pick(random, 0, kIntegerTop);
    return edge;
}

Formula atom(Formula::Kind kind) {
    Formula formula;
    formula.kind = kind;
    return formula;
}
Formula both(Formula left, Formula right, Formula::Kind kind = Formula::And) {
    Formula formula = atom(kind);
    formula.operands = {std::move(left), std::move(right)};
    return formula;
}
Formula negation(Formula operand) {
    Formula formula = atom(Formula::Not);
    formula.operands = {std::move(operand)};
    return formula;
}

// The process is drawn first and the location within that process, as processes differ in size.
// The network needs at least one process, and the process at least one location.
Formula randomLocationAtom(const Network& network, std::mt19937& random) {
    Formula formula = atom(Formula::InLocation);
    formula.process = pick(random, 0, static_cast<int>(network.processes.size()) - 1);
    formula.location =
        pick(random, 0, static_cast<int>(network.processes[static_cast<size_t>(formula.process)].locations.size()) - 1);
    return formula;
}

// A clock atom of a formula: its constant small (a least time early in the
// range), model-sized or near the largest.
Formula randomClockAtom(std::mt19937& random) {
    static const Compare kCompares[] = {Compare::Less, Compare::AtMost, Compare::Equal, Compare::AtLeast,
                                        Compare::Greater};
    Formula formula = atom(Formula::Clock);
    const int kind = pick(random, 0, 9);
    // Of ten values, 0 to 3 give a constant from 0 to 9, 4 to 8 a model constant and 9 the
    // largest. The clock is drawn from x, y and z whatever network.clocks says, which is why
    // document() declares z even for a network of two clocks.
    const int64_t constant = kind < 4 ? pick(random, 0, 9) : kind < 9 ? modelConstant(random) : kLargestConstant;
    formula.clock = ClockBound{pick(random, 0, 2), kCompares[pick(random, 0, 4)], constant};
    return formula;
}

// A conjunction of one to three atoms over locations, n and clocks.
Formula randomConjunction(const Network& network, std::mt19937& random) {
    auto oneAtom = [&]() {
        // Half the atoms are locations, one in ten compares n, and four in ten are clock atoms.
        const int kind = pick(random, 0, 9);
        if (kind < 5) return randomLocationAtom(network, random);
        if (kind < 6) {
            Formula formula = atom(Formula::Integer);
            formula.integer = pick(random, 0, kIntegerTop);
            return formula;
        }
        return randomClockAtom(random);
    };
    Formula formula = oneAtom();
    for (int more = pick(random, 0, 2); more > 0; --more) {
        Formula next = oneAtom();
        // Only the atoms after the first can be negated. The result nests to the left: three atoms
        // a, b, c with the last negated become ((a && b) && !c).
        if (chance(random, 20)) next = negation(std::move(next));
        formula = both(std::move(formula), std::move(next));
    }
    return formula;
}

}  // namespace

// Indices from 3 on are numbered anew from zero, so clock 3 is c0 and clock 14 is c11. The index
// must not be negative; clockNeverReset can return -1, and its callers replace that before using
// it as a clock.
std::string clockName(int clock) {
    static const char* const kNamed[] = {"x", "y", "z"};
    return clock < 3 ? kNamed[clock] : "c" + std::to_string(clock - 3);
}

std::string Network::document() const {
    // z is declared where the model does not read it too: a formula may.
    std::string declarations = "clock x, y, z";
    for (int k = 3; k < clockCount(); ++k) declarations += ", " + clockName(k);
    declarations += ";\n";
    // Guards, updates, starts and formulas draw n from 0 to kIntegerTop as well, so they stay
    // within this declared range.
    declarations += "int[0," + std::to_string(kIntegerTop) + "] n = 0;\n";
    if (channel) declarations += "chan a;\n";
    const auto locationText = [](const Location& location) {
        std::vector<std::string> atoms;
        for (const ClockBound& bound : location.invariant) atoms.push_back(text(bound));
        return modelxml::LocationText{modelxml::joined(atoms, " && "), location.committed, location.urgent};
    };
    // Clock bounds and the comparison of n go into one conjunction, and resets and the assignment
    // to n into one update list. A negative channel means that the edge does not synchronise;
    // otherwise sends chooses between a! and a?.
    const auto edgeText = [](const Edge& edge) {
        std::vector<std::string> guard;
        for (const ClockBound& bound : edge.guard) guard.push_back(text(bound));
        if (edge.integerGuard >= 0) guard.push_back("n == " + std::to_string(edge.integerGuard));
        std::vector<std::string> update;
        for (const Reset& reset : edge.resets)
            update.push_back(std::string(clockName(reset.clock)) + " = " + std::to_string(reset.value));
        if (edge.integerSet >= 0) update.push_back("n = " + std::to_string(edge.integerSet));
        return modelxml::EdgeText{edge.source, edge.target, modelxml::joined(guard, " && "),
                                  edge.channel < 0 ? "" : edge.sends ? "a!" : "a?", modelxml::joined(update, ", ")};
    };
    return modelxml::modelDocument(declarations, processes, locationText, edgeText);
}

// Writes three sections, each closed by a line with a dot: the location of each process in process
// order, the clock bounds, and the value of n. Each bound ends with a dot of its own, so two dots
// in a row end the bounds.
std::string Start::wire() const {
    std::string out;
    for (int location : locations) out += std::to_string(location) + "\n";
    out += ".\n";
    // The point: each clock at most and at least its value (wire bounds are
    // 2c for <= c). Clock k of the model is clock k + 1 of the zone.
    for (size_t k = 0; k < clocks.size(); ++k) {
        const std::string i = std::to_string(k + 1);
        // With x = 5, k is 0 and the lines are 1, 0, 10 and then 0, 1, -10: x - 0 <= 5 and 0 - x
        // <= -5, which together leave only the value 5. Index 0 is the reference that each clock
        // is measured against.
        out += i + "\n0\n" + std::to_string(2 * clocks[k]) + "\n.\n";
        out += "0\n" + i + "\n" + std::to_string(-2 * clocks[k]) + "\n.\n";
    }
    out += ".\n" + std::to_string(integer) + "\n.\n";
    return out;
}

std::string Start::text() const {
    std::string out = "locations";
    for (int location : locations) out += " L" + std::to_string(location);
    out += ", n = " + std::to_string(integer);
    for (size_t k = 0; k < clocks.size(); ++k)
        out += ", " + clockName(static_cast<int>(k)) + " = " + std::to_string(clocks[k]);
    return out;
}

// Prints the tree recursively. Not needs one operand and And and Or need two, which are read
// without a check; negation() and both() build them so. The parentheses keep the grouping of the
// tree visible in the text.
std::string Formula::text() const {
    switch (kind) {
        case True: return "true";
        case InLocation: return "P" + std::to_string(process) + ".L" + std::to_string(location);
        case Integer: return "n == " + std::to_string(integer);
        // The qualification is needed: within this member function the plain name finds
        // Formula::text, which takes no bound.
        case Clock: return toprange::text(clock);
        case Deadlock: return "deadlock";
        case Not: return "!(" + operands[0].text() + ")";
        case And: return "(" + operands[0].text() + " && " + operands[1].text() + ")";
        case Or: return "(" + operands[0].text() + " || " + operands[1].text() + ")";
    }
    return "?";
}

std::string Check::text() const { return (always ? "A[] " : "E<> ") + formula.text(); }

Network randomNetwork(std::mt19937& random) {
    Network network;
    // The clocks and the channel are settled before any edge is drawn, because randomEdge reads
    // both from the network.
    network.clocks = chance(random, 50) ? 2 : 3;
    network.channel = chance(random, 40);
    const int shape = pick(random, 0, 9);
    // Three in ten networks have one process, five have two and two have three.
    const int processes = shape < 3 ? 1 : shape < 8 ? 2 : 3;
    for (int p = 0; p < processes; ++p) {
        Process process;
        const int locations = pick(random, 2, 4);
        for (int l = 0; l < locations; ++l) process.locations.push_back(randomLocation(network.clocks, random));
        // The initial location is neither committed nor urgent most often,
        // so that runs wait.
        if (chance(random, 80)) process.locations[0].committed = process.locations[0].urgent = false;
        const int edges = pick(random, 1, 4);
        for (int e = 0; e < edges; ++e) process.edges.push_back(randomEdge(network, locations, random));
        network.processes.push_back(std::move(process));
    }
    return network;
}

std::optional<Start> randomStart(const Network& network, std::mt19937& random) {
    // Without a start the functions that extend the network skip their updates of it.
    if (chance(random, 30)) return std::nullopt;
    Start start;
    for (const Process& process : network.processes)
        start.locations.push_back(pick(random, 0, static_cast<int>(process.locations.size()) - 1));
    start.integer = pick(random, 0, kIntegerTop);
    // The clocks the start's invariants bound start at 0 or at a model
    // constant (which the bound may cut off: then the start has no run);
    // one of the others, z where the model reads no more, near the top.
    std::vector<bool> bounded(3, false);
    // Only the invariants of the locations just drawn count, so the locations must be chosen
    // before the clocks.
    for (size_t p = 0; p < network.processes.size(); ++p)
        for (const ClockBound& bound :
             network.processes[p].locations[static_cast<size_t>(start.locations[p])].invariant)
            bounded[static_cast<size_t>(bound.clock)] = true;
    std::vector<int> free;
    for (int k = 0; k < 3; ++k)
        if (!bounded[static_cast<size_t>(k)]) free.push_back(k);
    // When all three clocks are bounded, top is -1 and matches no k below.
    const int top = free.empty() ? -1 : free[static_cast<size_t>(pick(random, 0, static_cast<int>(free.size()) - 1))];
    for (int k = 0; k < 3; ++k) {
        // A clock other than top that no invariant bounds is within 3 of kTop for 0 to 2, zero for
        // 3 to 7 and a model constant for 8 and 9. A bounded clock is zero for 0 to 7 instead.
        // Three values are pushed even when the model uses two clocks, so that z has a value for
        // the formulas.
        const int kind = pick(random, 0, 9);
        if (k == top || (!bounded[static_cast<size_t>(k)] && kind < 3))
            start.clocks.push_back(kTop - pick(random, 0, 3));
        else if (kind < 8)
            start.clocks.push_back(0);
        else
            start.clocks.push_back(modelConstant(random));
    }
    return start;
}

std::vector<Check> randomChecks(const Network& network, std::mt19937& random) {
    std::vector<Check> checks;
    auto add = [&](bool always, Formula formula) { checks.push_back(Check{always, std::move(formula)}); };
    // This plain location atom has to stay first: addInvariantOnTheGoal takes the front check as
    // its goal and does nothing if that is not a location atom.
    add(false, randomLocationAtom(network, random));
    add(false, atom(Formula::Deadlock));
    // The counterpart of the check before it: no deadlock on any run holds exactly when a deadlock
    // cannot be reached, so the two answers must differ.
    add(true, negation(atom(Formula::Deadlock)));
    add(false, both(atom(Formula::Deadlock), randomClockAtom(random)));
    add(false, both(randomLocationAtom(network, random), negation(atom(Formula::Deadlock))));
    // Several clauses, deadlock in one of them now and then.
    Formula first = randomConjunction(network, random);
    if (chance(random, 40)) first = both(atom(Formula::Deadlock), std::move(first));
    add(false, both(std::move(first), randomConjunction(network, random), Formula::Or));
    // An invariant: a location is never entered while a clock atom holds,
    // or with deadlock, no deadlock but where a clock atom holds.
    if (chance(random, 50))
        add(true, negation(both(randomLocationAtom(network, random), randomClockAtom(random))));
    else
        add(true, both(negation(atom(Formula::Deadlock)), randomClockAtom(random), Formula::Or));
    // Both atoms may name the same process. With different locations the conjunction cannot hold
    // then, as a process is in one location at a time. The third operand, when it is True, leaves
    // the meaning as it is.
    add(false, both(both(randomLocationAtom(network, random), randomLocationAtom(network, random)),
                    chance(random, 50) ? atom(Formula::True) : atom(Formula::Deadlock)));
    return checks;
}

// Calling this advances the generator, so whether and when it is called affects later draws.
bool shaped(std::mt19937& random) { return chance(random, 50); }

namespace {

// One of x, y and z that no edge of the network resets, or -1.
int clockNeverReset(const Network& network, std::mt19937& random) {
    // Resets of clocks beyond z are passed over, as the vector has room for three. The answer
    // holds for the network as it stands at the call; an edge added later may still reset the
    // clock.
    std::vector<bool> reset(3, false);
    for (const Process& process : network.processes)
        for (const Edge& edge : process.edges)
            for (const Reset& r : edge.resets)
                if (r.clock < 3) reset[static_cast<size_t>(r.clock)] = true;
    std::vector<int> free;
    for (int k = 0; k < 3; ++k)
        if (!reset[static_cast<size_t>(k)]) free.push_back(k);
    return free.empty() ? -1 : free[static_cast<size_t>(pick(random, 0, static_cast<int>(free.size()) - 1))];
}

// Two waits of `clock` in a row, each for a constant near the largest and
// reset after it, in a process of its own; and a process that leaves its
// initial location only while the same clock is small.
void addChain(Network& network, std::optional<Start>& start, std::mt19937& random) {
    static const int64_t kWaits[] = {kLargestConstant, kLargestConstant, 268435455, 357913941, kLargestConstant - 1};
    const int clock = pick(random, 0, network.clocks - 1);
    Process chain;
    chain.locations.resize(3);
    // Locations 0, 1 and 2 are joined in a line. With two waits of 357913941, a clock starting at
    // 0 and no other edge resetting it, location 2 is reached no earlier than 715827882, yet the
    // clock reads 0 on entry.
    for (int step = 0; step < 2; ++step) {
        Edge edge;
        edge.source = step;
        edge.target = step + 1;
        edge.guard = {ClockBound{clock, Compare::AtLeast, kWaits[pick(random, 0, 4)]}};
        edge.resets = {Reset{clock, 0}};
        chain.edges.push_back(edge);
    }
    Process early;
    early.locations.resize(2);
    Edge leave;
    leave.target = 1;
    leave.guard = {ClockBound{clock, chance(random, 50) ? Compare::AtMost : Compare::Less, pick(random, 1, 9)}};
    early.edges.push_back(leave);
    for (Process* added : {&chain, &early}) {
        // At most four processes result from this step. A network of three gets the chain but not
        // the second process, and the start gains a location only for a process really added, so
        // the two lists stay equally long.
        if (network.processes.size() >= 4) break;
        network.processes.push_back(*added);
        if (start) start->locations.push_back(0);
    }
}

// An edge with an upper bound on a clock into an urgent location, which an
// edge leaves.
void addUrgentAfterACut(Network& network, std::mt19937& random) {
    Process& process = network.processes[static_cast<size_t>(pick(random, 0, static_cast<int>(network.processes.size()) - 1))];
    // The new location takes the next index at the end, so existing edges, starts and checks still
    // point where they did. It also serves as the exclusive limit for the picks below, which keeps
    // both new edges from being self-loops.
    const int urgent = static_cast<int>(process.locations.size());
    process.locations.push_back(Location{{}, false, true});
    Edge into;
    into.source = pick(random, 0, urgent - 1);
    into.target = urgent;
    into.guard = {ClockBound{pick(random, 0, network.clocks - 1), Compare::AtMost, modelConstant(random)}};
    if (chance(random, 40)) into.resets.push_back(Reset{pick(random, 0, network.clocks - 1), 0});
    process.edges.push_back(into);
    // No guard is set on the way out. Time cannot pass in an urgent location, so the edge leaves
    // with the clock values that the bounded edge brought in.
    Edge out;
    out.source = urgent;
    out.target = pick(random, 0, urgent - 1);
    process.edges.push_back(out);
}

// An invariant on the location that check 0 reaches, where it has none.
void addInvariantOnTheGoal(Network& network, const std::vector<Check>& checks, std::mt19937& random) {
    // The list of checks must not be empty here. A location that already has an invariant keeps it
    // unchanged.
    const Formula& goal = checks.front().formula;
    if (goal.kind != Formula::InLocation) return;
    Location& location = network.processes[static_cast<size_t>(goal.process)].locations[static_cast<size_t>(goal.location)];
    if (location.invariant.empty())
        location.invariant.push_back(
            ClockBound{pick(random, 0, network.clocks - 1), Compare::AtMost, modelConstant(random)});
}

void addChecksOnAClockNeverReset(const Network& network, std::vector<Check>& checks, std::mt19937& random) {
    // Taken from the network after the chain and the urgent location are in, so their resets count
    // too. A clock that is never reset reads its start value plus the time passed: from 0, a bound
    // of at least 357913941 asks for a state that late in the run.
    int clock = clockNeverReset(network, random);
    if (clock < 0) clock = pick(random, 0, 2);
    // Each call draws a new comparison and constant, but on the same clock, so the three checks
    // below differ in their bounds.
    const auto late = [&] {
        static const int64_t kConstants[] = {5, 178956971, 357913941, kLargestConstant};
        Formula formula = atom(Formula::Clock);
        formula.clock = ClockBound{clock, chance(random, 70) ? Compare::AtLeast : Compare::Greater,
                                   chance(random, 50) ? kConstants[pick(random, 0, 3)] : modelConstant(random)};
        return formula;
    };
    checks.push_back(Check{false, both(atom(Formula::Deadlock), late())});
    Formula inLocation = randomLocationAtom(network, random);
    if (chance(random, 50)) inLocation = both(std::move(inLocation), randomLocationAtom(network, random));
    checks.push_back(Check{false, both(std::move(inLocation), late())});
    // Only the first clause carries the clock bound; the second can be met at any time.
    checks.push_back(Check{false, both(both(randomLocationAtom(network, random), late()), randomLocationAtom(network, random),
                                       Formula::Or)});
}

// 10 to 14 further clocks and a process W that resets them, all in one
// step or half in each of two.
void addClocksAcrossTheCeiling(Network& network, std::optional<Start>& start, std::vector<Check>& checks,
                               std::mt19937& random) {
    const int first = network.clockCount();
    // The count must grow between the two reads around it: the new clocks are those from first up
    // to, but not including, last.
    network.furtherClocks += pick(random, 10, 14);
    const int last = network.clockCount();
    Process resetter;
    const bool twoSteps = chance(random, 50);
    resetter.locations.resize(twoSteps ? 3 : 2);
    // With first 3 and last 16, two steps split at 3 + 13 / 2 = 9: the first edge resets clocks 3
    // to 8 and the second 9 to 15. With one step half equals last, so the single edge resets them
    // all.
    const int half = twoSteps ? first + (last - first) / 2 : last;
    for (int step = 0; step < (twoSteps ? 2 : 1); ++step) {
        Edge edge;
        edge.source = step;
        edge.target = step + 1;
        if (chance(random, 30))
            edge.guard = {ClockBound{pick(random, 0, network.clocks - 1), Compare::AtLeast, modelConstant(random)}};
        for (int clock = step == 0 ? first : half; clock < (step == 0 ? half : last); ++clock)
            edge.resets.push_back(Reset{clock, 0});
        resetter.edges.push_back(edge);
    }
    // Read before the process is added, so that it is the index of the new process for the formula
    // below.
    const int process = static_cast<int>(network.processes.size());
    network.processes.push_back(resetter);
    if (start) {
        start->locations.push_back(0);
        // The values are appended in clock order. This relies on the start already holding one
        // value for each earlier clock; otherwise wire() and text() would give them to the wrong
        // clocks.
        for (int clock = first; clock < last; ++clock) {
            const int kind = pick(random, 0, 9);
            start->clocks.push_back(kind < 4 ? kTop - pick(random, 0, 3) : kind < 7 ? 0 : modelConstant(random));
        }
    }
    int clock = clockNeverReset(network, random);
    if (clock < 0) clock = pick(random, 0, 2);
    static const int64_t kConstants[] = {5, 178956971, 357913941, kLargestConstant};
    Formula late = atom(Formula::Clock);
    late.clock =
        ClockBound{clock, chance(random, 70) ? Compare::AtLeast : Compare::Greater, kConstants[pick(random, 0, 3)]};
    Formula done = atom(Formula::InLocation);
    done.process = process;
    // The last location is reached only after each further clock has been reset, in one step or
    // two.
    done.location = static_cast<int>(resetter.locations.size()) - 1;
    checks.push_back(Check{false, both(done, late)});
    checks.push_back(Check{false, both(atom(Formula::Deadlock), late)});
    // All three checks share one late bound, unlike those of addChecksOnAClockNeverReset. This one
    // denies the case where both conditions of the checks before it hold together.
    checks.push_back(Check{true, negation(both(both(done, late), atom(Formula::Deadlock)))});
}

// A process T: L0 (clock <= the largest constant) -> L1 resetting the
// clock, L1 -> L2 on clock < the largest constant resetting it again; the
// second reset may come as late as the top, so that `T.L2 && clock < c`
// for a small c bounds the time past it.
void addTimeCutPastTheTop(Network& network, std::optional<Start>& start, std::vector<Check>& checks,
                          std::mt19937& random) {
    const int clock = pick(random, 0, network.clocks - 1);
    Process process;
    process.locations.resize(3);
    // The invariant limits the stay in location 0. Location 1 has none, so a run may wait there,
    // but once the clock reaches the largest constant the strict guard is closed until something
    // resets the clock.
    process.locations[0].invariant.push_back(ClockBound{clock, Compare::AtMost, kLargestConstant});
    Edge first;
    first.target = 1;
    first.resets = {Reset{clock, 0}};
    Edge second;
    second.source = 1;
    second.target = 2;
    second.guard = {ClockBound{clock, Compare::Less, kLargestConstant}};
    second.resets = {Reset{clock, 0}};
    process.edges = {first, second};
    const int index = static_cast<int>(network.processes.size());
    network.processes.push_back(process);
    if (start) start->locations.push_back(0);
    Formula at = atom(Formula::InLocation);
    at.process = index;
    at.location = 2;
    Formula small = atom(Formula::Clock);
    small.clock = ClockBound{clock, chance(random, 50) ? Compare::Less : Compare::AtMost, pick(random, 1, 9)};
    // The same condition is asked as reachable and as never holding, so exactly one of the two
    // checks can be satisfied.
    checks.push_back(Check{false, both(at, small)});
    checks.push_back(Check{true, negation(both(at, small))});
}

}  // namespace

bool widelyShaped(std::mt19937& random) { return chance(random, 50); }

void addWideShapes(Network& network, std::optional<Start>& start, std::vector<Check>& checks, std::mt19937& random) {
    // Bit 1 selects the further clocks and bit 2 the time cut; 3 selects both, and leaving out 0
    // means that at least one is added.
    const int which = pick(random, 1, 3);
    if ((which & 1) != 0) addClocksAcrossTheCeiling(network, start, checks, random);
    if ((which & 2) != 0) addTimeCutPastTheTop(network, start, checks, random);
}

void addShapes(Network& network, std::optional<Start>& start, std::vector<Check>& checks, std::mt19937& random) {
    // Each bit selects one extension, and 0 is left out so that something is added. The value 1
    // alone also brings the extra checks, as the chain adds none itself. They come last so that
    // their location atoms can name the new processes and the new urgent location.
    const int which = pick(random, 1, 15);
    if ((which & 1) != 0) addChain(network, start, random);
    if ((which & 2) != 0) addUrgentAfterACut(network, random);
    if ((which & 4) != 0) addInvariantOnTheGoal(network, checks, random);
    if ((which & 8) != 0 || which == 1) addChecksOnAClockNeverReset(network, checks, random);
}

}  // namespace toprange
