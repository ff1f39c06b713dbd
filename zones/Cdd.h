#pragma once

// Clock difference diagrams: shared, reduced decision diagrams whose inner
// nodes test the difference of two clocks against a sorted list of
// intervals. A diagram holds any finite union of zones, so it can hold what
// is left of a zone after other zones were taken away, which a single zone
// cannot.
//
// There is one universe of nodes per process. ddInit starts it, ddDone ends
// it (and may be followed by another ddInit); every diagram and every
// CDDHandle belongs to the universe that was running when it was made and
// must be gone before ddDone.
//
// References. A ddref_t is the address of a node with bit 0 as the
// complement flag: negation is a flip of that bit and never makes a node.
// ddFalse (the empty set) is the plain reference of the one terminal node,
// ddTrue (every valuation) its complement. 0 is the null reference, which
// an operation answers only after it reported error -21 (a node too large
// for a page) or -1 (no memory for a page or table); an operation given a
// null argument answers null without a further report. Callers outside the
// package must treat a null answer as a failure.
//
// Counting. A node lives while references from parent nodes and handles
// count it; counts saturate at 1023, after which the node stays until
// ddDone. Every operation answers an uncounted reference: the caller takes a
// count (normally by building a CDDHandle) before anything else that may
// make nodes, since making a node may collect every node nobody counts. An
// answer may be a node that died when the operation let go of its own
// temporary count; the caller's count revives it.
//
// Levels. Every node sits at a level, and a node's children sit at larger
// level numbers than the node. ddAddClocks(n) appends, for each new clock i
// and each j < i in order, the level that tests x_i - x_j; the system adds
// all clocks, the reference clock 0 included, in one call, so the pair
// (i, j) is at level i(i-1)/2 + j. Boolean levels (ddAddBooleans) are
// supported by every operation, though the system makes none.
//
// Failures are reported on the diagnostics stream (standard error) as
// "CDD Error: %d\n" with a negative code, which the failing function
// answers; nothing here throws except std::bad_alloc when the package's
// small work stacks cannot grow.

#include <cstdint>
#include <ctime>
#include <utility>

#include "zones/Bound.h"

namespace zones {

using ddref_t = std::uintptr_t;

// The two terminal references.
extern const ddref_t ddFalse;
extern const ddref_t ddTrue;

inline constexpr ddref_t ddNull = 0;

// The complement of a diagram: the valuations it does not hold.
constexpr ddref_t ddNegate(ddref_t diagram) { return diagram ^ 1; }

// One interval of a difference node at the level of clocks (i, j): the
// values d = x_i - x_j below `upper` in the sense of the raw bound (d < c
// for 2c, d <= c for 2c + 1) and not below the previous interval's upper
// bound lead to `child`.
struct CddInterval {
    ddref_t child;
    raw_t upper;
};

// Error codes, answered by the failing function and written as
// "CDD Error: %d\n".
inline constexpr int kCddNoMemory = -1;
inline constexpr int kCddDerefUncounted = -4;
inline constexpr int kCddAlreadyInitialised = -5;
inline constexpr int kCddNodeTooWide = -21;

// --- Start, levels, statistics ------------------------------------------------

// The record handed to the collection hook after every collection of one
// node manager.
struct CollectStats {
    int nodes;      // nodes of the collected manager
    int free;       // its free nodes after the collection
    clock_t time;   // ticks of this collection
    clock_t total;  // ticks of every collection so far
    int number;     // 1 for the first collection of the package
};

// The record handed to the rehash hook after a unique table doubled.
struct RehashStats {
    int level;
    int buckets;  // the new bucket count
    int keys;     // nodes in the table
    int max;      // the new capacity
    int number;   // 1 for the first rehash of the package
    clock_t time;
    clock_t total;
};

using CollectHook = void (*)(const CollectStats*);
using RehashHook = void (*)(const RehashStats*);

// Starts the package. `intervals` sizes the array of node managers at
// first (it grows on demand: nodes of any interval count up to what fits in
// a page can be made), `cacheEntries` is the size of the apply cache and
// `scratchEntries` the first size of the work stack (it grows on demand).
// Installs ddPrintCollectStats and ddPrintRehashStats as the hooks.
// Answers 0; kCddAlreadyInitialised when running (which stays untouched);
// kCddNoMemory when memory runs out (the package stays stopped).
int ddInit(int intervals, int cacheEntries, int scratchEntries);

// Frees every node, table and cache; nothing when not running.
void ddDone();

// True between ddInit and ddDone.
bool ddIsInitialised();

// Returns the package to its state at process start: stopped (ddDone), its
// counts of collections, rehashes and pages back at 0, and its hooks and
// test settings back at their defaults. Every diagram must be gone.
void resetProcessState();

// Appends the difference levels of n new clocks (see Levels above).
void ddAddClocks(int n);

// Appends n boolean levels.
void ddAddBooleans(int n);

// The number of clocks added so far, the reference clock included.
int ddClockCount();

// The level testing x_i - x_j, i > j, both below ddClockCount().
int ddDifferenceLevel(int i, int j);

void ddSetCollectHook(CollectHook hook);  // null: no call
void ddSetRehashHook(RehashHook hook);    // null: no call

// Writes "CDD Error: %d\n" and answers `code`.
int ddReportError(int code);

// "Garbage collection #%d: %d nodes / %d free / %.1fs / %.1fs total\n".
void ddPrintCollectStats(const CollectStats* stats);

// "Rehash #%d: level %d / %d buckets / %d keys / %d max / %.1fs / %.1fs total\n".
void ddPrintRehashStats(const RehashStats* stats);

// --- Counting and nodes -------------------------------------------------------

// Adds one to the node's count (nothing once saturated), reviving a node
// that had died. Nothing for the null reference or while stopped.
void ddRef(ddref_t diagram);

// Takes one from the node's count; at 0 the node dies and lets go of its
// children. Answers 0, or kCddDerefUncounted (changing nothing) when the
// count was already 0. Nothing for the null reference or while stopped.
int ddDeref(ddref_t diagram);

// The canonical node testing boolean level `level`: `low` when both
// children are equal; a complemented low child is stored flipped (with the
// high child) and the answer complemented.
ddref_t ddMakeBoolNode(int level, ddref_t low, ddref_t high);

// The canonical node of `count` intervals at difference level `level`: the
// child of the single interval when count is 1. The caller passes a first
// child without complement, strictly rising upper bounds that end in
// kInfinity, and no two adjacent equal children. Answers null after
// reporting kCddNodeTooWide when the node would not fit in a page.
ddref_t ddMakeDiffNode(int level, const CddInterval* intervals, int count);

// --- Operations ---------------------------------------------------------------

// The diagram of a and b (op 0) or of a exclusive-or b (op 1).
ddref_t ddApply(ddref_t a, ddref_t b, int op);

// A diagram of the same valuations in which every interval can be reached
// along its path; an empty set comes out as ddFalse.
ddref_t ddReduce(ddref_t diagram);

// The diagram of the zone of a closed, non-empty matrix of dimension dim:
// one path through the levels of the zone's minimal constraints. Null when
// dim exceeds ddClockCount().
ddref_t ddFromZone(const raw_t* dbm, int dim);

// Fills `dbm` (dimension dim, at most ddClockCount()) with one closed zone
// that lies inside `diagram` and answers the diagram without that zone.
// `diagram` must be reduced and hold only valuations with non-negative
// clocks (as every conjunction of zone diagrams does); repeating extraction
// and reduction until ddFalse cuts a diagram into disjoint zones. A walk
// that meets an inconsistent path (an unreduced argument) marks `dbm` empty
// (entry (0,0) is kEmptyMark) and answers `diagram` unchanged.
ddref_t ddExtractZone(ddref_t diagram, raw_t* dbm, int dim);

// --- Work budget --------------------------------------------------------------

// Bounds the work of the walks (ddApply, ddReduce, and ddExtractZone through
// them): each pair of children apply visits, and each node reduce opens,
// spends one step. Once the budget is spent, every walk answers null without a
// report (the caller set the budget, so it knows why) until a new budget is
// set. A negative budget, the one ddInit sets, is no limit.
void ddSetStepBudget(int64_t steps);

// The steps left; negative when there is no limit.
int64_t ddStepBudget();

// --- Handles ------------------------------------------------------------------

// One counted reference. The null handle counts nothing; a handle released
// while the package is stopped touches nothing.
class CDDHandle {
public:
    CDDHandle() = default;
    explicit CDDHandle(ddref_t diagram) : ref_(diagram) { ddRef(ref_); }
    CDDHandle(const CDDHandle& other) : ref_(other.ref_) { ddRef(ref_); }
    CDDHandle(CDDHandle&& other) noexcept : ref_(std::exchange(other.ref_, ddNull)) {}
    ~CDDHandle() { ddDeref(ref_); }

    // Counts the new node before it lets go of the old one, so assigning a
    // child that only the old node keeps alive is safe.
    CDDHandle& operator=(const CDDHandle& other) {
        reset(other.ref_);
        return *this;
    }
    CDDHandle& operator=(CDDHandle&& other) noexcept {
        if (this != &other) {
            ddref_t old = std::exchange(ref_, std::exchange(other.ref_, ddNull));
            ddDeref(old);
        }
        return *this;
    }

    // Holds `diagram` instead of the present reference.
    void reset(ddref_t diagram) {
        if (diagram == ref_) return;
        ddRef(diagram);
        ddref_t old = std::exchange(ref_, diagram);
        ddDeref(old);
    }

    ddref_t get() const { return ref_; }
    operator ddref_t() const { return ref_; }

private:
    ddref_t ref_ = ddNull;
};

}  // namespace zones
