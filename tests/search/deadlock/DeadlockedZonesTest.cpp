// DeadlockedZones against the definition on random small cases. A valuation
// asked about is deadlocked when it lies in the time predecessors of no
// pre-image (in no pre-image, where time may not pass); pre-images lie
// within the invariants, so nothing outside them is enabled. The definition
// is computed with diagrams, one subtraction after another and nothing
// else, as the deadlock check did before it followed the delay; the zones
// answered are compared with it as sets, through their diagrams, on both
// ways of computing them (through a diagram and as a difference of zones).
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/RuntimeError.h"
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

    static void start(search::DeadlockedZones& zones, const Case& c) {
        zones.start(c.reach.data(), c.dim, c.mayDelay);
        for (const Matrix& p : c.preImages) zones.addPreImage(p.data());
    }

    static std::vector<Matrix> copies(const zones::fednode_t* chain, int dim) {
        std::vector<Matrix> all;
        for (const zones::fednode_t* node = chain; node != nullptr; node = node->next)
            all.emplace_back(zones::fedMatrix(node), zones::fedMatrix(node) + dim * dim);
        return all;
    }

    // The union of the zones, which must be pairwise disjoint and, with
    // `checkPairs`, no two of which may make a zone together.
    static zones::CDDHandle unionOfParts(const std::vector<Matrix>& parts, int dim, bool checkPairs = true) {
        zones::CDDHandle all(zones::ddFalse);
        for (size_t a = 0; a < parts.size(); ++a) {
            zones::CDDHandle one = diagram(parts[a], dim);
            zones::CDDHandle overlap(zones::ddReduce(zones::ddApply(all, one, 0)));
            EXPECT_EQ(overlap.get(), zones::ddFalse) << "part " << a << " overlaps an earlier one";
            all.reset(unite(all, one));
            for (size_t b = 0; b < a && checkPairs; ++b) {
                Matrix hull = parts[a];
                zones::dbmConvexHull(hull.data(), parts[b].data(), dim);
                zones::CDDHandle pair(unite(one, diagram(parts[b], dim)));
                zones::CDDHandle outside(zones::ddReduce(zones::ddApply(diagram(hull, dim), zones::ddNegate(pair), 0)));
                EXPECT_NE(outside.get(), zones::ddFalse) << "parts " << b << " and " << a << " make a zone together";
            }
        }
        return all;
    }

    static zones::ddref_t unite(zones::ddref_t a, zones::ddref_t b) {
        return zones::ddNegate(zones::ddApply(zones::ddNegate(a), zones::ddNegate(b), 0));
    }

    search::DeadlockedZones zones;
    // The same with no room for a diagram: the difference of zones.
    search::DeadlockedZones byZones{search::DeadlockLimits{search::kMaxDeadlockedZones, search::kMaxZoneSteps, 0}};
    // Another, whose questions try the diagram before the candidates.
    search::DeadlockedZones diagramFirst;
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
        for (search::DeadlockedZones* way : {&zones, &byZones}) {
            SCOPED_TRACE(way == &zones ? "both ways" : "zones only");
            start(*way, c);
            const zones::CDDHandle found = unionOfParts(copies(way->deadlockedZones(c.asked.data()), c.dim), c.dim);
            ASSERT_TRUE(sameSet(found, expected));
            start(*way, c);
            const zones::CDDHandle foundLive = unionOfParts(copies(way->liveZones(c.asked.data()), c.dim), c.dim);
            ASSERT_TRUE(sameSet(foundLive, expectedLive));
            start(*way, c);
            ASSERT_EQ(way->anyDeadlocked(c.asked.data()), expected.get() != zones::ddFalse);
            start(*way, c);
            ASSERT_EQ(way->anyLive(c.asked.data()), expectedLive.get() != zones::ddFalse);
        }
        // Tried diagram first, the same zones in the same order.
        start(zones, c);
        const std::vector<Matrix> parts = copies(zones.deadlockedZones(c.asked.data()), c.dim);
        start(diagramFirst, c);
        ASSERT_EQ(copies(diagramFirst.deadlockedZones(c.asked.data(), search::FirstTry::kDiagram), c.dim), parts);
        start(zones, c);
        const std::vector<Matrix> liveParts = copies(zones.liveZones(c.asked.data()), c.dim);
        start(diagramFirst, c);
        ASSERT_EQ(copies(diagramFirst.liveZones(c.asked.data(), search::FirstTry::kDiagram), c.dim), liveParts);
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
        const std::vector<Matrix> parts = copies(zones.deadlockedZones(box.data()), dim);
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

// Where delays end on a bound that a pre-image also has. Each case holds
// the state's zone, the zone asked about (within it), the invariant (reach
// is the state's zone delayed, or not, and cut by it) and the guards (each
// pre-image is a guard within reach).
struct EndCase {
    const char* name;
    int dim;
    bool mayDelay;
    std::vector<zones::constraint_t> state;
    std::vector<zones::constraint_t> asked;
    std::vector<zones::constraint_t> invariant;
    std::vector<std::vector<zones::constraint_t>> guards;
    // Whether the answer comes without any difference: no end point is
    // left outside the pre-images.
    bool noCandidate;
};

Matrix constrained(int dim, const std::vector<zones::constraint_t>& constraints) {
    Matrix m = unconstrained(dim);
    for (const zones::constraint_t& c : constraints) EXPECT_TRUE(zones::dbmConstrain(m.data(), dim, c.i, c.j, c.bound));
    return m;
}

TEST_F(DeadlockedZonesTest, DelaysEndingWhereAGuardBegins) {
    using zones::nonStrictBound;
    using zones::strictBound;
    const EndCase cases[] = {
        // Under y < 3, x - y = 2 delays towards x = 5, y = 3, at the lower
        // bound of the pre-image x >= 5, which no delay reaches: x reaches
        // 5 only as y reaches 3. So all of the zone asked about is
        // deadlocked. The zone asked about is narrower than the state, whose
        // delays go on past x = 5.
        {"strict ceiling approached where a non-strict lower bound begins", 3, true,
         {},
         {{1, 2, nonStrictBound(2)}, {2, 1, nonStrictBound(-2)}, {1, 0, nonStrictBound(4)}},
         {{2, 0, strictBound(3)}},
         {{{0, 1, nonStrictBound(-5)}}},
         false},
        // The state's own delays end at x < 5, and so the pre-image y >= 3
        // lies under it too: its difference x - y < 2 keeps out the point
        // x = 5, y = 3 that x - y = 2 approaches. Those valuations are
        // deadlocked; where x - y < 2 the guard is met.
        {"strict ceiling the pre-image's own", 3, true,
         {{1, 2, nonStrictBound(2)}, {2, 1, nonStrictBound(-1)}, {1, 0, nonStrictBound(2)}},
         {{1, 2, nonStrictBound(2)}, {2, 1, nonStrictBound(-1)}, {1, 0, nonStrictBound(2)}},
         {{1, 0, strictBound(5)}},
         {{{0, 2, nonStrictBound(-3)}}},
         false},
        // Every valuation delays past x > 4, where the edge is taken:
        // nothing is deadlocked, and the points beyond every constant all
        // lie in the pre-image, x = 4 included in none of them.
        {"no ceiling, a strict guard at the largest constant", 2, true,
         {{1, 0, nonStrictBound(2)}},
         {{1, 0, nonStrictBound(2)}},
         {},
         {{{0, 1, strictBound(-4)}}},
         true},
        // The same guard non-strict: x = 4 is the largest constant itself.
        {"no ceiling, a non-strict guard at the largest constant", 2, true,
         {{1, 0, nonStrictBound(2)}},
         {{1, 0, nonStrictBound(2)}},
         {},
         {{{0, 1, nonStrictBound(-4)}}},
         true},
        // Delays end at x = 5, inside the guard x >= 5: nothing left.
        {"non-strict ceiling inside the guard", 2, true,
         {{1, 0, nonStrictBound(2)}},
         {{1, 0, nonStrictBound(2)}},
         {{1, 0, nonStrictBound(5)}},
         {{{0, 1, nonStrictBound(-5)}}},
         true},
    };
    for (const EndCase& e : cases) {
        SCOPED_TRACE(e.name);
        Case c;
        c.dim = e.dim;
        c.mayDelay = e.mayDelay;
        c.asked = constrained(e.dim, e.asked);
        const Matrix inv = constrained(e.dim, e.invariant);
        c.reach = constrained(e.dim, e.state);
        if (c.mayDelay) zones::dbmUp(c.reach.data(), c.dim);
        ASSERT_TRUE(zones::dbmIntersect(c.reach.data(), inv.data(), c.dim));
        for (const auto& guard : e.guards) {
            Matrix p = constrained(e.dim, guard);
            if (zones::dbmIntersect(p.data(), c.reach.data(), c.dim)) c.preImages.push_back(p);
        }
        SCOPED_TRACE(c.text());
        const zones::CDDHandle expected = byDefinition(c);
        for (search::DeadlockedZones* way : {&zones, &byZones}) {
            start(*way, c);
            const zones::CDDHandle found = unionOfParts(copies(way->deadlockedZones(c.asked.data()), c.dim), c.dim);
            EXPECT_TRUE(sameSet(found, expected));
            EXPECT_EQ(way->lastCandidates() == 0, e.noCandidate);
            start(*way, c);
            EXPECT_EQ(way->anyDeadlocked(c.asked.data()), expected.get() != zones::ddFalse);
        }
    }
}

// Where time may not pass, 0 <= x <= 3a, 0 <= y <= 3b without the lines
// x = 3k + 1 for k < a and y = 3k + 1 for k < b: (a + 1) * (b + 1)
// rectangles, of which no two make a zone together.
Case gridCase(int a, int b) {
    const int dim = 3;
    Case c;
    c.dim = dim;
    c.mayDelay = false;
    c.asked = constrained(dim, {{1, 0, zones::nonStrictBound(3 * a)}, {2, 0, zones::nonStrictBound(3 * b)}});
    c.reach = c.asked;
    for (int clock : {1, 2}) {
        for (int k = 0; k < (clock == 1 ? a : b); ++k) {
            Matrix line = c.asked;
            EXPECT_TRUE(zones::dbmConstrain(line.data(), dim, clock, 0, zones::nonStrictBound(3 * k + 1)));
            EXPECT_TRUE(zones::dbmConstrain(line.data(), dim, 0, clock, zones::nonStrictBound(-(3 * k + 1))));
            c.preImages.push_back(line);
        }
    }
    return c;
}

// 34 * 34 rectangles: past the limit of zones, an error; within a higher
// limit, the answer. Whether there is a deadlocked valuation is answered
// all the same: it needs one piece, not all.
TEST_F(DeadlockedZonesTest, MoreZonesThanTheLimitIsAnError) {
    const Case c = gridCase(33, 33);
    search::DeadlockedZones wider{search::DeadlockLimits{2000, search::kMaxZoneSteps, search::kMaxDiagramSteps}};
    for (search::DeadlockedZones* way : {&zones, &byZones}) {
        start(*way, c);
        try {
            way->deadlockedZones(c.asked.data());
            ADD_FAILURE() << "no error";
        } catch (const model::RuntimeError& error) {
            EXPECT_STREQ(error.what(), search::kDeadlockTooLarge);
        }
        start(*way, c);
        EXPECT_TRUE(way->anyDeadlocked(c.asked.data()));
    }
    start(wider, c);
    const std::vector<Matrix> parts = copies(wider.deadlockedZones(c.asked.data()), c.dim);
    EXPECT_EQ(parts.size(), 34u * 34u);
    EXPECT_TRUE(sameSet(unionOfParts(parts, c.dim, false), byDefinition(c)));
}

// 25 * 40 rectangles: exactly as many zones as a deadlocked part may have,
// which is an answer, both ways; one zone fewer allowed, an error.
TEST_F(DeadlockedZonesTest, ExactlyTheLimitOfZonesIsAnAnswer) {
    const Case c = gridCase(24, 39);
    ASSERT_EQ(25 * 40, search::kMaxDeadlockedZones);
    for (search::DeadlockedZones* way : {&zones, &byZones}) {
        SCOPED_TRACE(way == &zones ? "both ways" : "zones only");
        start(*way, c);
        const zones::fednode_t* chain = nullptr;
        EXPECT_NO_THROW(chain = way->deadlockedZones(c.asked.data()));
        const std::vector<Matrix> parts = copies(chain, c.dim);
        EXPECT_EQ(parts.size(), static_cast<size_t>(search::kMaxDeadlockedZones));
        EXPECT_TRUE(sameSet(unionOfParts(parts, c.dim, false), byDefinition(c)));
    }
    for (int64_t diagramSteps : {search::kMaxDiagramSteps, int64_t{0}}) {
        SCOPED_TRACE(diagramSteps == 0 ? "zones only" : "diagram first");
        search::DeadlockedZones fewer{
            search::DeadlockLimits{search::kMaxDeadlockedZones - 1, search::kMaxZoneSteps, diagramSteps}};
        start(fewer, c);
        EXPECT_THROW(fewer.deadlockedZones(c.asked.data()), search::DeadlockTooLarge);
    }
}

// A difference that needs more steps than the limit allows is an error,
// however few zones it needs; the same question within the limit is
// answered. So is whether there is a deadlocked valuation at all: a search
// that ran out of steps before it found one knows nothing, and answering
// "none" would be a wrong verdict of `E<> deadlock`.
TEST_F(DeadlockedZonesTest, MoreStepsThanTheLimitIsAnError) {
    const int dim = 2;
    Case c;
    c.dim = dim;
    c.mayDelay = false;
    c.asked = constrained(dim, {{1, 0, zones::nonStrictBound(30)}});
    c.reach = c.asked;
    for (int k = 0; k <= 9; ++k)
        c.preImages.push_back(constrained(
            dim, {{1, 0, zones::nonStrictBound(3 * k + 1)}, {0, 1, zones::nonStrictBound(-(3 * k + 1))}}));
    search::DeadlockedZones few{search::DeadlockLimits{search::kMaxDeadlockedZones, 40, 0}};
    start(few, c);
    EXPECT_THROW(few.deadlockedZones(c.asked.data()), search::DeadlockTooLarge);
    start(few, c);
    EXPECT_THROW(few.anyDeadlocked(c.asked.data()), search::DeadlockTooLarge);
    start(byZones, c);
    EXPECT_EQ(copies(byZones.deadlockedZones(c.asked.data()), dim).size(), 11u);
    start(byZones, c);
    EXPECT_TRUE(byZones.anyDeadlocked(c.asked.data()));
}

}  // namespace
