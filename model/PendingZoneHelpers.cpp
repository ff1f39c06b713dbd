/*
 * Reduces a closed matrix to a small set of constraints that still implies all the others, marking
 * each kept one as a bit. Clocks tied at a fixed distance are first grouped into classes.
 * Constraints between class leaders are then kept unless a detour through a third leader is as
 * tight, and each class of two or more is closed by one cycle through its members.
 */
#include "model/PendingZoneHelpers.h"

#include <cstring>
#include <vector>

#include "zones/Bound.h"

namespace pendingzones {

namespace {

bool finite(int32_t raw) { return zones::boundIsFinite(raw); }

void setBit(uint32_t* bits, uint32_t index) { bits[index / 32] |= uint32_t{1} << (index % 32); }

}  // namespace

uint32_t dbmMinimalGraph(const int32_t* matrix, uint32_t dim, uint32_t* bits) {
    // Clearing comes before the early returns, so small dimensions also leave defined bits; dim 6
    // has 36 bits and clears 2 words.
    std::memset(bits, 0, sizeof(uint32_t) * ((dim * dim + 31) / 32));
    auto at = [&](uint32_t i, uint32_t j) { return matrix[i * dim + j]; };
    if (dim < 2) return 0;
    if (dim == 2) {
        setBit(bits, 1);
        if (!finite(at(1, 0))) return 1;
        setBit(bits, 2);
        return 2;
    }
    // Clocks tied by a zero cycle form a class led by the smallest of them.
    std::vector<int> classOf(dim, -1);
    std::vector<uint32_t> representatives;
    std::vector<std::vector<uint32_t>> members;
    for (uint32_t i = 0; i < dim; ++i) {
        if (classOf[i] != -1) continue;
        classOf[i] = static_cast<int>(representatives.size());
        representatives.push_back(i);
        members.push_back({i});
        // The shift drops the low bit of a raw bound: 7 and -5 become 3 and -3, which sum to 0 and
        // tie the two clocks.
        for (uint32_t j = i + 1; j < dim; ++j)
            if (classOf[j] == -1 && (at(i, j) >> 1) + (at(j, i) >> 1) == 0) {
                classOf[j] = classOf[i];
                members.back().push_back(j);
            }
    }
    uint32_t n = 0;
    for (uint32_t r1 : representatives)
        for (uint32_t r2 : representatives) {
            if (r1 == r2 || !finite(at(r1, r2))) continue;
            bool implied = false;
            // Only leaders are compared: inside a class, tied constraints could each imply the
            // other and both be dropped.
            for (uint32_t k : representatives) {
                if (k == r1 || k == r2 || !finite(at(r1, k)) || !finite(at(k, r2))) continue;
                if (at(r1, r2) >= zones::boundSum(at(r1, k), at(k, r2))) {
                    implied = true;
                    break;
                }
            }
            if (!implied) {
                setBit(bits, r1 * dim + r2);
                ++n;
            }
        }
    // A class {1, 3, 4} adds 1 to 3, 3 to 4 and 4 to 1, three constraints.
    for (const std::vector<uint32_t>& group : members) {
        if (group.size() < 2) continue;
        for (size_t m = 0; m + 1 < group.size(); ++m) {
            setBit(bits, group[m] * dim + group[m + 1]);
            ++n;
        }
        setBit(bits, group.back() * dim + group.front());
        ++n;
    }
    return n;
}

}  // namespace pendingzones
