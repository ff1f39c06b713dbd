#include "zones/InclusionSummary.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zones {

namespace {

// Bit j mod 64 for each entry j of the run from..to - 1 of a row that is at
// or below `threshold`.
uint64_t rowBits(const raw_t* row, int from, int to, raw_t threshold) {
    uint64_t bits = 0;
    for (int j = from; j < to; ++j) bits |= static_cast<uint64_t>(row[j] <= threshold) << (j & 63);
    return bits;
}

// Bounds beyond this magnitude count as this, infinity as its positive
// side: a monotone clamp, so that sums keep the order of the bounds.
constexpr int32_t kRowSumClamp = int32_t{1} << 16;

static_assert((kMaxDimension + kRowSumWords - 1) / kRowSumWords * int64_t{kMaxDimension} * kRowSumClamp < INT32_MAX,
              "a run's sum fits a signed word");
static_assert(kFineRowSumWords > kRowSumWords, "fine runs are shorter");

int32_t clampedRowSum(const raw_t* row, int dim) {
    int32_t sum = 0;
    for (int j = 0; j < dim; ++j) sum += std::clamp(row[j], -kRowSumClamp, kRowSumClamp);
    return sum;
}

}  // namespace

uint64_t dbmInclusionSummary(const raw_t* dbm, int dim) {
    // Row 0: a lower bound above 0. Then per row: column 0, any upper
    // bound; the other clocks, x_i - x_j <= 0. Row i's bits land at
    // (i * dim + j) mod 64: its own bits rotated by i * dim.
    uint64_t summary = rowBits(dbm, 1, dim, kLtZero);
    for (int i = 1; i < dim; ++i) {
        const raw_t* row = dbm + i * dim;
        const uint64_t bits = static_cast<uint64_t>(row[0] <= kMaxFinite) | rowBits(row, 1, i, kLeZero) |
                              rowBits(row, i + 1, dim, kLeZero);
        summary |= std::rotl(bits, (i * dim) & 63);
    }
    return summary;
}

void dbmRowSumSummary(const raw_t* dbm, int dim, int runs, int32_t* sums) {
    std::memset(sums, 0, static_cast<std::size_t>(runs) * sizeof(int32_t));
    for (int i = 0; i < dim; ++i) sums[i * runs / dim] += clampedRowSum(dbm + i * dim, dim);
}

}  // namespace zones
