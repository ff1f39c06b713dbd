// Unique tables: every node is made once per (level, children, bounds), so
// equal diagrams are one reference. Chains are kept in descending key order
// so that a search stops at the first entry not greater than its key.

#include <algorithm>
#include <new>

#include "zones/CddPackage.h"
#include "zones/Hash.h"

namespace zones::cdd {
namespace {

// The node being looked for: two children of a boolean node, or the
// intervals of a difference node held by the caller or on the work stack
// (re-read through intervals() after anything that may push).
struct Key {
    // Zero marks a boolean key, which uses low and high; any other width is the number of
    // intervals, and low and high are then unused.
    uint32_t width;
    ddref_t low;
    ddref_t high;
    const CddInterval* external;
    std::size_t scratchBase;

    const CddInterval* intervals() const {
        return external != nullptr ? external : &thePackage.scratch[scratchBase];
    }
    std::size_t childCount() const { return width == 0 ? 2 : width; }
    ddref_t child(std::size_t m) const {
        if (width == 0) return m == 0 ? low : high;
        return intervals()[m].child;
    }
};

// Low gets an extra factor, so that swapping the children generally changes the hash. The
// arithmetic wraps modulo 2^32.
uint32_t boolHash(ddref_t low, ddref_t high) {
    return (foldRef(high) + foldRef(low) * 0xC00005u) * 4256249u;
}

// Lays child and bound out alternately, so width 3 fills words 0 to 5. The shared buffer grows but
// does not shrink, and the next call overwrites it.
uint32_t intervalsHash(const CddInterval* intervals, uint32_t width) {
    std::vector<uint32_t>& words = thePackage.hashBuffer;
    if (words.size() < 2 * std::size_t{width}) words.resize(2 * std::size_t{width});
    for (uint32_t m = 0; m < width; ++m) {
        words[2 * m] = foldRef(intervals[m].child);
        words[2 * m + 1] = static_cast<uint32_t>(intervals[m].upper);
    }
    return hashWords(words.data(), 2 * width, width);
}

uint32_t keyHash(const Key& key) {
    return key.width == 0 ? boolHash(key.low, key.high) : intervalsHash(key.intervals(), key.width);
}

// Must agree with keyHash for the same contents: rehash places nodes by this value, and findLink
// looks for them by the other.
uint32_t nodeHash(const Node* node) {
    return node->width == 0 ? boolHash(boolChildren(node)[0], boolChildren(node)[1])
                            : intervalsHash(intervalsOf(node), node->width);
}

template <typename T>
int compareWords(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Field by field, never padding: children as unsigned words, then bounds as
// unsigned 32-bit words.
int compareToKey(const Node* node, const Key& key) {
    // Node and key have the same width here, because a table belongs to the manager for one width;
    // the loop below relies on it.
    if (key.width == 0) {
        const ddref_t* children = boolChildren(node);
        int order = compareWords(children[0], key.low);
        return order != 0 ? order : compareWords(children[1], key.high);
    }
    const CddInterval* mine = intervalsOf(node);
    const CddInterval* theirs = key.intervals();
    for (uint32_t m = 0; m < key.width; ++m) {
        int order = compareWords(mine[m].child, theirs[m].child);
        if (order == 0)
            order = compareWords(static_cast<uint32_t>(mine[m].upper), static_cast<uint32_t>(theirs[m].upper));
        if (order != 0) return order;
    }
    return 0;
}

// The link at which the key is, or would be inserted.
Node** findLink(LevelTable* table, uint32_t hash, const Key& key) {
    // The top bits of the hash choose the chain. The result is the address of a link, not a node,
    // so the caller can insert there without knowing the predecessor; at the end of a chain it is
    // the address of the closing null.
    Node** link = &table->bucket[hash >> table->shift];
    while (*link != nullptr && compareToKey(*link, key) > 0) link = &(*link)->next;
    return link;
}

void rehash(LevelTable* table) {
    // With shift 0 the whole hash is already the index, and no bit is left to split by.
    if (table->shift == 0) return;
    clock_t start = readTicks();
    uint32_t buckets = table->buckets * 2;
    uint32_t shift = table->shift - 1;
    Node** fresh = new (std::nothrow) Node*[buckets]();
    if (fresh == nullptr) return;  // the chains just grow longer
    // Chain i splits into 2i and 2i + 1 by the bit the new shift uncovers;
    // appending keeps each chain sorted.
    for (uint32_t b = 0; b < table->buckets; ++b) {
        // For example, hash 0xB0000000 is in chain 2 under shift 30 and in chain 5, the odd half
        // of chain 2, under shift 29.
        Node** tails[2] = {&fresh[2 * b], &fresh[2 * b + 1]};
        for (Node* node = table->bucket[b]; node != nullptr;) {
            Node* next = node->next;
            // A reference into tails, so moving it on below is remembered for the next node of the
            // same half.
            Node**& tail = tails[(nodeHash(node) >> shift) & 1];
            node->next = nullptr;
            *tail = node;
            tail = &node->next;
            node = next;
        }
    }
    delete[] table->bucket;
    table->bucket = fresh;
    table->buckets = buckets;
    table->shift = shift;
    // Doubled along with the buckets, which keeps the load that triggers the next split the same.
    // When the allocation above fails, the capacity stays, and the next insertion tries again.
    table->capacity *= 2;
    clock_t elapsed = readTicks() - start;
    ++thePackage.rehashes;
    thePackage.rehashTicks += elapsed;
    if (thePackage.rehashHook != nullptr) {
        RehashStats stats{static_cast<int>(table->level),    static_cast<int>(table->buckets),
                          static_cast<int>(table->nodes),    static_cast<int>(table->capacity),
                          thePackage.rehashes,               elapsed,
                          thePackage.rehashTicks};
        // The record is a local, valid for the length of the hook's call. The hook's own time is
        // not in the ticks.
        thePackage.rehashHook(&stats);
    }
}

// Returns the one node for this level and key, making it if needed. A new node holds a count on
// each child, but its own count is not raised here, so a caller that keeps the result must count
// it before anything that may collect.
ddref_t findOrMake(uint32_t level, const Key& key) {
    NodeManager* manager = managerFor(key.width);
    if (manager == nullptr) return ddNull;
    LevelTable* table = tableFor(manager, level);
    if (table == nullptr) return ddNull;
    uint32_t hash = keyHash(key);
    Node** link = findLink(table, hash, key);
    if (*link != nullptr && compareToKey(*link, key) == 0) {
        // A node that was never counted is returned as it is; only a dead
        // one has let go of its children.
        if (isDead(*link)) reviveNode(*link);
        return refOf(*link);
    }
    // Counted first, so that a collection during the allocation cannot
    // take them.
    for (std::size_t m = 0; m < key.childCount(); ++m) refNode(nodeOf(key.child(m)));
    int collections = thePackage.collections;
    Node* node = allocateNode(manager);
    if (node == nullptr) {
        // Takes back the counts given above, as no node exists to own them.
        for (std::size_t m = 0; m < key.childCount(); ++m) derefNode(nodeOf(key.child(m)));
        return ddNull;
    }
    // A collection may have freed the node whose next field link points into, so the place is
    // searched again. The hash still holds, since the contents have not changed.
    if (thePackage.collections != collections) link = findLink(table, hash, key);
    node->next = *link;
    *link = node;
    node->word = level;
    node->width = key.width;
    if (key.width == 0) {
        boolChildren(node)[0] = key.low;
        boolChildren(node)[1] = key.high;
    } else {
        // The intervals are fetched again through the key, not kept from before the allocation.
        // The counts taken above now belong to the node.
        std::copy_n(key.intervals(), key.width, intervalsOf(node));
    }
    ++manager->live;
    // Done last, since splitting the chains makes link stale.
    if (++table->nodes > table->capacity) rehash(table);
    return refOf(node);
}

bool isLevel(int level, int32_t type) {
    return level >= 0 && static_cast<std::size_t>(level) < thePackage.levels.size() &&
           thePackage.levels[static_cast<std::size_t>(level)].type == type;
}

// Needs a width of at least 1, as 0 would be taken for a boolean key. A single interval decides
// nothing, so its child stands for the node.
ddref_t makeDiffNode(uint32_t level, const Key& key) {
    if (key.width > widthLimit()) return ddReportError(kCddNodeTooWide), ddNull;
    if (key.width == 1) return key.child(0);
    return findOrMake(level, key);
}

}  // namespace

LevelTable* tableFor(NodeManager* manager, uint32_t level) {
    if (level >= manager->tableSlots) {
        // Sized for the levels known now, so that later levels do not each cause another copy. The
        // tables themselves stay where they are; just the pointers to them move.
        std::size_t slots = std::max<std::size_t>(thePackage.levels.size(), level + 1);
        auto** tables = new (std::nothrow) LevelTable*[slots]();
        if (tables == nullptr) return ddReportError(kCddNoMemory), nullptr;
        std::copy_n(manager->tables, manager->tableSlots, tables);
        delete[] manager->tables;
        manager->tables = tables;
        manager->tableSlots = slots;
    }
    LevelTable*& table = manager->tables[level];
    if (table == nullptr) {
        auto** buckets = new (std::nothrow) Node*[kFirstBuckets]();
        table = buckets == nullptr ? nullptr
                                   : new (std::nothrow) LevelTable{level, 0, 0, kFirstCapacity, kFirstShift,
                                                                   kFirstBuckets, buckets};
        // The slot stays null on failure, so a later call starts afresh; the buckets may have been
        // allocated without their table and are released here.
        if (table == nullptr) {
            delete[] buckets;
            return ddReportError(kCddNoMemory), nullptr;
        }
    }
    return table;
}

// Makes a node from the finished intervals above base plus a last one without upper limit. The
// counts the caller held on these children are used up, whether or not a node is made.
ddref_t makeListNode(uint32_t level, std::size_t base, ddref_t last) {
    scratchPush(last, kInfinity);
    std::size_t top = scratchTop();
    ddref_t flip = complementBit(scratchAt(base).child);
    // Moves the first child's complement out to the result: children (not a, b) are stored as (a,
    // not b) under a complemented reference, so a diagram and its complement share a node.
    for (std::size_t k = base; k < top; ++k) scratchAt(k).child ^= flip;
    ddref_t made = makeDiffNode(level, Key{static_cast<uint32_t>(top - base), ddNull, ddNull, nullptr, base});
    // Released after the node has taken its own counts; the other way round, a child could be
    // collected before it is linked.
    for (std::size_t k = base; k < top; ++k) derefNode(nodeOf(scratchAt(k).child));
    scratchTruncate(base);
    return made == ddNull ? ddNull : made ^ flip;
}

// Uses up the caller's count on low in each case, also when high is null because its computation
// failed.
ddref_t makeBoolNodeOfHeldLow(uint32_t level, ddref_t low, ddref_t high) {
    ddref_t made = high == ddNull ? ddNull : ddMakeBoolNode(static_cast<int>(level), low, high);
    derefNode(nodeOf(low));
    return made;
}

// The failure and no-change counterpart of makeListNode: last is held but not yet on the stack, so
// it is released separately.
void dropList(std::size_t base, ddref_t last) {
    derefNode(nodeOf(last));
    for (std::size_t k = base; k < scratchTop(); ++k) derefNode(nodeOf(scratchAt(k).child));
    scratchTruncate(base);
}

}  // namespace zones::cdd

namespace zones {

ddref_t ddMakeBoolNode(int level, ddref_t low, ddref_t high) {
    using namespace cdd;
    if (!thePackage.running || low == ddNull || high == ddNull || !isLevel(level, kBooleanLevel)) return ddNull;
    if (low == high) return low;
    // Low is stored without its complement bit, and the bit goes to the result instead, as in
    // makeListNode.
    ddref_t flip = complementBit(low);
    ddref_t made = findOrMake(static_cast<uint32_t>(level), Key{0, low ^ flip, high ^ flip, nullptr, 0});
    return made == ddNull ? ddNull : made ^ flip;
}

ddref_t ddMakeDiffNode(int level, const CddInterval* intervals, int count) {
    using namespace cdd;
    // A count below 1 must stop here, before the cast to unsigned; null children are refused
    // below, before their nodes are counted.
    if (!thePackage.running || count < 1 || !isLevel(level, kDifferenceLevel)) return ddNull;
    for (int m = 0; m < count; ++m)
        if (intervals[m].child == ddNull) return ddNull;
    return makeDiffNode(static_cast<uint32_t>(level),
                        Key{static_cast<uint32_t>(count), ddNull, ddNull, intervals, 0});
}

}  // namespace zones
