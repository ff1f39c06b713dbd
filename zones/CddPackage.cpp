// Start and end of the diagram package, its levels, hooks and reports.

#include <algorithm>
#include <new>

#include "zones/CddPackage.h"

namespace zones {
namespace cdd {

// The one universe of nodes, shared by the whole process. ddInit fills it and sets running, levels
// are appended after that, and ddDone empties it. diagnostics, tickSource, collectOnAllocate and
// widthLimit outlast both calls; only resetProcessState puts them back.
Package thePackage;

// The one terminal node: saturated, so it is never counted, released or
// collected, and at a level below every real one.
alignas(16) Node terminalNode{nullptr, kTerminalLevel | (kSaturatedCount << kCountShift), 0};

clock_t readTicks() { return thePackage.tickSource != nullptr ? thePackage.tickSource() : std::clock(); }

std::FILE* diagnosticsStream() { return thePackage.diagnostics != nullptr ? thePackage.diagnostics : stderr; }

// A test limit can only narrow nodes: 0 or a value beyond what one page holds falls back to
// kMaxWidth.
uint32_t widthLimit() {
    uint32_t limit = thePackage.widthLimit;
    return limit == 0 || limit > kMaxWidth ? kMaxWidth : limit;
}

namespace {

template <typename T>
void releaseVector(std::vector<T>& items) {
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<T>().swap(items);
}

void releaseAll() {
    // Must come first: it finds the pages and tables through the managers vector released next.
    freeManagers();
    releaseVector(thePackage.managers);
    releaseVector(thePackage.levels);
    releaseVector(thePackage.pairLevels);
    releaseVector(thePackage.applyCache);
    releaseVector(thePackage.scratch);
    releaseVector(thePackage.hashBuffer);
    thePackage.clocks = 0;
}

}  // namespace
}  // namespace cdd

// Both constants name the one terminal node; its alignment leaves bit 0 free for the complement,
// so negating a diagram is flipping that bit.
const ddref_t ddFalse = reinterpret_cast<ddref_t>(&cdd::terminalNode);
const ddref_t ddTrue = reinterpret_cast<ddref_t>(&cdd::terminalNode) | 1;

int ddInit(int intervals, int cacheEntries, int scratchEntries) {
    cdd::Package& package = cdd::thePackage;
    if (package.running) return ddReportError(kCddAlreadyInitialised);
    try {
        package.managers.assign(static_cast<std::size_t>(std::max(intervals, 1)) + 1, nullptr);
        package.applyCache.assign(static_cast<std::size_t>(std::max(cacheEntries, 1)), cdd::ApplyCacheEntry{});
        package.scratch.reserve(static_cast<std::size_t>(std::max(scratchEntries, 1)));
    } catch (const std::bad_alloc&) {
        // ddDone would do nothing here, since running is still false.
        cdd::releaseAll();
        return ddReportError(kCddNoMemory);
    }
    if (cdd::managerFor(0) == nullptr) {
        cdd::releaseAll();
        // managerFor has already reported the error, so only the code is passed on.
        return kCddNoMemory;
    }
    package.pagesAllocated = 0;
    package.collections = 0;
    package.collectTicks = 0;
    package.rehashes = 0;
    package.rehashTicks = 0;
    package.collectHook = ddPrintCollectStats;
    package.rehashHook = ddPrintRehashStats;
    package.stepsLeft = -1;
    package.running = true;
    return 0;
}

void ddDone() {
    if (!cdd::thePackage.running) return;
    cdd::releaseAll();
    cdd::thePackage.running = false;
}

bool ddIsInitialised() { return cdd::thePackage.running; }

void resetProcessState() {
    // Has to precede the assignment: the managers are raw pointers, and overwriting them would
    // leak their pages.
    ddDone();
    cdd::thePackage = cdd::Package{};
}

void ddAddClocks(int n) {
    cdd::Package& package = cdd::thePackage;
    if (!package.running || n <= 0) return;
    int clocks = package.clocks + n;
    // Pair indices i(i-1)/2 + j run in the order the levels are appended.
    for (int i = package.clocks; i < clocks; ++i) {
        // Clock 0 adds no level of its own. Two clocks, one boolean and a third clock give levels
        // (1,0), boolean, (2,0), (2,1), and pairLevels holds 0, 2, 3.
        for (int j = 0; j < i; ++j) {
            package.pairLevels.push_back(static_cast<int32_t>(package.levels.size()));
            package.levels.push_back(cdd::LevelInfo{cdd::kDifferenceLevel, i, j});
        }
    }
    package.clocks = clocks;
}

void ddAddBooleans(int n) {
    cdd::Package& package = cdd::thePackage;
    if (!package.running) return;
    for (int k = 0; k < n; ++k) package.levels.push_back(cdd::LevelInfo{cdd::kBooleanLevel, -1, -1});
}

int ddClockCount() { return cdd::thePackage.clocks; }

// Needs 0 <= j < i < the clock count, unchecked. In the example of ddAddClocks, (2,1) has index
// 2*1/2 + 1 = 2, which is level 3.
int ddDifferenceLevel(int i, int j) {
    return cdd::thePackage.pairLevels[static_cast<std::size_t>(i * (i - 1) / 2 + j)];
}

// Every negative budget becomes -1, no limit; 0 makes the next spendStep fail. ddInit resets it to
// no limit.
void ddSetStepBudget(int64_t steps) { cdd::thePackage.stepsLeft = steps < 0 ? -1 : steps; }

int64_t ddStepBudget() { return cdd::thePackage.stepsLeft; }

// Null silences the reports. Set it after ddInit, which installs the printing hook again.
void ddSetCollectHook(CollectHook hook) { cdd::thePackage.collectHook = hook; }

void ddSetRehashHook(RehashHook hook) { cdd::thePackage.rehashHook = hook; }

int ddReportError(int code) {
    std::fprintf(cdd::diagnosticsStream(), "CDD Error: %d\n", code);
    return code;
}

namespace {

// Takes a tick as a microsecond, as POSIX clock() does: 2500000 ticks give 2.5.
double seconds(clock_t ticks) { return static_cast<double>(ticks) / 1e6; }

}  // namespace

// Nodes and free describe the one manager collected, while the number and total time run over all
// managers since ddInit.
void ddPrintCollectStats(const CollectStats* stats) {
    std::FILE* out = cdd::diagnosticsStream();
    std::fprintf(out, "Garbage collection #%d: %d nodes / %d free", stats->number, stats->nodes, stats->free);
    std::fprintf(out, " / %.1fs / %.1fs total\n", seconds(stats->time), seconds(stats->total));
}

void ddPrintRehashStats(const RehashStats* stats) {
    std::fprintf(cdd::diagnosticsStream(),
                 "Rehash #%d: level %d / %d buckets / %d keys / %d max / %.1fs / %.1fs total\n", stats->number,
                 stats->level, stats->buckets, stats->keys, stats->max, seconds(stats->time),
                 seconds(stats->total));
}

}  // namespace zones
