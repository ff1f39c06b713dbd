// Reference counts of diagram nodes: release walks, revival and the dead
// counters. Walks keep their pending references on the work stack rather
// than recursing, since a diagram may be tens of thousands of levels deep.

#include "zones/CddPackage.h"

namespace zones {
namespace cdd {
namespace {

LevelTable* tableOf(const Node* node) { return managerOf(node)->tables[levelOf(node)]; }

void pushChildren(const Node* node) {
    if (node->width == 0) {
        scratchPush(boolChildren(node)[0], 0);
        scratchPush(boolChildren(node)[1], 0);
        return;
    }
    const CddInterval* intervals = intervalsOf(node);
    for (uint32_t m = 0; m < node->width; ++m) scratchPush(intervals[m].child, 0);
}

void markDead(Node* node) {
    node->word |= kDeadBit;
    NodeManager* manager = managerOf(node);
    --manager->live;
    ++manager->dead;
    ++tableOf(node)->dead;
}

void clearDead(Node* node) {
    node->word &= ~kDeadBit;
    NodeManager* manager = managerOf(node);
    ++manager->live;
    --manager->dead;
    --tableOf(node)->dead;
}

// Releases the children pushed above `base`, and the children of every
// node that dies on the way.
void releasePending(std::size_t base) {
    while (scratchTop() > base) {
        Node* child = nodeOf(thePackage.scratch.back().child);
        thePackage.scratch.pop_back();
        uint32_t count = countOf(child);
        // A child is counted by its parent, so 0 cannot occur here.
        if (count == kSaturatedCount || count == 0) continue;
        setCount(child, count - 1);
        if (count == 1) {
            markDead(child);
            pushChildren(child);
        }
    }
}

}  // namespace

void killNode(Node* node) {
    std::size_t base = scratchTop();
    markDead(node);
    pushChildren(node);
    releasePending(base);
}

void reviveNode(Node* node) {
    std::size_t base = scratchTop();
    scratchPush(refOf(node), 0);
    while (scratchTop() > base) {
        Node* revived = nodeOf(thePackage.scratch.back().child);
        thePackage.scratch.pop_back();
        clearDead(revived);
        std::size_t children = revived->width == 0 ? 2 : revived->width;
        for (std::size_t m = 0; m < children; ++m) {
            ddref_t ref = revived->width == 0 ? boolChildren(revived)[m] : intervalsOf(revived)[m].child;
            Node* child = nodeOf(ref);
            uint32_t count = countOf(child);
            if (count == kSaturatedCount) continue;
            // Pushed once: the count rises at once, so a second interval
            // leading to the same child finds it counted.
            if (count == 0 && isDead(child)) scratchPush(refOf(child), 0);
            setCount(child, count + 1);
        }
    }
}

void refNode(Node* node) {
    uint32_t count = countOf(node);
    if (count == kSaturatedCount) return;
    if (count == 0 && isDead(node)) reviveNode(node);
    setCount(node, count + 1);
}

void derefNode(Node* node) {
    uint32_t count = countOf(node);
    if (count == kSaturatedCount || count == 0) return;
    setCount(node, count - 1);
    if (count == 1) killNode(node);
}

}  // namespace cdd

void ddRef(ddref_t diagram) {
    if (!cdd::thePackage.running || diagram == ddNull) return;
    cdd::refNode(cdd::nodeOf(diagram));
}

int ddDeref(ddref_t diagram) {
    if (!cdd::thePackage.running || diagram == ddNull) return 0;
    if (cdd::countOf(cdd::nodeOf(diagram)) == 0) return ddReportError(kCddDerefUncounted);
    cdd::derefNode(cdd::nodeOf(diagram));
    return 0;
}

}  // namespace zones
