#pragma once

#include <cstddef>
#include <cstdint>

#include "model/IntrusiveHashTable.h"
#include "search/sets/SetStart.h"
#include "storage/TableStart.h"
#include "zones/DataAllocator.h"

namespace search {

// Interned word vectors: equal vectors are kept once and shared by the
// entries that hold them. A part is counted by its holders and freed with
// the last one, so the memory follows the states stored, not every state
// that ever was. Nodes come from the owner's allocator and die with it.
class StateSetInternTable {
public:
    // The header of an interned vector; its words follow it at an 8-byte
    // aligned offset (kHeaderWords).
    struct Part {
        model::IntrusiveHashTable::Node node;
        uint32_t wordCount;
        uint32_t references;
    };
    static constexpr uint32_t kHeaderWords = sizeof(Part) / sizeof(int32_t);
    static_assert(sizeof(Part) % 8 == 0, "the words of a part stay 8-byte aligned");

    StateSetInternTable(zones::DataAllocator& allocator, storage::TableStart start)
        : allocator_(allocator), table_(tableBitsFor(start)) {}
    StateSetInternTable(const StateSetInternTable&) = delete;
    StateSetInternTable& operator=(const StateSetInternTable&) = delete;

    // The part holding these words, made by copying them when there is none;
    // counts one more holder. `hash` is the hash of the words.
    Part* intern(const int32_t* words, uint32_t count, uint32_t hash);

    // As intern for words already written at kHeaderWords of `block` (a block
    // of kHeaderWords + count words from the allocator): the block becomes the
    // part, or goes back to the allocator when an equal part exists.
    Part* adopt(int32_t* block, uint32_t count, uint32_t hash);

    // Counts one holder less; the last one frees the part.
    void release(Part* part);

    static const int32_t* words(const Part* part) {
        return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(part) + sizeof(Part));
    }
    // A part holds exactly these words: the counts are compared first, so a
    // shorter part is never read past its end.
    static bool holds(const Part* part, const int32_t* words, uint32_t count);

    // Parts currently interned.
    int size() const { return table_.count(); }

private:
    Part* find(const int32_t* words, uint32_t count, uint32_t hash) const;
    static int32_t* mutableWords(Part* part) {
        return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(part) + sizeof(Part));
    }

    zones::DataAllocator& allocator_;
    model::IntrusiveHashTable table_;
};

}  // namespace search
