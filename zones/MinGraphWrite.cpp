// The encoders: the layout that takes the fewest words, written with one
// allocator call.

#include <new>

#include "zones/ClockBits.h"
#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"

namespace zones {

using namespace detail;

namespace {

int32_t* allocateNew(uint32_t words, void*) { return new int32_t[words]; }
void freeNew(int32_t* block, uint32_t, void*) { delete[] block; }

// The block of offset + words words; the encoding starts at word offset.
int32_t* allocateEncoding(const allocator_t& allocator, uint32_t offset, uint32_t words) {
    return allocator.allocate(offset + words, allocator.object);
}

int32_t* writeHeaderOnly(uint32_t header, const allocator_t& allocator, uint32_t offset) {
    int32_t* block = allocateEncoding(allocator, offset, 1);
    block[offset] = static_cast<int32_t>(header);
    return block;
}

// Writes the copy layout a run of dim cells at a time, without a branch
// inside the run. Its dim * (dim - 1) cells are an even count, so 16-bit
// cells fill their last word.
template <bool cells16>
void writeCopyCells(const raw_t* dbm, int dim, int32_t* cells) {
    forEachCopyRun(dim, [&](int start, uint32_t first) {
        for (int t = 0; t < dim; ++t) {
            const raw_t bound = dbm[start + t];
            const uint32_t k = first + static_cast<uint32_t>(t);
            if constexpr (!cells16) {
                cells[k] = bound;
            } else if constexpr (std::endian::native == std::endian::little) {
                reinterpret_cast<aliasing_half_t*>(cells)[k] =
                    static_cast<uint16_t>(bound == kInfinity ? kInfinityCell16 : static_cast<uint32_t>(bound));
            } else {
                writeCell16(cells, k, bound == kInfinity ? kInfinityCell16 : static_cast<uint32_t>(bound));
            }
        }
        return true;
    });
}

int32_t* writeCopyLayout(const raw_t* dbm, int dim, bool cells16, const allocator_t& allocator,
                         uint32_t offset) {
    int32_t* block = allocateEncoding(allocator, offset, copyLayoutWords(static_cast<uint32_t>(dim), cells16));
    int32_t* out = block + offset;
    out[0] = static_cast<int32_t>(static_cast<uint32_t>(dim) | (cells16 ? kCells16Bit : 0));
    if (cells16)
        writeCopyCells<true>(dbm, dim, out + 1);
    else
        writeCopyCells<false>(dbm, dim, out + 1);
    return block;
}

// Dimensions 0 to 2, whatever the flags: no data, the unconstrained zone, or
// the two bounds of the copy layout in the smallest cells they fit.
int32_t* writeSmall(const raw_t* dbm, int dim, const allocator_t& allocator, uint32_t offset) {
    if (dim <= 1) return writeHeaderOnly(static_cast<uint32_t>(dim), allocator, offset);
    if (dbm[1] == kLeZero && dbm[2] == kInfinity)
        return writeHeaderOnly(unconstrainedHeader(dim), allocator, offset);
    return writeCopyLayout(dbm, dim, dbmBoundMagnitude(dbm, dim) <= kMaxMagnitude16, allocator,
                           offset);
}

// dbmBoundMagnitude of a closed zone, read from row 0 and the rows that its
// graph leaves when the zone has many clocks: every other row is infinite
// but for its diagonal, (<= 0) as row 0's own, since a finite bound in a row
// is that of a path of the graph.
uint32_t graphMagnitude(const raw_t* dbm, int dim, const uint32_t* bits) {
    if (dim < kCompactFromDimension) return dbmBoundMagnitude(dbm, dim);
    uint32_t rowsLeft[kBitTableWords] = {};
    forEachEntryBit(bits, bitMatrixWords(dim), [&](int position) {
        setClockBit(rowsLeft, position / dim);
        return true;
    });
    uint32_t magnitude = boundsMagnitude(dbm, dim);
    for (int i = 1; i < dim; ++i)
        if (testClockBit(rowsLeft, i)) magnitude |= boundsMagnitude(dbm + i * dim, dim);
    return magnitude;
}

// The graph of `count` >= 1 constraints of a zone of dimension >= 3, in the
// copy, bitmap or index layout, whichever is smallest; ties go to the copy
// layout first and to the bitmap layout second.
int32_t* writeGraph(const raw_t* dbm, int dim, const uint32_t* bits, int count, bool tryCells16,
                    const allocator_t& allocator, uint32_t offset) {
    const bool cells16 = tryCells16 && graphMagnitude(dbm, dim, bits) <= kMaxMagnitude16;
    const uint32_t n = static_cast<uint32_t>(count);
    const bool countWord = count > kMaxHeaderCount;
    const int widthCode = indexWidthCode(dim);
    const uint32_t pairBits = uint32_t{8} << widthCode;
    const uint32_t head = countWord ? 2 : 1;
    const uint32_t values = cellWords(n, cells16);
    const uint32_t matrixWords = static_cast<uint32_t>(bitMatrixWords(dim));
    const uint32_t pairWords = indexPairWords(n, widthCode);
    const uint32_t copy = copyLayoutWords(static_cast<uint32_t>(dim), cells16);
    const uint32_t bitmap = head + values + matrixWords;
    const uint32_t index = head + values + pairWords;
    if (copy <= bitmap && copy <= index) return writeCopyLayout(dbm, dim, cells16, allocator, offset);
    const bool useIndex = copy <= bitmap || index < bitmap;

    int32_t* block = allocateEncoding(allocator, offset, useIndex ? index : bitmap);
    int32_t* out = block + offset;
    uint32_t header = static_cast<uint32_t>(dim) | kMinimalBit | (cells16 ? kCells16Bit : 0);
    if (useIndex) header |= kIndexBit | static_cast<uint32_t>(widthCode) << kWidthShift;
    if (countWord) {
        header |= kCountWordBit;
        out[1] = count;
    } else {
        header |= n << kCountShift;
    }
    out[0] = static_cast<int32_t>(header);

    int32_t* cells = out + head;
    uint32_t* positions = reinterpret_cast<uint32_t*>(cells + values);
    if (useIndex) {
        for (uint32_t w = 0; w < pairWords; ++w) positions[w] = 0;
    } else {
        for (uint32_t w = 0; w < matrixWords; ++w) positions[w] = bits[w];
    }

    const int rowBits = 4 << widthCode;
    uint32_t k = 0;
    forEachEntryBit(bits, static_cast<int>(matrixWords), [&](int position) {
        const raw_t bound = dbm[position];
        if (cells16) {
            writeCell16(cells, k, static_cast<uint32_t>(bound));
        } else {
            cells[k] = bound;
        }
        if (useIndex) {
            const uint32_t pair = static_cast<uint32_t>(position / dim) |
                                  static_cast<uint32_t>(position % dim) << rowBits;
            const uint32_t bit = k * pairBits;
            positions[bit >> 5] |= pair << (bit & 31);
        }
        ++k;
        return true;
    });
    return block;
}

}  // namespace

const allocator_t defaultAllocator = {nullptr, allocateNew, freeNew};

int32_t* dbmWriteMinGraph(const raw_t* dbm, int dim, bool minimal, bool tryCells16,
                          allocator_t allocator, uint32_t offset) {
    if (dim <= 2) return writeSmall(dbm, dim, allocator, offset);
    if (!minimal) {
        const bool cells16 = tryCells16 && dbmBoundMagnitude(dbm, dim) <= kMaxMagnitude16;
        return writeCopyLayout(dbm, dim, cells16, allocator, offset);
    }
    uint32_t bits[kMaxBitMatrixWords];
    int count = dbmMinimalGraph(dbm, dim, bits);
    count = mingraphDropTrivialLower(dbm, dim, bits, count);
    if (count == 0) return writeHeaderOnly(unconstrainedHeader(dim), allocator, offset);
    return writeGraph(dbm, dim, bits, count, tryCells16, allocator, offset);
}

int32_t* dbmWriteMinGraphBits(const raw_t* dbm, int dim, uint32_t* bits, int count,
                              bool tryCells16, allocator_t allocator, uint32_t offset) {
    if (dim > 1) count = mingraphDropTrivialLower(dbm, dim, bits, count);
    if (count == 0) return writeHeaderOnly(unconstrainedHeader(dim), allocator, offset);
    if (dim <= 2) return writeSmall(dbm, dim, allocator, offset);
    return writeGraph(dbm, dim, bits, count, tryCells16, allocator, offset);
}

}  // namespace zones
