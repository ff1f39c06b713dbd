/*
 * Keeps each distinct vector once, as a record of whole words. Saving derives a header from the
 * count, then findOrInsert walks the chain of the hash and allocates only when no equal record
 * turns up. Reading and comparing start from the handle, the address of the header word, and never
 * touch the table. The masked calls gather their values in the shared buffer selection_ and go
 * through the virtual signed calls, so a derived class gets its own encoding there. Because of
 * that buffer, masked calls on one storage must not overlap, const or not.
 */
#include "storage/CopyIntStorage.h"

#include <bit>

#include "zones/Words.h"

namespace storage {

namespace {

constexpr uint32_t kLargestShortCount = 0x7fff;
constexpr uint32_t kLongCount = 0x8000;

struct Layout {
    uint32_t count;
    const int32_t* values;
};

// The count and values of a copy record handle.
Layout layoutOf(const uint32_t* header) {
    // Short counts stop at 0x7fff, so 0x8000 can only mark the long form. Five values give header
    // 5 with the values one word on; 40000 values give header 0x8000, then the word 40000, then
    // the values.
    const uint32_t low = *header & 0xffff;
    if (low == kLongCount) return {header[1], reinterpret_cast<const int32_t*>(header + 2)};
    return {low, reinterpret_cast<const int32_t*>(header + 1)};
}

}  // namespace

CopyIntStorage::CopyIntStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start)
    : DiscreteStorage(allocator), table_(growEarly, bucketsFor(start)) {}

handle_t CopyIntStorage::findOrInsert(uint32_t header, bool longCount, uint32_t count, const uint32_t* data,
                                      std::size_t words, uint32_t hash) {
    const auto* wanted = reinterpret_cast<const int32_t*>(data);
    for (Record* record = table_.chain(hash); record != nullptr; record = record->next) {
        // Equal headers mean the same form and, for short vectors, the same count, so the record
        // has as many data words as the comparison below reads. A long count is checked separately
        // for the same reason.
        if (record->hash != hash || record->header != header) continue;
        const uint32_t* stored = reinterpret_cast<const uint32_t*>(record) + kHeaderWord + 1;
        if (longCount) {
            if (*stored != count) continue;
            ++stored;
        }
        if (zones::wordArraysEqual(reinterpret_cast<const int32_t*>(stored), wanted, words))
            return reinterpret_cast<handle_t>(&record->header);
    }
    // With 8-byte pointers the header is word 3, so a vector of five values takes 3 + 1 + 5 = 9
    // words.
    const std::size_t recordWords = kHeaderWord + 1 + (longCount ? 1 : 0) + words;
    int32_t* block = allocator_->allocate(static_cast<uint32_t>(recordWords));
    auto* record = reinterpret_cast<Record*>(block);
    record->hash = hash;
    record->header = header;
    int32_t* stored = block + kHeaderWord + 1;
    if (longCount) *stored++ = static_cast<int32_t>(count);
    zones::copyWords(stored, wanted, words);
    // Counted first: a table that cannot grow throws with the record linked.
    recordWords_ += recordWords;
    table_.link(record);
    return reinterpret_cast<handle_t>(&record->header);
}

int CopyIntStorage::restore(int32_t* out, handle_t handle) const {
    if (handle == kNullHandle) return 0;
    const Layout layout = layoutOf(headerOf(handle));
    zones::copyWords(out, layout.values, layout.count);
    return static_cast<int>(layout.count);
}

handle_t CopyIntStorage::save(const int32_t* values, int n, uint32_t hash) {
    // Tested before the cast, which would turn -1 into a count of 4294967295.
    if (n <= 0) return kNullHandle;
    const auto count = static_cast<uint32_t>(n);
    const bool longCount = count > kLargestShortCount;
    const uint32_t header = longCount ? kLongCount : count;
    return findOrInsert(header, longCount, count, reinterpret_cast<const uint32_t*>(values), count, hash);
}

bool CopyIntStorage::equals(const int32_t* values, int n, handle_t handle) const {
    if (handle == kNullHandle) return n == 0;
    const Layout layout = layoutOf(headerOf(handle));
    return layout.count == static_cast<uint32_t>(n) && zones::wordArraysEqual(layout.values, values, layout.count);
}

int CopyIntStorage::restoreSigned(int32_t* out, handle_t handle) const { return restore(out, handle); }

handle_t CopyIntStorage::saveSigned(const int32_t* values, int n, uint32_t hash) { return save(values, n, hash); }

bool CopyIntStorage::equalsSigned(const int32_t* values, int n, handle_t handle) const {
    return equals(values, n, handle);
}

int CopyIntStorage::select(const int32_t* values, int n, const uint32_t* mask, int maskWords) const {
    selection_.clear();
    for (int word = 0; word < maskWords; ++word) {
        // Clearing the lowest set bit each round visits positions in increasing order: mask word 1
        // holding binary 101 selects positions 32 and 34.
        for (uint32_t bits = mask[word]; bits != 0; bits &= bits - 1) {
            const int position = 32 * word + std::countr_zero(bits);
            // A position at or past n breaks the caller's contract; it reads
            // as 0 rather than past the values.
            selection_.push_back(position < n ? values[position] : 0);
        }
    }
    return static_cast<int>(selection_.size());
}

int CopyIntStorage::restoreMasked(int32_t* out, int outLength, handle_t handle, const uint32_t* mask) const {
    const int count = size(handle);
    // Sized before the call, since restoreSigned writes all its values without knowing the room
    // available.
    selection_.resize(static_cast<std::size_t>(count));
    restoreSigned(selection_.data(), handle);
    int next = 0;
    for (int position = 0; position < outLength; ++position) {
        const bool selected = ((mask[position / 32] >> (position % 32)) & 1) != 0;
        // Stored values 7 and 9 under mask binary 1010 come out as 0, 7, 0, 9. Set bits beyond the
        // last stored value also give 0.
        out[position] = selected && next < count ? selection_[next++] : 0;
    }
    return count;
}

handle_t CopyIntStorage::saveMasked(const int32_t* values, int n, const uint32_t* mask, int maskWords,
                                    uint32_t hash) {
    const int count = select(values, n, mask, maskWords);
    return saveSigned(selection_.data(), count, hash);
}

bool CopyIntStorage::equalsMasked(const int32_t* values, int n, handle_t handle, const uint32_t* mask,
                                  int maskWords) const {
    const int count = select(values, n, mask, maskWords);
    return equalsSigned(selection_.data(), count, handle);
}

void CopyIntStorage::clear() {
    // The bucket array keeps the size it has grown to, so bytesInUse falls to the bytes of that
    // array, not to those of a new storage.
    table_.clear();
    recordWords_ = 0;
}

int CopyIntStorage::size(handle_t handle) const {
    if (handle == kNullHandle) return 0;
    return static_cast<int>(layoutOf(headerOf(handle)).count);
}

}  // namespace storage
