#pragma once

// Small random networks of timed automata whose constants lie near the
// largest a model may hold, so that some of their runs pass the top of the
// clock range, with start states near that top and the checks asked of
// them. Plain records: the test writes them as a model document, a wire
// state and property texts for the server, and reads them directly in its
// own reference (TopOfRangeReference.h), so that the two meet only in what
// the documents say.
//
// A network has two or three clocks (x, y, z; the last may be read by the
// formulas alone), one integer n in [0, 2], one to three processes of two
// to four locations (committed, urgent or neither, some with an upper bound
// on a clock as invariant) and edges with clock guards (lower bounds, upper
// bounds, windows of both, equalities), tests and settings of n, a binary
// channel and resets to 0 or to a constant. Every constant of the model
// lies in 2^27 .. 2^29 - 1 (resets to 0 aside), so that each round of a
// loop that waits for a clock takes at least 2^27 and a handful of rounds
// takes a clock that is never reset past the top.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace toprange {

// The largest constant a model may hold, and the top of the clock range.
inline constexpr int64_t kLargestConstant = 536870911;
inline constexpr int64_t kTop = 1073741822;
inline constexpr int64_t kSmallestModelConstant = int64_t{1} << 27;
inline constexpr int kIntegerTop = 2;

enum class Compare { Less, AtMost, Equal, AtLeast, Greater };

// Clock `clock` (0 x, 1 y, 2 z, then the network's further clocks c0, c1,
// ...) compared with a constant.
struct ClockBound {
    int clock = 0;
    Compare compare = Compare::AtMost;
    int64_t constant = 0;
};

struct Reset {
    int clock = 0;
    int64_t value = 0;
};

struct Edge {
    int source = 0;
    int target = 0;
    std::vector<ClockBound> guard;
    int integerGuard = -1;  // n == this, or -1 for no test
    int channel = -1;       // -1 none; the one channel "a" otherwise
    bool sends = false;
    std::vector<Reset> resets;
    int integerSet = -1;  // n = this, or -1 for none
};

struct Location {
    std::vector<ClockBound> invariant;  // upper bounds only
    bool committed = false;
    bool urgent = false;
};

// Process i is named Pi, its locations L0, L1, ...; L0 is the initial one.
struct Process {
    std::vector<Location> locations;
    std::vector<Edge> edges;
};

struct Network {
    // The clocks the draws read and reset: x and y, or x, y and z. Every
    // model declares x, y and z, which a formula may read.
    int clocks = 2;
    // Clocks c0, c1, ... past z, which edges only reset (see addShapes).
    int furtherClocks = 0;
    bool channel = false;
    std::vector<Process> processes;

    // Every clock the model declares: x, y, z and the further ones.
    int clockCount() const { return 3 + furtherClocks; }

    // The model document.
    std::string document() const;
};

// A client's start state: a location per process, n, and a point valuation
// of every clock the model declares.
struct Start {
    std::vector<int> locations;
    int integer = 0;
    std::vector<int64_t> clocks;

    // The startState command's state lines (locations, zone, values), each
    // part closed by ".".
    std::string wire() const;
    std::string text() const;
};

// A state formula. Not is pushed to the atoms by the reference; a formula
// holds `deadlock` at most once.
struct Formula {
    enum Kind { True, InLocation, Integer, Clock, Deadlock, Not, And, Or } kind = True;
    int process = 0;
    int location = 0;
    int integer = 0;  // n == integer
    ClockBound clock;
    std::vector<Formula> operands;

    std::string text() const;
};

// A check: E<> formula or A[] formula.
struct Check {
    bool always = false;
    Formula formula;

    std::string text() const;
};

std::string clockName(int clock);

Network randomNetwork(std::mt19937& random);
// A start near the top of the range for most networks, none (the initial
// state) for the others: each clock is 0, a model-sized constant or within
// 3 of the top, one of them at least near the top.
std::optional<Start> randomStart(const Network& network, std::mt19937& random);
// The checks of a network: reachability of a location, `deadlock` alone,
// with clock atoms and in several clauses, `A[] not deadlock`, `!deadlock`
// and invariants.
std::vector<Check> randomChecks(const Network& network, std::mt19937& random);

// Whether a network is given the shapes below; drawn from a generator of its
// own, so that a network without them is the one the three draws above
// make alone.
bool shaped(std::mt19937& random);
// Adds to a network, its start and its checks one or more shapes that the
// draws above seldom make, where runs meet the top of the range:
// - a chain of two waits of a clock for a constant near the largest, each
//   reset after it (a least time of a sum of two constants, up to exactly
//   1073741822), in a process of its own beside one that may leave its
//   initial location only early;
// - an urgent location entered after a cut by an upper bound, and left;
// - an invariant on the location a check reaches (the last step's wait);
// - checks with clock atoms on a clock that no edge resets (one that runs
//   since the start, past the top): `deadlock` and a location with such an
//   atom, and a clause of it beside one of a location.
void addShapes(Network& network, std::optional<Start>& start, std::vector<Check>& checks, std::mt19937& random);

// Whether a network is given the shapes of addWideShapes; drawn from a
// generator of its own, as shaped is.
bool widelyShaped(std::mt19937& random);
// Adds to a network, its start and its checks shapes where a formula's or a
// deadlock question's cut of a state late in the range holds many clocks
// on both sides of the largest constant, or bounds the time past the top:
// - 10 to 14 further clocks (c0, c1, ...), which a process resets in one
//   step or in two, at any time, so that they lie anywhere below and above
//   the largest constant, started near the top in part, with checks of
//   `deadlock` and of that process's last location beside an atom on a
//   clock that no edge resets;
// - a process that resets a clock after waiting under a bound at the
//   largest constant and again on a step below it, with a check of its
//   last location beside a small upper bound on that clock, which bounds
//   the time past the top.
void addWideShapes(Network& network, std::optional<Start>& start, std::vector<Check>& checks, std::mt19937& random);

}  // namespace toprange
