/*
 * Stores test settings straight into the shared package record and reads its managers, unique
 * tables and nodes back. A setting takes effect when the package next reads its field. The
 * collection loop and the census both walk the manager slots and skip the empty ones. Census
 * entries and node views are copies, so a later collection leaves them as they were.
 */
#include "zones/CddTesting.h"

#include "zones/CddPackage.h"

namespace zones::cddtest {

using namespace cdd;

void setDiagnostics(std::FILE* stream) { thePackage.diagnostics = stream; }

void setTickSource(clock_t (*source)()) { thePackage.tickSource = source; }

void setCollectOnAllocate(bool on) { thePackage.collectOnAllocate = on; }

void setWidthLimit(uint32_t limit) { thePackage.widthLimit = limit; }

void collectAll() {
    bool freedAny = true;
    while (freedAny) {
        freedAny = false;
        for (NodeManager* manager : thePackage.managers) {
            if (manager == nullptr) continue;
            // The free count before and after tells whether this collection gained anything. The
            // collection stands outside the condition, so a round reaches the remaining managers
            // even once the flag is set.
            int free = manager->free;
            collect(manager);
            freedAny = freedAny || manager->free != free;
        }
    }
}

std::vector<ManagerCensus> census() {
    std::vector<ManagerCensus> result;
    for (NodeManager* manager : thePackage.managers) {
        if (manager == nullptr) continue;
        ManagerCensus entry{manager->width, manager->perPage, manager->pages, manager->total, manager->free,
                            manager->dead,  manager->live,    0,              0,              0,
                            0,              0};
        // Counted link by link, independently of manager->free, so the two can be compared.
        for (Node* node = manager->freeList; node != nullptr; node = node->next) ++entry.freeListed;
        for (std::size_t level = 0; level < manager->tableSlots; ++level) {
            const LevelTable* table = manager->tables[level];
            if (table == nullptr) continue;
            for (uint32_t b = 0; b < table->buckets; ++b) {
                for (const Node* node = table->bucket[b]; node != nullptr; node = node->next) {
                    ++entry.tableNodes;
                    if (isDead(node)) ++entry.markedDead;
                    // A saturated count no longer tells how many references exist, so it stays out
                    // of the sum.
                    if (countOf(node) != kSaturatedCount) {
                        ++entry.unsaturated;
                        entry.countSum += countOf(node);
                    }
                }
            }
        }
        result.push_back(entry);
    }
    return result;
}

NodeView view(ddref_t diagram) {
    const Node* node = nodeOf(diagram);
    NodeView result{levelOf(node) == kTerminalLevel, false, static_cast<int>(levelOf(node)), countOf(node),
                    isDead(node), {}};
    // The terminal leaves with an empty child list, before its level is used as an index.
    if (result.terminal) return result;
    // A complemented reference to a node (a, b) shows the complements of a and b.
    ddref_t flip = complementBit(diagram);
    result.boolean = thePackage.levels[levelOf(node)].type == kBooleanLevel;
    if (result.boolean) {
        result.children = {{boolChildren(node)[0] ^ flip, 0}, {boolChildren(node)[1] ^ flip, 0}};
        return result;
    }
    for (uint32_t m = 0; m < node->width; ++m)
        result.children.push_back({intervalsOf(node)[m].child ^ flip, intervalsOf(node)[m].upper});
    return result;
}

std::size_t scratchCapacity() { return thePackage.scratch.capacity(); }

}  // namespace zones::cddtest
