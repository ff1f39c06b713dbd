#pragma once

// Hooks for the tests of the diagram package: where its diagnostics go, its
// tick source, forced collections, a lower node-width limit, and a census of
// its node managers. Nothing in the system calls them.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "zones/Cdd.h"

namespace zones::cddtest {

// The stream of error and statistics lines; null restores standard error.
void setDiagnostics(std::FILE* stream);

// The source of processor ticks; null restores clock.
void setTickSource(clock_t (*source)());

// With `on`, every node allocation first collects every manager.
void setCollectOnAllocate(bool on);

// The widest difference node accepted; 0 restores what a page holds.
void setWidthLimit(uint32_t limit);

// Collects every manager until a round frees nothing.
void collectAll();

struct ManagerCensus {
    uint32_t width;  // 0 for the boolean nodes
    uint32_t perPage;
    int pages;
    int total;
    int free;
    int dead;
    int live;
    int tableNodes;   // nodes linked in the unique tables
    int markedDead;   // linked nodes with the dead flag
    int freeListed;   // nodes on the free list
    int unsaturated;  // linked nodes with a count below 1023
    int64_t countSum; // counts of the unsaturated linked nodes
};

// One entry per manager made so far.
std::vector<ManagerCensus> census();

// A node as seen through a reference.
struct NodeView {
    bool terminal;
    bool boolean;
    int level;
    uint32_t count;
    bool dead;
    // The children with the reference's complement applied: the intervals
    // of a difference node, or low and high (upper 0) of a boolean node.
    std::vector<CddInterval> children;
};

NodeView view(ddref_t diagram);

// Entries the work stack can hold before it grows again.
std::size_t scratchCapacity();

}  // namespace zones::cddtest
