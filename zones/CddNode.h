#pragma once

// Inside the diagram package: the layout of nodes, pages, node managers and
// unique tables. Only the package's own files and its tests include this.
//
// A node starts with a Node header: the chain link (next node of the same
// hash chain, or of the free list), one word holding level (bits 0-19),
// count (bits 20-29), a traversal mark (bit 30) and the dead flag (bit 31),
// and the interval count (0 for a boolean node), which fills what would
// otherwise be padding before the pointer-sized children. The children
// follow the header: two references for a boolean node, `width`
// CddInterval pairs for a difference node.
//
// A node with count 0 is either dead (it let go of its children when its
// count fell to 0; the dead flag is set) or new (made and not yet counted,
// still holding counts on its children). Only a dead node is revived when
// it is found again; a collection first turns new nodes into dead ones.

#include <cstddef>
#include <cstdint>

#include "zones/Cdd.h"

namespace zones::cdd {

inline constexpr uint32_t kLevelMask = 0xFFFFF;
inline constexpr uint32_t kTerminalLevel = 0xFFFFF;
inline constexpr uint32_t kCountShift = 20;
inline constexpr uint32_t kCountField = 0x3FF;
inline constexpr uint32_t kSaturatedCount = 0x3FF;
inline constexpr uint32_t kMarkBit = uint32_t{1} << 30;
inline constexpr uint32_t kDeadBit = uint32_t{1} << 31;

struct Node {
    Node* next;
    uint32_t word;
    uint32_t width;  // intervals of a difference node, 0 for a boolean node
};

struct NodeManager;

// The first bytes of every page: its manager is found from any node's
// address by clearing the low 16 bits.
struct PageHeader {
    PageHeader* next;
    NodeManager* manager;
};

inline constexpr std::size_t kPageBytes = 65536;
inline constexpr std::uintptr_t kPageMask = kPageBytes - 1;

static_assert(sizeof(Node) % alignof(CddInterval) == 0, "children follow the header aligned");
static_assert(sizeof(PageHeader) % alignof(Node) == 0, "nodes follow the page header aligned");

constexpr std::size_t boolNodeBytes() { return sizeof(Node) + 2 * sizeof(ddref_t); }
constexpr std::size_t diffNodeBytes(std::size_t width) { return sizeof(Node) + width * sizeof(CddInterval); }
constexpr std::size_t nodesPerPage(std::size_t nodeBytes) { return (kPageBytes - sizeof(PageHeader)) / nodeBytes; }

// The widest difference node one page can hold.
inline constexpr uint32_t kMaxWidth =
    static_cast<uint32_t>((kPageBytes - sizeof(PageHeader) - sizeof(Node)) / sizeof(CddInterval));

inline Node* nodeOf(ddref_t ref) { return reinterpret_cast<Node*>(ref & ~ddref_t{1}); }
inline ddref_t refOf(const Node* node) { return reinterpret_cast<ddref_t>(node); }
inline ddref_t complementBit(ddref_t ref) { return ref & 1; }

inline uint32_t levelOf(const Node* node) { return node->word & kLevelMask; }
inline uint32_t countOf(const Node* node) { return (node->word >> kCountShift) & kCountField; }
inline bool isDead(const Node* node) { return (node->word & kDeadBit) != 0; }

inline void setCount(Node* node, uint32_t count) {
    node->word = (node->word & ~(kCountField << kCountShift)) | (count << kCountShift);
}

inline ddref_t* boolChildren(Node* node) {
    return reinterpret_cast<ddref_t*>(reinterpret_cast<char*>(node) + sizeof(Node));
}
inline const ddref_t* boolChildren(const Node* node) {
    return reinterpret_cast<const ddref_t*>(reinterpret_cast<const char*>(node) + sizeof(Node));
}
inline CddInterval* intervalsOf(Node* node) {
    return reinterpret_cast<CddInterval*>(reinterpret_cast<char*>(node) + sizeof(Node));
}
inline const CddInterval* intervalsOf(const Node* node) {
    return reinterpret_cast<const CddInterval*>(reinterpret_cast<const char*>(node) + sizeof(Node));
}

inline NodeManager* managerOf(const Node* node) {
    return reinterpret_cast<const PageHeader*>(reinterpret_cast<std::uintptr_t>(node) & ~kPageMask)->manager;
}

// The 32 bits of a reference that go into hashes.
inline uint32_t foldRef(ddref_t ref) {
    return static_cast<uint32_t>(ref) ^ static_cast<uint32_t>(static_cast<uint64_t>(ref) >> 32);
}

// The unique table of one manager and level: chains sorted in descending
// key order, bucket = hash >> shift.
struct LevelTable {
    uint32_t level;
    uint32_t dead;      // nodes marked dead
    uint32_t nodes;     // nodes linked in the chains
    uint32_t capacity;  // more nodes than this double the table
    uint32_t shift;
    uint32_t buckets;
    Node** bucket;
};

inline constexpr uint32_t kFirstCapacity = 1024;
inline constexpr uint32_t kFirstShift = 24;
inline constexpr uint32_t kFirstBuckets = 256;

// All nodes of one size: the boolean nodes, or the difference nodes of one
// interval count.
struct NodeManager {
    std::size_t nodeBytes;
    uint32_t width;  // 0 for boolean nodes
    uint32_t perPage;
    int free;
    int pages;
    int total;
    int dead;
    int live;  // linked in a table and not dead
    int collections;
    clock_t collectTicks;
    Node* freeList;
    PageHeader* pageList;
    LevelTable** tables;  // by level, null until the level is first used
    std::size_t tableSlots;
};

}  // namespace zones::cdd
