#pragma once

// Small random networks of timed automata and random state formulas over
// them, as plain records: the test writes them as a model document and a
// property text for the checker, and reads them directly in its own
// reference (RegionReference.h), so that the two meet only in what the
// documents say.
//
// Networks have one or two clocks (x, y), one bounded integer n in [0, 2],
// up to three processes of two to four locations (committed, urgent or
// neither, with invariants of upper bounds on clocks and tests of n, alone
// or together) and, in watched networks, a fourth
// that never moves, edges with clock and integer
// guards, binary, broadcast and urgent channels, clock resets to constants
// and integer updates. Every constant is at most kLargestConstant (a bound
// that adds n to its constant included), and no constraint compares two
// clocks (a test may add such atoms itself, see ClockAtom::minus).
// Networks of a fast loop beside a slow timer (randomFastLoopNetwork) compare
// x with constants up to a bound of their own.

#include <array>
#include <random>
#include <string>
#include <vector>

namespace liveref {

inline constexpr int kLargestConstant = 6;
// n ranges over 0 .. kIntegerTop.
inline constexpr int kIntegerTop = 2;

// A number in [lowest, highest], and whether a draw comes out below
// `percent` of 100, as the networks below are drawn.
int pick(std::mt19937& random, int lowest, int highest);
bool chance(std::mt19937& random, int percent);

enum class Compare { Less, AtMost, Equal, AtLeast, Greater, Different };

// Clock `clock` (0 x, 1 y) compared with a constant, or with n plus the
// constant (at most kLargestConstant - kIntegerTop then); or, with `minus`
// another clock, the difference of the two compared with the constant
// (which the random networks below never draw, and the region graph does
// not read).
struct ClockAtom {
    int clock = 0;
    Compare compare = Compare::Less;
    int constant = 0;
    bool plusInteger = false;
    int minus = -1;
};

// n compared with a constant.
struct IntegerAtom {
    Compare compare = Compare::Equal;
    int constant = 0;
};

// Whether `value compare constant` holds.
bool compares(int value, Compare compare, int constant);

enum class ChannelKind { Binary, Broadcast, UrgentBinary };

struct Channel {
    ChannelKind kind;
    std::string name;
};

// One assignment of an update, done in the order written: a clock set to
// a constant, n set to a constant, or n stepped round its range.
struct Assignment {
    enum Kind { ResetClock, SetInteger, StepInteger } kind = ResetClock;
    int clock = 0;
    int value = 0;
};

struct Edge {
    int source = 0;
    int target = 0;
    std::vector<ClockAtom> clockGuard;
    std::vector<IntegerAtom> integerGuard;
    int channel = -1;  // index into Network::channels, -1 for none
    bool sends = false;
    std::vector<Assignment> update;
};

struct Location {
    std::vector<ClockAtom> invariant;  // upper bounds only
    bool committed = false;
    bool urgent = false;
    // Tests of n, written after the clock bounds. They hold in the initial
    // location for n's initial value; elsewhere an update of n may break
    // them, which bars the edge that makes it.
    std::vector<IntegerAtom> integerInvariant = {};
};

// Process i is named Pi, its locations L0, L1, ...; L0 is the initial one.
struct Process {
    std::vector<Location> locations;
    std::vector<Edge> edges;
};

struct Network {
    int clocks = 1;
    // The largest constant each clock (x, y) is compared with.
    std::array<int, 2> largestConstants = {kLargestConstant, kLargestConstant};
    // n's initial value.
    int integerStart = 0;
    std::vector<Channel> channels;
    std::vector<Process> processes;

    // The model document.
    std::string document() const;
    // The largest constant of any clock.
    int largestConstant() const;
};

// A state formula; And and Or have two operands, Not one.
struct Formula {
    enum Kind { True, InLocation, Integer, Clock, Not, And, Or } kind = True;
    int process = 0;
    int location = 0;
    IntegerAtom integer;
    ClockAtom clock;
    std::vector<Formula> operands;

    // The property-language text.
    std::string text() const;
};

Network randomNetwork(std::mt19937& random);
// A random network and one more process that never moves: one location
// without edges, under an upper bound on a clock or a bound on a clock by
// n (x <= n, x < n + 1); one edge of the others out of their initial
// location loses its clock guard and sets that clock to a constant, or
// lowers n (which starts above 0) without setting a clock. Such a step tests
// no clock, yet it is taken from some valuations only, or from none: the
// still process's bound decides, which no location the step enters or
// leaves shows.
Network randomWatchedNetwork(std::mt19937& random);
// A random network whose plain search's zones hold deadlocked valuations
// beyond the runs: no guard bounds x from below (the others' lower bounds
// and equalities on x become upper bounds), so a search that widens zones
// by the lower and upper constants of each clock apart keeps no upper bound
// on x; and one more process that, once, while x <= c, steps into a
// committed location, whose one edge out needs x <= c too, and on to a
// location without edges. Every run is in the committed location with
// x <= c; the widened zones hold it with every larger x as well, deadlocked
// where no other process is committed and the invariants allow such an x
// (RegionGraph::deadlockedWithClockRaised).
Network randomNetworkWithWidenedDeadlock(std::mt19937& random);
// A fast loop beside a slow timer, with x's constants up to `largest`
// (at least 10): a sampler on y whose loop of one or two locations goes
// round every 1 to 5 time units (a period no more than 5, an invariant on y
// in each location, y reset on the way round), and a timer on x that waits
// for a constant between largest / 2 and largest, steps and comes back,
// resetting x on one way or both. The two may hand over a channel or n, and
// a small third process of the random networks may join. Round the sampler's
// loop the zones of the timer's wait grow a period at a time: about
// largest / period of them lie between the start and the timer's step.
Network randomFastLoopNetwork(std::mt19937& random, int largest);
// A formula of a few atoms over the network's locations, n and clocks.
Formula randomFormula(const Network& network, std::mt19937& random);
// The formula followed by other writings of the same states: its negation
// pushed inwards and negated again, and its clock atoms split at a constant
// (up to the clock's largest in the network) into overlapping or adjacent
// pieces (which makes a convex formula one of several clauses).
std::vector<Formula> writings(const Network& network, const Formula& formula, std::mt19937& random);

}  // namespace liveref
