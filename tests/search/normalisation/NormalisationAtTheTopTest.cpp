// The difference normalisation of states at the top of the clock range, as a
// client's start state may lie (x >= 2^30 - 2): their cuts by the difference
// constraints leave the word, yet every part handed on must be the one the
// normalisation gives the exact part, worked out here in 64 bits with the
// exact zones of the zone tests: the cuts, the sides noted, the
// maximal-constant extrapolation and the cut by the sides again.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NormalisationFixture.h"
#include "search/normalisation/NormalisationFilter.h"
#include "tests/zones/ReferenceZone.h"

using namespace model;

namespace {

using namespace normtest;
using search::NormalisationInfo;
using zones::constraint_t;
using zones::kNoConstant;
using zones::test::CaseRandom;
using zones::test::RefBound;
using zones::test::RefZone;

constexpr int kClocks = 4;
constexpr int kDim = kClocks + 1;

RefBound refOf(zones::raw_t raw) { return RefBound::fromRaw(raw); }

// Whether every valuation of the zone satisfies the constraint.
bool within(const RefZone& zone, const constraint_t& c) { return !refOf(c.bound).tighterThan(zone.at(c.i, c.j)); }

constraint_t complementOf(const constraint_t& c) { return {c.j, c.i, zones::boundNegation(c.bound)}; }

// The exact normalisation of one part that lies on one side of every
// constraint: the side of each noted, the maximal-constant extrapolation
// (a bound above the constant of its row's clock dropped, one below minus
// the constant of its column's clock made strict at it; the column of a
// clock without constant that of the reference clock), closed, then cut by
// the noted sides.
RefZone normalised(const RefZone& part, const std::vector<constraint_t>& constraints, const std::vector<int32_t>& max) {
    std::vector<constraint_t> sides;
    for (const constraint_t& c : constraints) sides.push_back(within(part, c) ? c : complementOf(c));
    RefZone out = part;
    for (int j = 1; j < kDim; ++j)
        if (part.at(0, j).constant < -max[j])
            out.at(0, j) = max[j] >= 0 ? RefBound::less(-max[j]) : RefBound::lessEqual(0);
    for (int i = 1; i < kDim; ++i) {
        for (int j = 0; j < kDim; ++j) {
            const RefBound& b = part.at(i, j);
            if (i == j || !b.finite) continue;
            if (b.constant > max[i])
                out.at(i, j) = RefBound::infinite();
            else if (b.constant < -max[j])
                out.at(i, j) = RefBound::less(-max[j]);
        }
        for (int j = 1; j < kDim; ++j)
            if (j != i && max[j] == kNoConstant) out.at(i, j) = out.at(i, 0);
    }
    out.close();
    for (const constraint_t& side : sides) out.add(side.i, side.j, refOf(side.bound));
    out.close();
    return out;
}

// The parts of the chain of split stages: the stage of the last constraint
// first, at a cut the constraint side through the rest before the complement
// side.
void split(const RefZone& zone, const std::vector<constraint_t>& constraints, size_t stages, std::vector<RefZone>& out) {
    if (stages == 0) {
        out.push_back(zone);
        return;
    }
    const constraint_t& c = constraints[stages - 1];
    if (within(zone, c) || within(zone, complementOf(c))) {
        split(zone, constraints, stages - 1, out);
        return;
    }
    for (const constraint_t& side : {c, complementOf(c)}) {
        RefZone part = zone;
        part.add(side.i, side.j, refOf(side.bound));
        part.close();
        split(part, constraints, stages - 1, out);
    }
}

class NormalisationAtTheTop : public fixtures::ModelTest {};

TEST_F(NormalisationAtTheTop, EveryPartIsTheExactNormalisationOfItsExactPart) {
    for (int k = 1; k <= kClocks; ++k) model.clock("c" + std::to_string(k));
    model.process("P").location("l");
    base::Handle<System> system = model.buildPrepared();
    int partsBeyondTheWord = 0;
    for (uint32_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CaseRandom random(seed);
        NormalisationInfo info;
        std::vector<int32_t> max(kDim, 0);
        for (int k = 1; k < kDim; ++k) {
            const auto index = static_cast<size_t>(k);
            info.lowerBounds[index] = random.chance(20) ? kNoConstant : random.between(0, 8);
            info.upperBounds[index] = random.chance(20) ? kNoConstant : random.between(0, 8);
            max[index] = std::max(info.lowerBounds[index], info.upperBounds[index]);
        }
        for (int n = random.between(1, 4); n > 0; --n) {
            const int i = random.between(1, kClocks);
            const int j = 1 + (i + random.between(0, kClocks - 2)) % kClocks;
            info.differences.insert({i, j, random.between(-12, 12)});
        }
        // A clock the info names nowhere is freed before the splits.
        RefZone start = zones::test::randomZoneAtTheTop(random, kDim);
        RefZone reduced = start;
        for (int k = 1; k < kDim; ++k) {
            bool named = max[static_cast<size_t>(k)] != kNoConstant;
            for (const constraint_t& c : info.differences) named = named || c.i == k || c.j == k;
            if (!named) reduced.free(k);
        }

        const std::vector<constraint_t> constraints(info.differences.begin(), info.differences.end());
        std::vector<RefZone> parts;
        split(reduced, constraints, constraints.size(), parts);
        ZoneRecorder sink;
        search::NormalisationFilter filter;
        wire(filter, system.get(), &info, &sink);
        const Zone words = start.toRaw();
        pass(filter, stateWith(*system, {0}, words));

        ASSERT_EQ(sink.zones.size(), parts.size());
        for (size_t n = 0; n < parts.size(); ++n) {
            partsBeyondTheWord += parts[n].fitsWord() ? 0 : 1;
            const RefZone expected = normalised(parts[n], constraints, max);
            ASSERT_TRUE(expected.fitsWord());
            EXPECT_TRUE(expected.equalsRaw(sink.zones[n].data())) << "part " << n << ", expected\n"
                                                                  << expected.describe() << "got\n"
                                                                  << RefZone::fromRaw(sink.zones[n].data(), kDim).describe();
        }
    }
    // Parts whose exact zone no word holds are among them.
    EXPECT_GT(partsBeyondTheWord, 100);
}

}  // namespace
