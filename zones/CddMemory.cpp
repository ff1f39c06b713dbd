// Node memory: 64 KB pages per node size, free lists threaded through the
// nodes, and lazy collection, one manager at a time.

#include <cstdlib>
#include <new>

#include "zones/CddPackage.h"

namespace zones::cdd {
namespace {

// The page layer: blocks of kPageBytes aligned on kPageBytes, so that the
// page header of any node is found by masking its address.
void* allocatePage() { return std::aligned_alloc(kPageBytes, kPageBytes); }
void freePage(void* page) { std::free(page); }

bool addPage(NodeManager* manager) {
    void* memory = allocatePage();
    if (memory == nullptr) return false;
    manager->pageList = new (memory) PageHeader{manager->pageList, manager};
    char* first = static_cast<char*>(memory) + sizeof(PageHeader);
    // Threaded in address order: the first node of the page is taken first.
    Node* head = manager->freeList;
    for (uint32_t n = manager->perPage; n-- > 0;)
        head = new (first + n * manager->nodeBytes) Node{head, 0, 0};
    manager->freeList = head;
    manager->free += static_cast<int>(manager->perPage);
    manager->total += static_cast<int>(manager->perPage);
    ++manager->pages;
    ++thePackage.pagesAllocated;
    return true;
}

void collectEveryManager() {
    for (NodeManager* manager : thePackage.managers)
        if (manager != nullptr) collect(manager);
}

template <typename Visit>
void forEachTable(NodeManager* manager, Visit visit) {
    for (std::size_t level = 0; level < manager->tableSlots; ++level)
        if (manager->tables[level] != nullptr) visit(manager->tables[level]);
}

// Nodes made and never counted still hold counts on their children; they
// die here like any other node, so that freeing them loses no count.
void killNewNodes(NodeManager* manager) {
    forEachTable(manager, [](LevelTable* table) {
        if (table->nodes == table->dead) return;
        for (uint32_t b = 0; b < table->buckets; ++b)
            for (Node* node = table->bucket[b]; node != nullptr; node = node->next)
                if (countOf(node) == 0 && !isDead(node)) killNode(node);
    });
}

void freeDeadNodes(NodeManager* manager) {
    forEachTable(manager, [manager](LevelTable* table) {
        if (table->dead == 0) return;
        for (uint32_t b = 0; b < table->buckets; ++b) {
            Node** link = &table->bucket[b];
            while (*link != nullptr) {
                Node* node = *link;
                if (countOf(node) != 0) {
                    link = &node->next;
                    continue;
                }
                *link = node->next;
                node->word = 0;
                node->next = manager->freeList;
                manager->freeList = node;
            }
        }
        table->nodes -= table->dead;
        table->dead = 0;
    });
    manager->free += manager->dead;
    manager->dead = 0;
}

}  // namespace

NodeManager* managerFor(uint32_t width) {
    std::vector<NodeManager*>& managers = thePackage.managers;
    if (width >= managers.size()) managers.resize(width + 1, nullptr);
    if (managers[width] == nullptr) {
        auto* manager = new (std::nothrow) NodeManager{};
        if (manager == nullptr) {
            ddReportError(kCddNoMemory);
            return nullptr;
        }
        manager->width = width;
        manager->nodeBytes = width == 0 ? boolNodeBytes() : diffNodeBytes(width);
        manager->perPage = static_cast<uint32_t>(nodesPerPage(manager->nodeBytes));
        managers[width] = manager;
    }
    return managers[width];
}

Node* allocateNode(NodeManager* manager) {
    if (thePackage.collectOnAllocate) collectEveryManager();
    if (manager->freeList == nullptr &&
        int64_t{manager->dead} * 100 > int64_t{manager->total} * 20)
        collect(manager);
    if (manager->freeList == nullptr && !addPage(manager)) {
        ddReportError(kCddNoMemory);
        return nullptr;
    }
    Node* node = manager->freeList;
    manager->freeList = node->next;
    --manager->free;
    return node;
}

void collect(NodeManager* manager) {
    clock_t start = readTicks();
    killNewNodes(manager);
    // Before anything is freed: an entry naming a count-0 node could
    // otherwise outlive the node.
    flushApplyCache();
    freeDeadNodes(manager);
    clock_t elapsed = readTicks() - start;
    ++manager->collections;
    manager->collectTicks += elapsed;
    ++thePackage.collections;
    thePackage.collectTicks += elapsed;
    if (thePackage.collectHook != nullptr) {
        CollectStats stats{manager->total, manager->free, elapsed, thePackage.collectTicks,
                           thePackage.collections};
        thePackage.collectHook(&stats);
    }
}

void freeManagers() {
    for (NodeManager*& manager : thePackage.managers) {
        if (manager == nullptr) continue;
        forEachTable(manager, [](LevelTable* table) {
            delete[] table->bucket;
            delete table;
        });
        delete[] manager->tables;
        for (PageHeader* page = manager->pageList; page != nullptr;) {
            PageHeader* next = page->next;
            freePage(page);
            page = next;
        }
        delete manager;
        manager = nullptr;
    }
}

}  // namespace zones::cdd
