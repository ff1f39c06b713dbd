#pragma once

// Inside the diagram package: the one process-wide universe of nodes and the
// functions the package's files share. Only the package and its tests
// include this.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "zones/CddNode.h"

namespace zones::cdd {

inline constexpr int32_t kDifferenceLevel = 0;
inline constexpr int32_t kBooleanLevel = 1;

struct LevelInfo {
    int32_t type;  // kDifferenceLevel or kBooleanLevel
    int32_t i;     // the clocks of a difference level, i > j
    int32_t j;
};

// One entry of the direct-mapped apply cache; valid when both operands and
// the operation match (an empty entry has null operands).
struct ApplyCacheEntry {
    ddref_t result;
    ddref_t smaller;
    ddref_t larger;
    uint32_t op;
};

struct Package {
    bool running = false;

    // [0] holds the boolean nodes, [k] the difference nodes of k intervals;
    // null until a node of that kind is first made.
    std::vector<NodeManager*> managers;

    std::vector<LevelInfo> levels;
    std::vector<int32_t> pairLevels;  // pair index i(i-1)/2 + j -> level
    int clocks = 0;

    std::vector<ApplyCacheEntry> applyCache;

    // The work stack: pending references of release and revival walks and
    // the interval lists of nodes under construction. It grows, so callers
    // keep indices into it, never pointers across anything that may push.
    std::vector<CddInterval> scratch;

    // Words of the key being hashed.
    std::vector<uint32_t> hashBuffer;

    int pagesAllocated = 0;
    int collections = 0;
    clock_t collectTicks = 0;
    int rehashes = 0;
    clock_t rehashTicks = 0;
    CollectHook collectHook = nullptr;
    RehashHook rehashHook = nullptr;

    // Test hooks: where the diagnostics go (null: standard error), the tick
    // source (null: clock), forced collection before every node
    // allocation, and the widest node accepted (0: what a page holds).
    std::FILE* diagnostics = nullptr;
    clock_t (*tickSource)() = nullptr;
    bool collectOnAllocate = false;
    uint32_t widthLimit = 0;

    // The steps the walks may still take (ddSetStepBudget); negative: no
    // limit.
    int64_t stepsLeft = -1;
};

extern Package thePackage;

// --- Package services (CddPackage.cpp) ---

clock_t readTicks();
std::FILE* diagnosticsStream();
uint32_t widthLimit();

// Spends one step of the walks' budget: false, spending nothing, when it is
// spent.
inline bool spendStep() {
    int64_t& left = thePackage.stepsLeft;
    if (left < 0) return true;
    if (left == 0) return false;
    --left;
    return true;
}

// --- Work stack ---

inline std::size_t scratchTop() { return thePackage.scratch.size(); }
inline void scratchPush(ddref_t ref, raw_t upper) { thePackage.scratch.push_back(CddInterval{ref, upper}); }
inline CddInterval& scratchAt(std::size_t index) { return thePackage.scratch[index]; }
inline void scratchTruncate(std::size_t top) { thePackage.scratch.resize(top); }

// --- Counting (CddCount.cpp) ---

// ddRef and ddDeref of a node, without their running and null tests.
void refNode(Node* node);
void derefNode(Node* node);

// Marks a count-0 node dead and lets go of its children, walking on through
// every child that dies in turn.
void killNode(Node* node);

// Revives a dead node: clears the mark and counts its children again,
// reviving those that were dead. The node itself keeps count 0.
void reviveNode(Node* node);

// --- Memory (CddMemory.cpp) ---

// The manager of nodes of `width` intervals (0: boolean), made on first
// use; null after reporting kCddNoMemory.
NodeManager* managerFor(uint32_t width);

// A free node of `manager`, collecting or taking a new page as needed; null
// after reporting kCddNoMemory.
Node* allocateNode(NodeManager* manager);

// One collection of `manager`: new nodes become dead, the cache forgets
// every entry that names a count-0 node, and the dead nodes are freed.
void collect(NodeManager* manager);

// Frees every manager with its pages and tables.
void freeManagers();

// --- Unique tables (CddUnique.cpp) ---

// The table of `manager` for `level`, made on first use; null after
// reporting kCddNoMemory.
LevelTable* tableFor(NodeManager* manager, uint32_t level);

// Interval lists under construction: an operation pushes (child, upper)
// pairs on the work stack from `base` on, holding a temporary count on every
// listed child and on `last`, the child of the interval still open.

// Closes the list with (last, infinity) and answers the canonical node of
// it (complemented when the first child is, so that the stored first child
// is positive; the single child when the list has one interval), giving
// back the temporary counts. Null after a reported failure.
ddref_t makeListNode(uint32_t level, std::size_t base, ddref_t last);

// Gives back the temporary counts of a list that is not made.
void dropList(std::size_t base, ddref_t last);

// The boolean node of `low`, held by a temporary count that is given back,
// and `high`; null when `high` is null or after a reported failure.
ddref_t makeBoolNodeOfHeldLow(uint32_t level, ddref_t low, ddref_t high);

// --- Apply cache (CddApply.cpp) ---

// Clears every entry whose result or operand has count 0, so that no entry
// can name a node a collection frees.
void flushApplyCache();

}  // namespace zones::cdd
