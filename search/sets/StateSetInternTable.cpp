/*
 * Keeps one counted copy of each distinct word vector in a hash table whose nodes lie inside the
 * parts. intern and adopt look for an equal part first, and then either raise its count or insert
 * a new one; each such call needs one release. The words of an interned part must not change, as
 * its hash was taken from them.
 */
#include "search/sets/StateSetInternTable.h"

#include <cstring>
#include <new>

using namespace model;

namespace search {

namespace {

StateSetInternTable::Part* partOfNode(IntrusiveHashTable::Node* node) {
    // The node is the first member of the standard-layout part.
    return reinterpret_cast<StateSetInternTable::Part*>(node);
}

}  // namespace

bool StateSetInternTable::holds(const Part* part, const int32_t* words, uint32_t count) {
    return part->wordCount == count &&
           std::memcmp(StateSetInternTable::words(part), words, sizeof(int32_t) * count) == 0;
}

StateSetInternTable::Part* StateSetInternTable::find(const int32_t* words, uint32_t count,
                                                     uint32_t hash) const {
    // Different hashes can share a chain and different words can share a hash, so the words decide
    // last.
    for (IntrusiveHashTable::Node* node = table_.chain(hash); node != nullptr; node = node->next)
        if (node->hash == hash && holds(partOfNode(node), words, count)) return partOfNode(node);
    return nullptr;
}

StateSetInternTable::Part* StateSetInternTable::intern(const int32_t* words, uint32_t count,
                                                       uint32_t hash) {
    Part* part = find(words, count, hash);
    if (part != nullptr) {
        ++part->references;
        return part;
    }
    int32_t* block = allocator_.allocate(kHeaderWords + count);
    part = new (block) Part{{nullptr, hash}, count, 1};
    if (count > 0) std::memcpy(mutableWords(part), words, sizeof(int32_t) * count);
    table_.insert(&part->node);
    return part;
}

StateSetInternTable::Part* StateSetInternTable::adopt(int32_t* block, uint32_t count, uint32_t hash) {
    Part* part = find(block + kHeaderWords, count, hash);
    if (part != nullptr) {
        allocator_.deallocate(block, kHeaderWords + count);
        ++part->references;
        return part;
    }
    // Only the header is constructed; the words behind it stay as the caller wrote them.
    part = new (block) Part{{nullptr, hash}, count, 1};
    table_.insert(&part->node);
    return part;
}

void StateSetInternTable::release(Part* part) {
    // With two holders the first release stops here at 1; the second unlinks the node before
    // freeing the block it lies in.
    if (--part->references > 0) return;
    table_.remove(&part->node);
    allocator_.deallocate(reinterpret_cast<int32_t*>(part), kHeaderWords + part->wordCount);
}

}  // namespace search
