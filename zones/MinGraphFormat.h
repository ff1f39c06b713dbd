#pragma once

// The word layout of zone encodings (see zones/MinGraph.h), shared by the
// writers and the readers: internal to the zone library.

#include <bit>
#include <cstdint>

#include "zones/Bound.h"
#include "zones/MinGraph.h"

namespace zones::detail {

inline constexpr uint32_t kDimensionMask = 0xFFFF;
inline constexpr uint32_t kCells16Bit = uint32_t{1} << 16;
inline constexpr uint32_t kIndexBit = uint32_t{1} << 17;
inline constexpr uint32_t kMinimalBit = uint32_t{1} << 18;
inline constexpr int kWidthShift = 19;
inline constexpr uint32_t kCountWordBit = uint32_t{1} << 21;
inline constexpr int kCountShift = 22;
inline constexpr int kMaxHeaderCount = 1023;
// A 16-bit copy cell holding this stands for infinity.
inline constexpr uint32_t kInfinityCell16 = 0x7FFE;

// The unconstrained zone of dimension dim: index layout with no constraint.
constexpr uint32_t unconstrainedHeader(int dim) {
    return kMinimalBit | kIndexBit | static_cast<uint32_t>(dim);
}

// Width code w of the index layout: rows and columns of 4 << w bits.
constexpr int indexWidthCode(int dim) { return dim <= 16 ? 0 : dim <= 256 ? 1 : 2; }

constexpr uint32_t headerOf(const int32_t* encoded) { return static_cast<uint32_t>(encoded[0]); }

// Bit 17 without bit 18 is written by no encoder.
constexpr bool headerIsCorrupt(uint32_t header) {
    return (header & (kIndexBit | kMinimalBit)) == kIndexBit;
}

// Entry bits of a bit matrix, by position i * dim + j.
inline void setEntryBit(uint32_t* bits, int position) {
    bits[position >> 5] |= uint32_t{1} << (position & 31);
}

inline bool testEntryBit(const uint32_t* bits, int position) {
    return ((bits[position >> 5] >> (position & 31)) & 1) != 0;
}

inline void clearEntryBit(uint32_t* bits, int position) {
    bits[position >> 5] &= ~(uint32_t{1} << (position & 31));
}

// Calls visit(position) for every set bit of `words` words of a bit
// matrix, in ascending order, until it returns false; returns whether every
// call returned true.
template <class Visit>
bool forEachEntryBit(const uint32_t* bits, int words, Visit&& visit) {
    for (int w = 0; w < words; ++w) {
        for (uint32_t pending = bits[w]; pending != 0; pending &= pending - 1)
            if (!visit(w * 32 + __builtin_ctz(pending))) return false;
    }
    return true;
}

// Words taken by `count` cells of 32 bits, or of 16 bits with cells16.
constexpr uint32_t cellWords(uint32_t count, bool cells16) {
    return cells16 ? (count + 1) >> 1 : count;
}

// Words of the copy layout of dimension dim, header included.
constexpr uint32_t copyLayoutWords(uint32_t dim, bool cells16) {
    return 1 + cellWords(dim * (dim - 1), cells16);
}

// Words of `count` packed (row, column) pairs of the index layout with
// width code w: 8 << w bits per pair.
constexpr uint32_t indexPairWords(uint32_t count, int widthCode) {
    return (count * (uint32_t{8} << widthCode) + 31) / 32;
}

// Cell k of a value area, sign-extended from 16 bits with cells16.
inline int32_t readCell(const int32_t* cells, uint32_t k, bool cells16) {
    if (!cells16) return cells[k];
    const uint32_t word = static_cast<uint32_t>(cells[k >> 1]);
    return static_cast<int16_t>(static_cast<uint16_t>((k & 1) != 0 ? word >> 16 : word));
}

// A 16-bit copy cell: infinity stands as kInfinityCell16.
inline raw_t readCopyCell16(const int32_t* cells, uint32_t k) {
    const uint32_t word = static_cast<uint32_t>(cells[k >> 1]);
    const uint16_t cell = static_cast<uint16_t>((k & 1) != 0 ? word >> 16 : word);
    return cell == kInfinityCell16 ? kInfinity : static_cast<int16_t>(cell);
}

// Writes the low 16 bits of `value` as cell k; cells are written in order
// from k = 0. An even k starts a fresh word, so the half after an odd last
// cell is zero.
inline void writeCell16(int32_t* cells, uint32_t k, uint32_t value) {
    const uint32_t half = value & 0xFFFF;
    if ((k & 1) == 0) {
        cells[k >> 1] = static_cast<int32_t>(half);
    } else {
        cells[k >> 1] = static_cast<int32_t>(static_cast<uint32_t>(cells[k >> 1]) | (half << 16));
    }
}

// A half-word that may alias the words of an encoding: 16-bit cells are
// read and written as such on little-endian machines, where cell k is
// half-word k of the cell area.
typedef uint16_t __attribute__((__may_alias__)) aliasing_half_t;

// The cells of a copy layout, 32 or 16 bits wide, read by index: plain
// loads that loops over whole runs of cells can take many at a time.
template <bool cells16>
struct CopyCells {
    const int32_t* words;  // the first cell, after the header

    raw_t operator[](uint32_t k) const {
        if constexpr (!cells16) {
            return words[k];
        } else if constexpr (std::endian::native == std::endian::little) {
            const uint16_t cell = reinterpret_cast<const aliasing_half_t*>(words)[k];
            return cell == kInfinityCell16 ? kInfinity : static_cast<int16_t>(cell);
        } else {
            return readCopyCell16(words, k);
        }
    }
};

// The copy layout leaves out the diagonal only, so the dim entries between
// diagonal entries d and d + 1 (matrix positions d * (dim + 1) + 1 on) are
// the cells d * dim on. Calls run(matrixStart, cellStart) for d = 0 ..
// dim - 2, in order, until it returns false; returns whether every call
// returned true.
template <class Run>
bool forEachCopyRun(int dim, Run&& run) {
    for (int d = 0; d + 1 < dim; ++d)
        if (!run(d * (dim + 1) + 1, static_cast<uint32_t>(d * dim))) return false;
    return true;
}

// body(cells) with the CopyCells of the copy layout `encoded`.
template <class Body>
decltype(auto) withCopyCells(const int32_t* encoded, Body&& body) {
    if ((headerOf(encoded) & kCells16Bit) != 0) return body(CopyCells<true>{encoded + 1});
    return body(CopyCells<false>{encoded + 1});
}

// Ends the process with status 2 after a corrupted encoding, naming what
// was being done with it ("read", "compare with", "compute relation with").
[[noreturn]] void failOnCorruptEncoding(const char* action);

// The parsed header of a minimal-graph layout.
struct GraphLayout {
    int dim;
    uint32_t count;
    bool cells16;
    bool index;
    int widthCode;          // index layout only
    const int32_t* values;  // `count` cells
    const uint32_t* positions;  // the bit matrix or the packed pairs

    explicit GraphLayout(const int32_t* encoded) {
        const uint32_t header = headerOf(encoded);
        dim = static_cast<int>(header & kDimensionMask);
        cells16 = (header & kCells16Bit) != 0;
        index = (header & kIndexBit) != 0;
        widthCode = static_cast<int>((header >> kWidthShift) & 3);
        const bool countWord = (header & kCountWordBit) != 0;
        count = countWord ? static_cast<uint32_t>(encoded[1]) : header >> kCountShift;
        values = encoded + 1 + (countWord ? 1 : 0);
        positions = reinterpret_cast<const uint32_t*>(values + cellWords(count, cells16));
    }

    // Calls visit(i, j, value) for every stored constraint in order until it
    // returns false; returns whether every call returned true.
    template <class Visit>
    bool forEach(Visit&& visit) const {
        uint32_t k = 0;
        if (index) {
            const int rowBits = 4 << widthCode;
            const uint32_t fieldMask = (uint32_t{1} << rowBits) - 1;
            const int pairBits = 2 * rowBits;
            for (; k < count; ++k) {
                const uint32_t bit = k * static_cast<uint32_t>(pairBits);
                const uint32_t pair = positions[bit >> 5] >> (bit & 31);
                const int i = static_cast<int>(pair & fieldMask);
                const int j = static_cast<int>((pair >> rowBits) & fieldMask);
                if (!visit(i, j, readCell(values, k, cells16))) return false;
            }
            return true;
        }
        return forEachEntryBit(positions, bitMatrixWords(dim), [&](int position) {
            return visit(position / dim, position % dim, readCell(values, k++, cells16));
        });
    }
};

// The word OR of the magnitudes of `count` bounds, infinity left out, as
// dbmBoundMagnitude takes it of a whole matrix.
inline uint32_t boundsMagnitude(const raw_t* bounds, int count) {
    uint32_t mask = 0;
    for (int k = 0; k < count; ++k) {
        const raw_t bound = bounds[k];
        const uint32_t magnitude = static_cast<uint32_t>(bound ^ (bound >> 31));  // ~bound when negative
        mask |= bound == kInfinity ? 0 : magnitude;
    }
    return mask;
}

// From this dimension on, the decoder and the minimal graph work on the
// clocks that take part (those with finite bounds in their rows, or that
// stored bounds leave or enter); below, the scans that find them cost more
// than they save, and both take the full matrix.
inline constexpr int kCompactFromDimension = 24;

// Decodes the zone of a minimal-graph layout into `out` (dim x dim words)
// on a compact matrix of the clocks that its stored bounds between clocks
// leave or enter. Returns false, with `out` untouched, when too many clocks
// take part for that to pay, or the closure's sums might leave the word.
bool decodeGraphCompacted(raw_t* out, const GraphLayout& graph);

}  // namespace zones::detail
