#pragma once

// Vectors of 32-bit integers packed into fields of 2^d bits (d = 0..5):
// field i lies in word i / (32 >> d) at bit (i % (32 >> d)) << d, packed from
// the least significant bit upward, unused high bits 0. A field holds the
// value itself, or, in difference form, the value minus its predecessor
// (the first value minus 0), modulo 2^32. Fields of 32 bits always hold the
// values themselves.

#include <cstddef>
#include <cstdint>

namespace storage::packed {

constexpr std::size_t wordsFor(uint32_t count, uint32_t d) {
    return static_cast<std::size_t>((uint64_t{count} << d) + 31) >> 5;
}

// Writes the n fields of `values` into `out` (wordsFor(n, d) words). The
// fields keep the low 2^d bits of each value or difference; the caller
// chooses d so that nothing is lost.
inline void pack(uint32_t* out, const int32_t* values, uint32_t n, uint32_t d, bool differences) {
    if (d == 5) {
        for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint32_t>(values[i]);
        return;
    }
    const std::size_t words = wordsFor(n, d);
    for (std::size_t k = 0; k < words; ++k) out[k] = 0;
    const uint32_t fieldMask = (uint32_t{1} << (1u << d)) - 1;
    const uint32_t perWordShift = 5 - d;
    const uint32_t slotMask = (uint32_t{1} << perWordShift) - 1;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const auto value = static_cast<uint32_t>(values[i]);
        const uint32_t field = differences ? value - previous : value;
        previous = value;
        out[i >> perWordShift] |= (field & fieldMask) << ((i & slotMask) << d);
    }
}

// Calls visit(i, value) for the n values held by the fields, in order,
// stopping as soon as visit returns false; returns whether it never did.
// Fields are sign-extended with `signExtend` and summed up with
// `differences` (never both).
template <class Visit>
inline bool unpack(const uint32_t* words, uint32_t n, uint32_t d, bool differences, bool signExtend,
                   Visit&& visit) {
    if (d == 5) {
        for (uint32_t i = 0; i < n; ++i)
            if (!visit(i, static_cast<int32_t>(words[i]))) return false;
        return true;
    }
    const uint32_t width = 1u << d;
    const uint32_t fieldMask = (uint32_t{1} << width) - 1;
    const uint32_t perWordShift = 5 - d;
    const uint32_t slotMask = (uint32_t{1} << perWordShift) - 1;
    const uint32_t unused = 32 - width;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t field = (words[i >> perWordShift] >> ((i & slotMask) << d)) & fieldMask;
        int32_t value;
        if (differences) {
            sum += field;
            value = static_cast<int32_t>(sum);
        } else if (signExtend) {
            value = static_cast<int32_t>(field << unused) >> unused;
        } else {
            value = static_cast<int32_t>(field);
        }
        if (!visit(i, value)) return false;
    }
    return true;
}

}  // namespace storage::packed
