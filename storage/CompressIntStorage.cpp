#include "storage/CompressIntStorage.h"

#include "storage/PackedFields.h"

namespace storage {

namespace {

constexpr uint32_t kTagMask = 3;
constexpr uint32_t kTagRecord = 0;
constexpr uint32_t kTagRun = 1;
constexpr uint32_t kTagValues = 2;
constexpr uint32_t kTagDifferences = 3;

constexpr uint32_t kRunNegative = 0x80000000;
constexpr uint32_t kLargestRun = 0x1fffffff;
constexpr int kLargestInlineCount = 23;
constexpr uint32_t kLargestSingleUnsigned = (uint32_t{1} << 22) - 1;
constexpr uint32_t kLargestSingleMagnitude = (uint32_t{1} << 25) - 1;
// Tag and width code of a single inline value (b = 3, count 0).
constexpr uint32_t kSingleValue = 14;

constexpr uint32_t kRecordWidthMask = 7;
constexpr uint32_t kRecordLongCount = 8;
constexpr uint32_t kRecordDifferences = 16;
constexpr uint32_t kLargestShortCount = 2047;

// An inline handle of n fields of 2^b bits.
uint32_t inlineHandle(const int32_t* values, uint32_t n, uint32_t b, bool differences) {
    uint32_t fields;
    packed::pack(&fields, values, n, b, differences);
    return (fields << (9 - b)) | (n << 4) | (b << 2) | (differences ? kTagDifferences : kTagValues);
}

// The largest count of an inline handle with fields of 2^b bits.
constexpr uint32_t kLargestInlineCounts[4] = {23, 12, 6, 3};

// The inline handle of n fields of the narrowest width whose limit holds x
// (the OR of what the fields hold), or 0 when x exceeds every limit or n
// the count that width allows.
uint32_t inlineFields(const int32_t* values, uint32_t n, uint32_t x, const uint32_t (&limits)[4], bool differences) {
    for (uint32_t b = 0; b < 4; ++b)
        if (x <= limits[b]) return n <= kLargestInlineCounts[b] ? inlineHandle(values, n, b, differences) : 0;
    return 0;
}

// The inline handle of a plain vector of n <= 23 values, or 0 when it has
// none. `bits` and `diffs` are the ORs of the values and of the
// differences.
uint32_t inlinePlain(const int32_t* values, uint32_t n, uint32_t bits, uint32_t diffs) {
    static constexpr uint32_t kLimits[4] = {1, 3, 15, 255};
    if (bits > diffs) return inlineFields(values, n, diffs, kLimits, true);
    if (n == 1 && bits <= kLargestSingleUnsigned) return (bits << 6) | kSingleValue;
    if (bits == 0) return (n << 2) | kTagRun;
    return inlineFields(values, n, bits, kLimits, false);
}

// The inline handle of a signed vector of n <= 23 values, or 0. `magnitude`
// is the OR of v (v >= 0) and ~v (v < 0) over the values.
uint32_t inlineSigned(const int32_t* values, uint32_t n, uint32_t magnitude) {
    static constexpr uint32_t kLimits[4] = {0, 1, 7, 127};
    if (n == 1 && magnitude <= kLargestSingleMagnitude)
        return (static_cast<uint32_t>(values[0]) << 6) | kSingleValue;
    return inlineFields(values, n, magnitude, kLimits, false);
}

// The width code of record fields whose OR is x (plain family).
uint32_t unsignedWidthCode(uint32_t x) {
    if (x <= 1) return 0;
    if (x <= 3) return 1;
    if (x <= 15) return 2;
    if (x <= 255) return 3;
    if (x <= 0xffff) return 4;
    return 5;
}

// The width code of signed record fields of this magnitude.
uint32_t signedWidthCode(uint32_t magnitude) {
    if (magnitude <= 1) return 1;
    if (magnitude <= 7) return 2;
    if (magnitude <= 127) return 3;
    if (magnitude <= 0x7fff) return 4;
    return 5;
}

// The width code and the count field of an inline handle (count 0: one
// single value).
uint32_t inlineWidthCode(uint32_t word) { return (word >> 2) & 3; }
uint32_t inlineCount(uint32_t word) {
    const uint32_t b = inlineWidthCode(word);
    return (word >> 4) & ((uint32_t{1} << (5 - b)) - 1);
}

struct RecordLayout {
    uint32_t count;
    uint32_t d;
    bool differences;
    const uint32_t* fields;
};

RecordLayout recordLayoutOf(handle_t handle) {
    const auto* header = reinterpret_cast<const uint32_t*>(handle);
    const uint32_t word = *header;
    const bool longCount = (word & kRecordLongCount) != 0;
    return {longCount ? header[1] : (word >> 5) & kLargestShortCount, word & kRecordWidthMask,
            (word & kRecordDifferences) != 0, header + (longCount ? 2 : 1)};
}

// Calls visit(i, value) for the values of any handle, in order, until it
// returns false; returns whether it never did. `signedFamily` reads runs of
// -1, single values as two's complement and fields sign-extended.
template <class Visit>
bool visitValues(handle_t handle, bool signedFamily, Visit&& visit) {
    const auto word = static_cast<uint32_t>(handle);
    switch (word & kTagMask) {
    case kTagRecord: {
        if (handle == kNullHandle) return true;
        const RecordLayout layout = recordLayoutOf(handle);
        return packed::unpack(layout.fields, layout.count, layout.d, layout.differences,
                              signedFamily && !layout.differences, visit);
    }
    case kTagRun: {
        const uint32_t count = (word >> 2) & kLargestRun;
        const int32_t value = signedFamily && (word & kRunNegative) != 0 ? -1 : 0;
        for (uint32_t i = 0; i < count; ++i)
            if (!visit(i, value)) return false;
        return true;
    }
    default: {
        const uint32_t b = inlineWidthCode(word);
        const uint32_t count = inlineCount(word);
        if (count == 0)
            return visit(0u, signedFamily ? static_cast<int32_t>(word) >> 6 : static_cast<int32_t>(word >> 6));
        const uint32_t fields = word >> (9 - b);
        const bool differences = (word & kTagMask) == kTagDifferences;
        return packed::unpack(&fields, count, b, differences, signedFamily && !differences, visit);
    }
    }
}

int restoreFamily(int32_t* out, handle_t handle, bool signedFamily) {
    uint32_t count = 0;
    visitValues(handle, signedFamily, [out, &count](uint32_t i, int32_t value) {
        out[i] = value;
        count = i + 1;
        return true;
    });
    return static_cast<int>(count);
}

}  // namespace

CompressIntStorage::CompressIntStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start)
    : CopyIntStorage(allocator, growEarly, start) {}

handle_t CompressIntStorage::saveRecord(const int32_t* values, uint32_t n, uint32_t d, bool differences,
                                        uint32_t hash) {
    const bool longCount = n > kLargestShortCount;
    const uint32_t header = (longCount ? kRecordLongCount : n << 5) |
                            (differences ? kRecordDifferences : 0) | d;
    const std::size_t words = packed::wordsFor(n, d);
    if (packed_.size() < words) packed_.resize(words);
    packed::pack(packed_.data(), values, n, d, differences);
    return findOrInsert(header, longCount, n, packed_.data(), words, hash);
}

handle_t CompressIntStorage::save(const int32_t* values, int n, uint32_t hash) {
    if (n <= 0) return kNullHandle;
    const auto count = static_cast<uint32_t>(n);
    uint32_t bits = 0;
    uint32_t diffs = 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint32_t>(values[i]);
        bits |= value;
        diffs |= value - previous;
        previous = value;
    }
    if (n <= kLargestInlineCount) {
        if (const uint32_t handle = inlinePlain(values, count, bits, diffs)) return handle;
    }
    if (count == 1) return saveRecord(values, 1, 5, false, hash);
    const bool differences = bits > diffs;
    return saveRecord(values, count, unsignedWidthCode(differences ? diffs : bits), differences, hash);
}

handle_t CompressIntStorage::saveSigned(const int32_t* values, int n, uint32_t hash) {
    if (n <= 0) return kNullHandle;
    const auto count = static_cast<uint32_t>(n);
    uint32_t any = 0;
    uint32_t all = ~uint32_t{0};
    uint32_t magnitude = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto value = static_cast<uint32_t>(values[i]);
        any |= value;
        all &= value;
        magnitude |= values[i] >= 0 ? value : ~value;
    }
    if (any == all && magnitude == 0 && count <= kLargestRun)
        return (count << 2) | kTagRun | (values[0] < 0 ? kRunNegative : 0);
    if (n <= kLargestInlineCount) {
        if (const uint32_t handle = inlineSigned(values, count, magnitude)) return handle;
    }
    return saveRecord(values, count, signedWidthCode(magnitude), false, hash);
}

int CompressIntStorage::restore(int32_t* out, handle_t handle) const { return restoreFamily(out, handle, false); }

int CompressIntStorage::restoreSigned(int32_t* out, handle_t handle) const {
    return restoreFamily(out, handle, true);
}

bool CompressIntStorage::equals(const int32_t* values, int n, handle_t handle) const {
    return size(handle) == n &&
           visitValues(handle, false, [values](uint32_t i, int32_t value) { return values[i] == value; });
}

bool CompressIntStorage::equalsSigned(const int32_t* values, int n, handle_t handle) const {
    return size(handle) == n &&
           visitValues(handle, true, [values](uint32_t i, int32_t value) { return values[i] == value; });
}

int CompressIntStorage::size(handle_t handle) const {
    const auto word = static_cast<uint32_t>(handle);
    switch (word & kTagMask) {
    case kTagRecord: return handle == kNullHandle ? 0 : static_cast<int>(recordLayoutOf(handle).count);
    case kTagRun: return static_cast<int>((word >> 2) & kLargestRun);
    default: {
        const uint32_t count = inlineCount(word);
        return count == 0 ? 1 : static_cast<int>(count);
    }
    }
}

}  // namespace storage
