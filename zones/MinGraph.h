#pragma once

// The compact encoding of a closed zone, kept by the million in passed lists
// and state sets, and the minimal graph it is built from.
//
// An encoding is one header word followed by data, inside a block of 32-bit
// words from a caller-given allocator:
//
//   bits 0-15   dim (clocks + 1)
//   bit 16      values in 16-bit cells (else 32-bit)
//   bit 17      index layout (only together with bit 18)
//   bit 18      minimal-graph layout (else copy layout)
//   bits 19-20  w: the index layout stores row and column in 4 << w bits each
//   bit 21      the constraint count n is in the word after the header
//   bits 22-31  n, when bit 21 is clear
//
// - Copy layout: the dim * (dim - 1) off-diagonal bounds in row-major order.
//   A 16-bit cell holds the low half of a bound, 0x7FFE standing for
//   infinity; the reader sign-extends every other cell.
// - Bitmap layout: n values (16-bit cells padded with a zero half when n is
//   odd), then the dim x dim bit matrix of the stored constraints. The
//   values follow the order of i * dim + j.
// - Index layout: n values as above, then n (row, column) pairs of 2h bits
//   each (row in the low h bits), packed upward from bit 0 of each word.
// - Header 1 is the zone of the reference clock alone; 0x00060000 | dim
//   (minimal-graph index layout with n = 0) the unconstrained zone of that
//   dimension. Neither has data.
//
// The minimal-graph layouts leave out the trivial lower bounds x_i >= 0,
// which every zone has unless a tighter lower bound replaces them.
//
// Every function takes closed, non-empty matrices of dimension
// 1..kMaxDimension. Scratch bit matrices live on the stack; nothing here
// allocates but the encoders, once per encoding, through the allocator.

#include <cstdint>

#include "zones/Dbm.h"

namespace zones {

// How the encoders obtain memory; passed by value. The encoders call only
// `allocate`; `free` lets the owner of a block give it back the same way.
struct allocator_t {
    void* object;
    int32_t* (*allocate)(uint32_t words, void* object);
    void (*free)(int32_t* block, uint32_t words, void* object);
};

// new[] and delete[] of int32_t; throws std::bad_alloc.
extern const allocator_t defaultAllocator;

// An encoding: its header word and the data after it.
using mingraph_t = const int32_t*;

// Words of a bit matrix over dim x dim entries (entry (i, j) at bit
// i * dim + j, bit k at bit k % 32 of word k / 32), and the most a zone of
// the library can need: callers size stack arrays with it.
constexpr int bitMatrixWords(int dim) { return (dim * dim + 31) / 32; }
inline constexpr int kMaxBitMatrixWords = bitMatrixWords(kMaxDimension);

// Bounds of this magnitude mask or below fit a 16-bit cell.
inline constexpr uint32_t kMaxMagnitude16 = 0x7FFD;

// Writes into `bits` (bitMatrixWords(dim) words, all overwritten) the
// minimal graph of `dbm`: the fewest constraints whose closure is the zone,
// trivial lower bounds included. Clocks tied by zero cycles form classes
// linked by one cycle each; between the first clocks of the classes only
// edges that no third class implies remain. Returns the number of
// constraints (0 for dim < 2).
int dbmMinimalGraph(const raw_t* dbm, int dim, uint32_t* bits);

// The OR over every finite bound b of b (b >= 0) or ~b (b < 0). All bounds
// fit 16-bit cells when it is at most kMaxMagnitude16.
uint32_t dbmBoundMagnitude(const raw_t* dbm, int dim);

// Clears from a minimal graph of `count` constraints the bits of the trivial
// lower bounds (D[0][i] = (<= 0), i >= 1) and returns the count left.
int mingraphDropTrivialLower(const raw_t* dbm, int dim, uint32_t* bits, int count);

// Encodes `dbm`: the copy layout, or with `minimal` the smallest of the three
// layouts; with `tryCells16`, 16-bit cells where every bound fits (dim <= 2
// always tries them). Takes offset + size words with one allocator call,
// writes the encoding from word `offset` on (the words before belong to the
// caller) and returns the block.
int32_t* dbmWriteMinGraph(const raw_t* dbm, int dim, bool minimal, bool tryCells16,
                          allocator_t allocator, uint32_t offset);

// dbmWriteMinGraph with minimal set, for a caller that already holds the
// minimal graph of `dbm` (bits and count from dbmMinimalGraph). Drops the
// trivial lower bounds from `bits` first. A zone with no constraint left,
// dim 1 included, is written as the header 0x00060000 | dim.
int32_t* dbmWriteMinGraphBits(const raw_t* dbm, int dim, uint32_t* bits, int count,
                              bool tryCells16, allocator_t allocator, uint32_t offset);

// Decodes `encoded` into `out` (dim * dim words of the caller) and returns
// its dimension. Ends the process on a corrupted header. Never overflows:
// the closure rebuilds a zone that was held in words when it was encoded.
int dbmReadMinGraph(raw_t* out, mingraph_t encoded);

// Whether `dbm` is the zone encoded by `encoded`, read without decoding.
// Ends the process on a corrupted header.
bool dbmEqualsMinGraph(const raw_t* dbm, int dim, mingraph_t encoded);

// dbmEqualsMinGraph with the minimal graph of `dbm` from the caller (bits
// and count of dbmMinimalGraph). Drops the trivial lower bounds from `bits`
// and `*count` whatever the answer, so that a zone compared with several
// encodings and then written pays for its graph once.
bool dbmEqualsMinGraphBits(const raw_t* dbm, int dim, uint32_t* bits, int* count,
                           mingraph_t encoded);

// How `dbm` relates to the encoded zone. With `scratch` (dim * dim words)
// the answer is exact, decoding into scratch only where the encoding alone
// cannot settle it. Without scratch it is an inclusion test: Subset when
// dbm lies in the encoded zone (equal zones included), else Different.
// Ends the process on a corrupted header.
relation_t dbmRelationToMinGraph(const raw_t* dbm, int dim, mingraph_t encoded,
                                 raw_t* scratch);

// How `dbm` and the encoded zone cover each other, as a set that keeps one
// zone where another held it needs to know: Subset when dbm lies in the
// encoded zone (equal zones included), Superset when the encoded zone lies
// in dbm and differs from it, Different otherwise. Never decodes to tell
// equal zones from a subset; decodes into `scratch` (dim * dim words) only
// for the superset direction, when every stored constraint holds in dbm's
// bounds but one excludes part of dbm. Ends the process on a corrupted
// header.
relation_t dbmCoverageToMinGraph(const raw_t* dbm, int dim, mingraph_t encoded, raw_t* scratch);

// dbm := the entry-wise maximum of dbm and the encoded zone of the same
// dimension. `scratch` (dim * dim words) may be used for decoding. Ends the
// process on a corrupted header.
void dbmConvexHullMinGraph(raw_t* dbm, int dim, mingraph_t encoded, raw_t* scratch);

// Words of the encoding with this header word, header included.
uint32_t mingraphSize(mingraph_t encoded);

}  // namespace zones
