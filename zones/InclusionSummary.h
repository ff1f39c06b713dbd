#pragma once

// Summaries of a closed zone that inclusion preserves, so that a set of
// zones can rule out most pairs of a relation test with a few word
// operations before it reads either zone. Two kinds, by the zone's size:
//
// The bit summary (64 bits, zones up to kSummaryUsefulDimension): each
// off-diagonal entry (i, j) of the matrix sets bit (i * dim + j) mod 64
// when its bound is at or below the entry's threshold: x_i <= x_j for two
// model clocks, an upper bound at all for column 0, x_j > 0 for row 0. A
// zone inside another has every bound at or below the other's, so it has
// every bit the other has. Up to kSummaryExactDimension every entry has a
// bit of its own; larger zones share bits, which keeps the summary sound
// but lets more pairs through, until from about kSummaryUsefulDimension on
// nearly every pair passes.
//
// The row-sum summary (wider zones): the rows are cut into runs of
// consecutive clocks, and word b is the sum of every bound of the rows of
// run b, each bound clamped to -2^16..2^16 (infinity counts as 2^16). A
// zone inside another has every bound at or below the other's, so every
// sum at or below the other's. Zones of one discrete part with many clocks
// mostly differ in the bounds of a few clocks, and where one is looser in
// some clock and tighter in another the sums of those clocks' runs show
// both directions; the clocks of one process are declared together and
// share a run. The finer the runs, the fewer unrelated pairs pass: sets
// whose comparisons read whole stored matrices keep kFineRowSumWords runs,
// sets that settle most unrelated pairs from a few stored bounds keep
// kRowSumWords, and smaller entries.

#include <cstdint>
#include <cstring>

#include "zones/Dbm.h"

namespace zones {

inline constexpr int kSummaryExactDimension = 8;
inline constexpr int kSummaryUsefulDimension = 16;
inline constexpr int kRowSumWords = 10;
inline constexpr int kFineRowSumWords = 20;

// The bit summary of a closed, non-empty matrix.
uint64_t dbmInclusionSummary(const raw_t* dbm, int dim);

// False when the zone summarised by `inner` cannot lie in (or equal) the
// zone summarised by `outer`.
constexpr bool summaryAllowsInclusion(uint64_t inner, uint64_t outer) { return (outer & ~inner) == 0; }

// The row-sum summary of a closed, non-empty matrix in `runs` words
// (kRowSumWords or kFineRowSumWords). Each sum covers at most 26 rows of
// 255 clamped bounds, so it stays within a signed word.
void dbmRowSumSummary(const raw_t* dbm, int dim, int runs, int32_t* sums);

// --- The summary a set of zones keeps, by dimension ----------------------

// 32-bit words of the summary of zones of dimension dim: the bit summary
// up to kSummaryUsefulDimension, the row sums above, the fine ones where
// asked.
constexpr int summaryWords(int dim, bool fine) {
    return dim <= kSummaryUsefulDimension ? 2 : fine ? kFineRowSumWords : kRowSumWords;
}

// Writes the summary of a closed, non-empty matrix in `words` words, as
// summaryWords gives them. Inline, since state sets take one per
// insertion.
inline void dbmSummary(const raw_t* dbm, int dim, int words, uint32_t* out) {
    if (words == 2) {
        const uint64_t bits = dbmInclusionSummary(dbm, dim);
        std::memcpy(out, &bits, sizeof bits);
    } else {
        // Signed and unsigned words may stand for each other.
        dbmRowSumSummary(dbm, dim, words, reinterpret_cast<int32_t*>(out));
    }
}

// Which inclusions between zones A and B their summaries (of one kind and
// size, of one dimension) leave possible.
struct PossibleInclusions {
    bool aInB;
    bool bInA;
    bool any() const { return aInB || bInA; }
};

// The two kinds for callers that scan many summaries of one kind: kWords
// words each; allow is summariesAllow, and mayRelate its any() (for bits,
// one test of both directions at once).
struct BitSummaries {
    static constexpr int kWords = 2;
    static uint64_t bits(const uint32_t* summary) {
        uint64_t bits;
        std::memcpy(&bits, summary, sizeof bits);
        return bits;
    }
    static bool mayRelate(const uint32_t* a, const uint32_t* b) {
        // The bits of either that the other lacks are those of a ^ b.
        const uint64_t differ = bits(a) ^ bits(b);
        return (differ & bits(b)) == 0 || (differ & bits(a)) == 0;
    }
    static PossibleInclusions allow(const uint32_t* a, const uint32_t* b) {
        return {summaryAllowsInclusion(bits(a), bits(b)), summaryAllowsInclusion(bits(b), bits(a))};
    }
};

template <int runs>
struct RowSums {
    static constexpr int kWords = runs;
    // Both directions in one pass without a branch.
    static PossibleInclusions allow(const uint32_t* a, const uint32_t* b) {
        int above = 0;
        int below = 0;
        for (int k = 0; k < runs; ++k) {
            const auto sumA = static_cast<int32_t>(a[k]);
            const auto sumB = static_cast<int32_t>(b[k]);
            above |= sumA > sumB;
            below |= sumA < sumB;
        }
        return {above == 0, below == 0};
    }
    static bool mayRelate(const uint32_t* a, const uint32_t* b) { return allow(a, b).any(); }
};

inline PossibleInclusions summariesAllow(const uint32_t* a, const uint32_t* b, int words) {
    if (words == BitSummaries::kWords) return BitSummaries::allow(a, b);
    return words == kRowSumWords ? RowSums<kRowSumWords>::allow(a, b) : RowSums<kFineRowSumWords>::allow(a, b);
}

}  // namespace zones
