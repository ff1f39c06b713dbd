#include "model/Edge.h"

#include <cstring>
#include <new>
#include <vector>

#include "model/IntrusiveHashTable.h"
#include "zones/Hash.h"

namespace model {

int ConstEdgeArray::length(ConstEdgeArray edges) {
    int n = 0;
    while (edges.entries_[n] != nullptr) ++n;
    return n + 1;
}

bool ConstEdgeArray::equals(ConstEdgeArray a, ConstEdgeArray b) {
    if (a.entries_ == b.entries_) return true;
    for (size_t position = 0;; ++position) {
        if (a.entries_[position] != b.entries_[position]) return false;
        if (a.entries_[position] == nullptr) return true;
    }
}

void ConstEdgeArray::copyTo(const Edge** destination, ConstEdgeArray source) {
    std::memcpy(destination, source.entries_, sizeof(const Edge*) * length(source));
}

namespace {

// An interned array: the table's node header, then the entries at their own
// alignment.
constexpr size_t kEntriesOffset =
    (sizeof(IntrusiveHashTable::Node) + alignof(const Edge*) - 1) / alignof(const Edge*) *
    alignof(const Edge*);

const Edge** entriesOf(IntrusiveHashTable::Node* node) {
    return reinterpret_cast<const Edge**>(reinterpret_cast<char*>(node) + kEntriesOffset);
}

constexpr int kInitialBucketBits = 12;

// Interned arrays live until the model they belong to goes (see
// releaseInternedEdgeArrays). The table itself is never destroyed, so that it
// stays reachable and no late user at process exit finds it gone.
IntrusiveHashTable*& internTableSlot() {
    static IntrusiveHashTable* table = new IntrusiveHashTable(kInitialBucketBits);
    return table;
}

IntrusiveHashTable& internTable() { return *internTableSlot(); }

// Hashes the bytes of the entries as 32-bit words. They are copied into words
// first: reading pointers through a word pointer would break aliasing rules.
uint32_t hashEntries(ConstEdgeArray edges, int n) {
    constexpr size_t kWordsPerEntry = sizeof(const Edge*) / sizeof(uint32_t);
    static_assert(sizeof(const Edge*) % sizeof(uint32_t) == 0);
    size_t words = kWordsPerEntry * static_cast<size_t>(n);
    constexpr size_t kOnStack = 64;
    uint32_t stackWords[kOnStack];
    std::vector<uint32_t> heapWords;
    uint32_t* data = stackWords;
    if (words > kOnStack) {
        heapWords.resize(words);
        data = heapWords.data();
    }
    std::memcpy(data, edges.entries(), sizeof(const Edge*) * static_cast<size_t>(n));
    return zones::hashWords(data, static_cast<uint32_t>(words), 0);
}

}  // namespace

ConstEdgeArray internEdgeArray(ConstEdgeArray edges) {
    int n = ConstEdgeArray::length(edges);
    uint32_t hash = hashEntries(edges, n);
    IntrusiveHashTable& table = internTable();
    for (IntrusiveHashTable::Node* node = table.chain(hash); node != nullptr; node = node->next)
        if (node->hash == hash && ConstEdgeArray::equals(entriesOf(node), edges))
            return entriesOf(node);
    void* memory = ::operator new(kEntriesOffset + sizeof(const Edge*) * static_cast<size_t>(n));
    auto* node = new (memory) IntrusiveHashTable::Node{nullptr, hash};
    ConstEdgeArray::copyTo(entriesOf(node), edges);
    table.insert(node);
    return entriesOf(node);
}

void releaseInternedEdgeArrays() noexcept {
    IntrusiveHashTable*& table = internTableSlot();
    for (int bucket = 0; bucket < table->bucketCount(); ++bucket) {
        IntrusiveHashTable::Node* node = table->takeBucket(bucket);
        while (node != nullptr) {
            IntrusiveHashTable::Node* next = node->next;
            ::operator delete(static_cast<void*>(node));
            node = next;
        }
    }
    // The buckets of a model with many transitions would stay too: a table
    // of the first size takes their place.
    IntrusiveHashTable* fresh = nullptr;
    try {
        fresh = new IntrusiveHashTable(kInitialBucketBits);
    } catch (const std::bad_alloc&) {
        return;  // the emptied table serves as well, only larger
    }
    delete table;
    table = fresh;
}

}  // namespace model
