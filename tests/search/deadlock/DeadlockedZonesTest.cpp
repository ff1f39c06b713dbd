// DeadlockedZones against the definition on random small cases. A valuation
// asked about is deadlocked when it lies in the time predecessors of no
// pre-image (in no pre-image, where time may not pass); pre-images lie
// within the invariants, so nothing outside them is enabled. The definition
// is computed with diagrams, one subtraction after another, as the
// deadlock check did before it followed the delay.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/deadlock/DeadlockedZones.h"
#include "zones/Cdd.h"
#include "zones/Dbm.h"

namespace {

using zones::raw_t;
using Matrix = std::vector<raw_t>;

constexpr int kLargestDim = 5;
constexpr int kLadderClocks = 20;

Matrix unconstrained(int dim) {
    Matrix m(static_cast<size_t>(dim * dim));
    zones::dbmInit(m.data(), dim);
    return m;
}

std::string describe(const Matrix& m, int dim) {
    std::ostringstream out;
    for (int i = 0; i < dim; ++i) {
        for (int j = 0; j < dim; ++j) {
            const raw_t b = m[static_cast<size_t>(i * dim + j)];
            if (i == j || !zones::boundIsFinite(b)) continue;
            out << "x" << i << "-x" << j << (zones::boundIsStrict(b) ? "<" : "<=") << zones::boundConstant(b) << " ";
        }
    }
    return out.str();
}

struct Case {
    int dim = 1;
    bool mayDelay = true;
    Matrix asked;
    Matrix reach;
    std::vector<Matrix> preImages;

    std::string text() const {
        std::ostringstream out;
        out << "dim " << dim << (mayDelay ? ", delaying" : ", not delaying") << "\nasked: " << describe(asked, dim)
            << "\nreach: " << describe(reach, dim);
        for (const Matrix& p : preImages) out << "\npre-image: " << describe(p, dim);
        return out.str();
    }
};

class RandomCases {
public:
    explicit RandomCases(unsigned seed) : rng_(seed) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    raw_t bound(int32_t c) { return chance(50) ? zones::strictBound(c) : zones::nonStrictBound(c); }

    // Up to `count` random bounds with constants up to 8, each kept when
    // it leaves the zone non-empty; some tie two clocks at a distance, so
    // that delays end exactly where guards begin.
    void constrain(Matrix& m, int dim, int count) {
        for (int n = 0; n < count && dim > 1; ++n) {
            const int i = uniform(0, dim - 1);
            const int j = uniform(0, dim - 1);
            if (i == j) continue;
            int32_t c = uniform(0, 8);
            if (i == 0 || (j != 0 && chance(40))) c = -c;
            Matrix trial = m;
            const bool tie = chance(20);
            const bool kept = tie ? zones::dbmConstrain(trial.data(), dim, i, j, zones::nonStrictBound(c)) &&
                                        zones::dbmConstrain(trial.data(), dim, j, i, zones::nonStrictBound(-c))
                                  : zones::dbmConstrain(trial.data(), dim, i, j, bound(c));
            if (kept) m = trial;
        }
    }

    // Upper bounds and differences, as invariants are.
    Matrix invariant(int dim) {
        Matrix m = unconstrained(dim);
        for (int k = 1; k < dim; ++k) {
            if (chance(70)) {
                Matrix trial = m;
                if (zones::dbmConstrain(trial.data(), dim, k, 0, bound(uniform(1, 9)))) m = trial;
            }
            if (k > 1 && chance(20)) {
                Matrix trial = m;
                if (zones::dbmConstrain(trial.data(), dim, k, uniform(1, k - 1), bound(uniform(-3, 3)))) m = trial;
            }
        }
        return m;
    }

    Case next() {
        for (;;) {
            Case c;
            c.dim = uniform(1, kLargestDim);
            c.mayDelay = chance(75);
            const Matrix inv = invariant(c.dim);
            c.asked = unconstrained(c.dim);
            constrain(c.asked, c.dim, uniform(0, 5));
            // Mostly a zone within the invariants, as the search has.
            if (chance(70) && !zones::dbmIntersect(c.asked.data(), inv.data(), c.dim)) continue;
            c.reach = c.asked;
            if (c.mayDelay) zones::dbmUp(c.reach.data(), c.dim);
            if (!zones::dbmIntersect(c.reach.data(), inv.data(), c.dim)) continue;
            const int count = uniform(0, 5);
            for (int n = 0; n < count; ++n) {
                Matrix p = unconstrained(c.dim);
                constrain(p, c.dim, uniform(1, 4));
                if (zones::dbmIntersect(p.data(), inv.data(), c.dim)) c.preImages.push_back(p);
            }
            return c;
        }
    }

private:
    std::mt19937 rng_;
};

class DeadlockedZonesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zones::ddInit(64, 10000, 10000), 0);
        zones::ddSetCollectHook(nullptr);
        zones::ddSetRehashHook(nullptr);
        zones::ddAddClocks(kLadderClocks + 1);
    }
    void TearDown() override { zones::ddDone(); }

    static zones::CDDHandle diagram(const Matrix& m, int dim) {
        return zones::CDDHandle(zones::ddFromZone(m.data(), dim));
    }

    // asked minus the (time predecessors of the) pre-images, reduced.
    static zones::CDDHandle byDefinition(const Case& c) {
        zones::CDDHandle rest = diagram(c.asked, c.dim);
        for (Matrix p : c.preImages) {
            if (c.mayDelay) zones::dbmDown(p.data(), c.dim, 1);
            zones::CDDHandle enabled = diagram(p, c.dim);
            rest.reset(zones::ddApply(rest, zones::ddNegate(enabled), 0));
        }
        return zones::CDDHandle(zones::ddReduce(rest));
    }

    static bool sameSet(zones::ddref_t a, zones::ddref_t b) {
        zones::CDDHandle difference(zones::ddApply(a, b, 1));
        return zones::ddReduce(difference) == zones::ddFalse;
    }

    void start(const Case& c) {
        zones.start(c.reach.data(), c.dim, c.mayDelay);
        for (const Matrix& p : c.preImages) zones.addPreImage(p.data());
    }

    // The zones a reduced diagram is cut into, in the order of extraction.
    static std::vector<Matrix> extracted(zones::CDDHandle diagram, int dim) {
        std::vector<Matrix> parts;
        while (diagram.get() != zones::ddFalse) {
            Matrix part(static_cast<size_t>(dim * dim));
            diagram.reset(zones::ddExtractZone(diagram, part.data(), dim));
            diagram.reset(zones::ddReduce(diagram));
            parts.push_back(part);
        }
        return parts;
    }

    search::DeadlockedZones zones;
};

TEST_F(DeadlockedZonesTest, AgreesWithTheDefinitionOnRandomCases) {
    RandomCases cases(20260);
    int deadlocked = 0;
    int live = 0;
    for (int n = 0; n < 4000; ++n) {
        const Case c = cases.next();
        SCOPED_TRACE(c.text());
        const zones::CDDHandle expected = byDefinition(c);
        zones::CDDHandle asked = diagram(c.asked, c.dim);
        zones::CDDHandle expectedLive(zones::ddReduce(zones::ddApply(asked, zones::ddNegate(expected), 0)));
        start(c);
        const zones::CDDHandle found = zones.deadlockedDiagram(c.asked.data());
        ASSERT_TRUE(sameSet(found, expected));
        start(c);
        ASSERT_EQ(zones.anyDeadlocked(c.asked.data()), expected.get() != zones::ddFalse);
        start(c);
        ASSERT_EQ(zones.anyLive(c.asked.data()), expectedLive.get() != zones::ddFalse);
        deadlocked += expected.get() != zones::ddFalse;
        live += expectedLive.get() != zones::ddFalse;
    }
    // Both answers come often enough for the table to mean something.
    EXPECT_GT(deadlocked, 1000);
    EXPECT_GT(live, 1000);
}

// The clock ladder: A under c_i <= i + 5 for each of 20 clocks, one edge
// on c_i >= i + 1 per clock; the pre-image of edge i is that guard within
// the invariant. From the zone of the invariant some clock always reaches
// its guard first, so nothing is deadlocked, although the union of the
// time predecessors of any few pre-images is a maximum over clocks. With
// the last guard out of reach the answer is the one zone where c_20 leads
// every other clock by more than 4 past its own guard.
TEST_F(DeadlockedZonesTest, ClockLadderAnswersWithAsManyZonesAsTheAnswerHas) {
    const int dim = kLadderClocks + 1;
    Matrix box = unconstrained(dim);
    for (int i = 1; i < dim; ++i) zones::dbmConstrain(box.data(), dim, i, 0, zones::nonStrictBound(i + 5));
    for (bool lastOutOfReach : {false, true}) {
        SCOPED_TRACE(lastOutOfReach ? "last guard out of reach" : "every guard in reach");
        zones.start(box.data(), dim, true);
        for (int i = 1; i < dim; ++i) {
            if (lastOutOfReach && i == kLadderClocks) continue;
            Matrix guard = box;
            ASSERT_TRUE(zones::dbmConstrain(guard.data(), dim, 0, i, zones::nonStrictBound(-(i + 1))));
            zones.addPreImage(guard.data());
        }
        const std::vector<Matrix> parts = extracted(zones.deadlockedDiagram(box.data()), dim);
        if (!lastOutOfReach) {
            EXPECT_TRUE(parts.empty());
            continue;
        }
        Matrix leading = box;
        for (int i = 1; i < kLadderClocks; ++i)
            zones::dbmConstrain(leading.data(), dim, i, kLadderClocks, zones::strictBound(i - kLadderClocks - 4));
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0], leading) << describe(parts[0], dim);
    }
}

}  // namespace
