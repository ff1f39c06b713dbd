#include <gtest/gtest.h>

#include "LivenessFixture.h"
#include "VerifierFixture.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/ReachabilityFilter.h"
#include "verifier/LeadsToChecker.h"
#include "verifier/SearchLists.h"
#include "zones/Cdd.h"
#include "zones/CddTesting.h"

using namespace model;

namespace {

namespace keys = search::keys;

using fixtures::clockConstraints;
using fixtures::discrete;
using verifiertest::inLocation;
using verifiertest::LivenessTest;
using verifiertest::Pairs;
using verifiertest::xAtLeast;
using verifiertest::xAtMost;
using verifiertest::xBetween;

constexpr int kA = 0;
constexpr int kB = 1;
constexpr int kC = 2;

TCTLExpressionHandle always() { return clockConstraints({}); }
TCTLExpressionHandle in(int local) { return discrete(inLocation(local)); }

// The sampler S on a new clock y: one location L (y <= period) with a
// self-loop on y >= 1 that resets y.
void addSampler(fixtures::HandBuiltSystem& network, int32_t period) {
    const int y = network.clock("y");
    fixtures::ProcessSpec& sampler = network.process("S");
    sampler.location("L").invariant(clockConstraints({fixtures::atMost(y, 0, period)}));
    sampler.edge(0, 0)
        .clockGuard(clockConstraints({fixtures::atMost(0, y, -1)}))
        .update(fixtures::resetClock(y, 0))
        .resetting({y});
}

// A (x <= 10) with a self-loop on x >= 5, resetting x or not.
auto selfLoop(bool reset) {
    return [reset](fixtures::ProcessSpec& p) {
        p.location("A").invariant(clockConstraints({xAtMost(10)}));
        auto& loop = p.edge(kA, kA).clockGuard(clockConstraints({xAtLeast(5)}));
        if (reset) loop.update(fixtures::resetClock(1, 0)).resetting({1});
    };
}

TEST_F(LivenessTest, SelfLoopClosesTheCycleAtOnceOrThroughTheRefinement) {
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "with reset" : "without reset");
        SetUp();
        build(selfLoop(reset));
        makeChecker(always());
        // Record 0 is the start, record 1 its successor round the loop,
        // which the trace keeps although the stack refused the state.
        EXPECT_EQ(searchFromInitial(), (Pairs{{0, 1}}));
        EXPECT_EQ(checker->stack().cycleTests(), 1);
        EXPECT_EQ(store->size(), 2);
        EXPECT_EQ(lastEdgeTo(1), 0);
        checker->finish();
        TearDown();
    }
}

// A run into a location outside φ is no witness; the states explored for it
// stay passed, so a later start inside them ends at once.
TEST_F(LivenessTest, SecondStartCoveredByAnEarlierSearchEndsAtOnce) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A").invariant(clockConstraints({xAtMost(2)}));
        p.location("B").invariant(clockConstraints({xAtMost(3)}));
        p.location("C");
        p.edge(kA, kB).clockGuard(clockConstraints({xAtLeast(1)}));
        p.edge(kB, kC).clockGuard(clockConstraints({xAtLeast(3)}));
    });
    makeChecker(discrete(fixtures::expressionOf([](PublicState* s) { return s->location(0)->localIndex() != kC; })));
    EXPECT_EQ(searchFromInitial(), Pairs{});
    const long pushed = checker->stack().pushes();
    EXPECT_EQ(pushed, 2);
    EXPECT_EQ(search(state(kA, {xAtLeast(1), xAtMost(1)})), Pairs{});
    EXPECT_EQ(checker->stack().pushes(), pushed);
    EXPECT_EQ(checker->starts(), 2);
    checker->finish();
}

// The last transition delivered is explored first: A's edge 1 leads to C,
// where the run ends and is reported before B is looked at.
TEST_F(LivenessTest, TransitionsAreTakenInTheReverseOfTheirDelivery) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A").committedLocation();
        p.location("B");
        p.location("C");
        p.edge(kA, kB);
        p.edge(kA, kC);
    });
    makeChecker(always());
    Pairs pairs = searchFromInitial();
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.front().first, pairs.front().second);
    EXPECT_EQ(lastEdgeTo(pairs.front().first), 1);
    checker->finish();
}

// A location without edges and without invariant ends the run twice over:
// the deadlock detector and the unboundedness detector both report it.
TEST_F(LivenessTest, EndlessWaitWithoutEdgesIsReportedByBothDetectors) {
    build([](fixtures::ProcessSpec& p) { p.location("A"); });
    makeChecker(always());
    EXPECT_EQ(searchFromInitial(), (Pairs{{0, 0}, {0, 0}}));
    EXPECT_EQ(checker->deadlocks().diagramTests(), 1);
    checker->finish();
}

// A depth-first stack over a test's system, with the pairs it reports.
struct RecordedStack {
    explicit RecordedStack(System* system) {
        stack.connect(recorder.get());
        stack.setOption(keys::SYSTEM, system);
    }
    Pairs reported;
    std::unique_ptr<pipeline::Sink<std::pair<int, int>>> recorder =
        pipeline::makeSinkAdapter<std::pair<int, int>>([this](std::pair<int, int>* pair) {
            reported.push_back(*pair);
            return true;
        });
    verifier::DFSStack stack;
};

// The state that closes a cycle is the witness's last step and nothing
// more: it is reported with the stack state it meets, goes back to its pool
// and is refused, so that neither the detectors nor the transition filter
// after the stack ever see it.
TEST_F(LivenessTest, StateClosingACycleIsReportedGivenBackAndRefused) {
    build(selfLoop(true));
    RecordedStack recorded(system.get());
    verifier::DFSStack& stack = recorded.stack;
    const Edge* loop[] = {system->processes()[0]->getEdges()[0].get(), nullptr};
    search::TransitionItem start{state(kA, xBetween(0, 10)), search::emptyEdgeArray()};
    start.first->setTraceIndex(3);
    search::TransitionItem round{state(kA, xBetween(0, 10)), internEdgeArray(loop)};
    round.first->setTraceIndex(7);
    EXPECT_TRUE(stack.put(&start));
    const int outstanding = pools.outstanding();
    EXPECT_FALSE(stack.put(&round));
    EXPECT_EQ(recorded.reported, (Pairs{{3, 7}}));
    EXPECT_EQ(stack.depth(), 1);
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), outstanding - 1) << "the closing state is not back in its pool";
    }
    stack.clear();
}

// N = A with 0 <= x <= 3, then B with x = 0, then A with 2 <= x <= 10 by
// B -> A on x >= 1. The new state meets N, but the valuations that go from B
// round to it (x >= 1) miss B's zone: no cycle, and the state is pushed.
TEST_F(LivenessTest, CycleTestAnswersNoWhereThePathMissesAStackZone) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A");
        p.location("B");
        p.edge(kA, kB);
        p.edge(kB, kA).clockGuard(clockConstraints({xAtLeast(1)}));
    });
    RecordedStack recorded(system.get());
    verifier::DFSStack& stack = recorded.stack;
    const auto& edges = system->processes()[0]->getEdges();
    const Edge* aToB[] = {edges[0].get(), nullptr};
    const Edge* bToA[] = {edges[1].get(), nullptr};
    search::TransitionItem n{state(kA, xBetween(0, 3)), search::emptyEdgeArray()};
    search::TransitionItem m{state(kB, xBetween(0, 0)), internEdgeArray(aToB)};
    search::TransitionItem s{state(kA, xBetween(2, 10)), internEdgeArray(bToA)};
    EXPECT_TRUE(stack.put(&n));
    EXPECT_TRUE(stack.put(&m));
    EXPECT_TRUE(stack.put(&s));
    EXPECT_EQ(recorded.reported, Pairs{});
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(stack.cycleTests(), 1);
    stack.clear();
    EXPECT_THROW(stack.pop(), base::Bug);
}

// Verdict-shaped checks on the small model: A (x <= 5) -> B on x >= 2, doing
// i = 1 and x = 0; B has no edges. E[] A finds nothing; E[] not B (A<> B)
// finds nothing; E[] B finds B's endless wait.
TEST_F(LivenessTest, SmallModelWitnesses) {
    struct Row {
        const char* name;
        TCTLExpressionHandle formula;
        bool found;
    };
    buildSmallModel();
    const Row rows[] = {
        {"E[] P.A", in(kA), false},
        {"E[] not P.B", in(kB)->negate(), false},
        {"E[] P.A or x >= 100", new OrExpr(in(kA), clockConstraints({xAtLeast(100)})), false},
        {"E[] true", always(), true},
        {"E[] x <= 3 (convex, leaves A in time)", clockConstraints({xAtMost(3)}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeChecker(row.formula);
        EXPECT_EQ(!searchFromInitial().empty(), row.found);
        checker->finish();
        checker.reset();
    }
}

// A guard that cannot be evaluated fails first in the deadlock detector's
// transition filter, on the stack's own state: the error passes, every state
// goes back to its pool exactly once (the pool audit fails the test at a
// second release), and the checker can search again.
TEST_F(LivenessTest, GuardFailingInsideTheDetectorReleasesEveryStateOnce) {
    build([this](fixtures::ProcessSpec& p) {
        p.location("A").invariant(clockConstraints({xAtMost(5)}));
        p.location("B");
        p.edge(kA, kB).guard(fixtures::throwWhen(i, 0, "Division by zero", 7, fixtures::constant(1)));
    });
    makeChecker(in(kA));
    for (int round = 0; round < 2; ++round) {
        EXPECT_THROW(searchFromInitial(), CannotEvaluateExpression);
        EXPECT_TRUE(checker->stack().isEmpty());
        if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
    }
    checker->finish();
}

// The deadlock detector decides with zones alone: with every diagram node
// too wide for the package, the search ends as it does without the limit,
// the package reports no refused node, and no diagram is left.
TEST_F(LivenessTest, DeadlockDetectionMakesNoDiagram) {
    build(selfLoop(true));
    std::FILE* diagnostics = std::tmpfile();
    ASSERT_NE(diagnostics, nullptr);
    zones::cddtest::setDiagnostics(diagnostics);
    makeChecker(always());
    zones::cddtest::setWidthLimit(1);
    EXPECT_EQ(searchFromInitial(), (Pairs{{0, 1}}));
    EXPECT_GT(checker->deadlocks().diagramTests(), 0);
    zones::cddtest::setWidthLimit(0);
    EXPECT_EQ(std::ftell(diagnostics), 0);
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
    checker->finish();
    checker.reset();
    zones::cddtest::collectAll();
    int64_t live = 0;
    for (const auto& manager : zones::cddtest::census()) live += manager.live;
    EXPECT_EQ(live, 0);
    zones::cddtest::setDiagnostics(nullptr);
    std::fclose(diagnostics);
}

// One transition that gives several states (time passing after it through
// the clauses of a formula) puts them one after another; each follows the
// state the transition left, none follows the other. Here A -> B gives B
// with x >= 5 and B with any x, which covers it: no cycle between the two.
// B -> A on 1 <= x <= 2, resetting x, then closes the cycle A, B, A through
// the second only (B with x >= 5 cannot take that edge); B's self-loop
// closes one with the first once the search backs up to it.
TEST_F(LivenessTest, StatesOfOneTransitionAreNoPathOfEachOther) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A");
        p.location("B");
        p.edge(kA, kB);
        p.edge(kB, kA)
            .clockGuard(clockConstraints({xAtLeast(1), xAtMost(2)}))
            .update(fixtures::resetClock(1, 0))
            .resetting({1});
        p.edge(kB, kB);
    });
    RecordedStack recorded(system.get());
    verifier::DFSStack& stack = recorded.stack;
    const auto& edges = system->processes()[0]->getEdges();
    const Edge* aToB[] = {edges[0].get(), nullptr};
    const Edge* bToA[] = {edges[1].get(), nullptr};
    const Edge* bToB[] = {edges[2].get(), nullptr};
    const auto put = [&](int local, const std::vector<zones::constraint_t>& zone, ConstEdgeArray taken, int index) {
        search::TransitionItem item{state(local, zone), taken};
        item.first->setTraceIndex(index);
        return stack.put(&item);
    };
    stack.beginSuccessors();
    EXPECT_TRUE(put(kA, xBetween(0, 3), search::emptyEdgeArray(), 0));
    stack.beginSuccessors();
    EXPECT_TRUE(put(kB, {xAtLeast(5)}, internEdgeArray(aToB), 1));
    EXPECT_TRUE(put(kB, {}, internEdgeArray(aToB), 2));
    EXPECT_EQ(recorded.reported, Pairs{});
    EXPECT_EQ(stack.cycleTests(), 0);
    stack.beginSuccessors();
    EXPECT_FALSE(put(kA, xBetween(0, 2), internEdgeArray(bToA), 3));
    EXPECT_EQ(recorded.reported, (Pairs{{0, 3}}));

    stack.pop();
    stack.beginSuccessors();
    EXPECT_FALSE(put(kB, {xAtLeast(5)}, internEdgeArray(bToB), 4));
    EXPECT_EQ(recorded.reported, (Pairs{{0, 3}, {1, 4}}));
    EXPECT_EQ(stack.depth(), 2);
    stack.clear();
}

// Beside a sampler S that loops on y every 1 to 5 time units (y <= 5,
// y >= 1, y reset), timers T1 and T2 wait in Idle for their clocks to reach
// `wait`, fire and come back, resetting them. Round the loop Idle's zones
// grow a period a round (x - y in [k, 5k] after k rounds), about wait / 5 of
// them before the normalisation frees x - y from above and the loop closes
// a cycle, the witness of E[] T1.Idle. Each new zone meets those of about
// the last 4k / 5 rounds: the cycle test's work per state stays the same
// whatever the wait, where tried against every stack state met, or refined
// until it decides, it grew with the wait. With T2 beside, the search
// takes T2's firings first, each of which starts the loop's rounds over:
// more states, still a bounded number per round of T1's wait.
TEST_F(LivenessTest, CycleTestsWorkAsMuchPerStateWhateverTheConstantBesideAFastLoop) {
    struct Work {
        long pushes;
        long tests;
        long rounds;
        long preImages;
    };
    const auto workAt = [this](int32_t wait, int timers) {
        SetUp();
        buildNetwork([this, wait, timers](fixtures::HandBuiltSystem& network) {
            addSampler(network, 5);
            for (int t = 1; t <= timers; ++t) {
                const int clock = t == 1 ? x : network.clock("x" + std::to_string(t));
                fixtures::ProcessSpec& timer = network.process("T" + std::to_string(t));
                timer.location("Idle");
                timer.location("Fired");
                timer.edge(kA, kB)
                    .clockGuard(clockConstraints({fixtures::atMost(0, clock, -wait)}))
                    .update(fixtures::resetClock(clock, 0))
                    .resetting({clock});
                timer.edge(kB, kA).update(fixtures::resetClock(clock, 0)).resetting({clock});
            }
        });
        const auto firstTimerIdle = [](PublicState* s) { return s->location(1)->localIndex() == kA; };
        makeChecker(discrete(fixtures::expressionOf(firstTimerIdle)));
        EXPECT_EQ(searchFromInitial().size(), 1u);
        const verifier::DFSStack& stack = checker->stack();
        const Work work{stack.pushes(), stack.cycleTests(), stack.refinementRounds(), stack.preImages()};
        checker->finish();
        TearDown();
        return work;
    };
    // The timers beside the sampler, and the most states pushed per round
    // of the loop before the cycle closes.
    for (const auto& [timers, perRound] : {std::pair{1, 1}, std::pair{2, 3}}) {
        SCOPED_TRACE(std::to_string(timers) + " timers");
        const Work small = workAt(400, timers);
        const Work large = workAt(1600, timers);
        for (const auto& [wait, work] : {std::pair{400, small}, std::pair{1600, large}}) {
            EXPECT_GE(work.pushes, wait / 5) << wait;
            EXPECT_LE(work.pushes, perRound * (wait / 5) + 5) << wait;
        }
        // Per state pushed, at the larger wait no more than a quarter more
        // than at the smaller (the same but for the ends of the path).
        const auto atMostAsMuch = [&](long largeCount, long smallCount) {
            return 4 * largeCount * small.pushes <= 5 * smallCount * large.pushes;
        };
        EXPECT_TRUE(atMostAsMuch(large.tests, small.tests)) << large.tests << " tests, " << small.tests << " before";
        EXPECT_TRUE(atMostAsMuch(large.rounds, small.rounds))
            << large.rounds << " rounds, " << small.rounds << " before";
        EXPECT_TRUE(atMostAsMuch(large.preImages, small.preImages))
            << large.preImages << " pre-images, " << small.preImages << " before";
    }
}

// A path of A states far apart, then one equal to the first: more states
// of A lie between than the test looks at, and none meets the new one, yet
// the equal one closes the cycle, as it must for the search to end.
TEST_F(LivenessTest, EqualStateClosesACycleBeyondTheStatesTheTestLooksAt) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A");
        p.edge(kA, kA);
    });
    RecordedStack recorded(system.get());
    verifier::DFSStack& stack = recorded.stack;
    const Edge* loop[] = {system->processes()[0]->getEdges()[0].get(), nullptr};
    const auto put = [&](int32_t lower, ConstEdgeArray taken, int index) {
        search::TransitionItem item{state(kA, xBetween(lower, lower + 1)), taken};
        item.first->setTraceIndex(index);
        return stack.put(&item);
    };
    EXPECT_TRUE(put(0, search::emptyEdgeArray(), 0));
    const int between = verifier::DFSStack::kAlikeExamined + 4;
    for (int k = 1; k <= between; ++k) EXPECT_TRUE(put(3 * k, internEdgeArray(loop), k));
    EXPECT_FALSE(put(0, internEdgeArray(loop), between + 1));
    EXPECT_EQ(recorded.reported, (Pairs{{0, between + 1}}));
    EXPECT_EQ(stack.cycleTests(), 0);
    stack.clear();
}

// p --> q over the small model, with the reachability search of the model
// checker feeding the liveness checker.
class LeadsToTest : public LivenessTest {
protected:
    // Runs p --> q from the initial state; answers whether a counterexample
    // was reported.
    bool counterexample(const TCTLExpressionHandle& p, const TCTLExpressionHandle& q, bool widened = false) {
        reach = search::makeReachabilityFilter(registry);
        static const bool kReuse = false;
        static const bool kSilent = true;
        reach->setOption(keys::REUSE, &kReuse);
        reach->setOption(keys::PWLISTFACTORY, &verifier::makePassedWaitingList);
        reach->setOption(keys::SYSTEM, system.get());
        reach->setOption(keys::TRACESTORE, nullptr);
        carrier = new OrExpr(p, q);
        reach->setOption(keys::EXPRESSION_INFO, &info);
        reach->setOption(keys::SILENT, &kSilent);
        leadsTo = verifier::makeLeadsToChecker(*reach, registry);
        sink = std::make_unique<verifiertest::RecordingStopSink>(*leadsTo);
        leadsTo->connect(sink.get());
        configure(*leadsTo, carrier, widened);
        GlobalState* initial = system->initialState();
        initial->setTraceIndex(store->push(ConstEdgeArray(), -1));
        HeldState held(initial);
        leadsTo->put(initial);
        leadsTo->finish();
        return !sink->pairs.empty();
    }

    void TearDown() override {
        leadsTo.reset();
        reach.reset();
        carrier = nullptr;
        LivenessTest::TearDown();
    }

    TCTLExpressionHandle carrier;
    std::unique_ptr<search::ReachabilityFilter> reach;
    std::unique_ptr<verifier::LeadsToChecker> leadsTo;
};

TEST_F(LeadsToTest, VerdictsOnTheSmallModel) {
    struct Row {
        const char* name;
        std::function<TCTLExpressionHandle()> p;
        std::function<TCTLExpressionHandle()> q;
        bool counterexample;
    };
    const Row rows[] = {
        {"P.A --> i == 1", [] { return in(kA); }, [this] { return discrete(fixtures::compareInteger(i, fixtures::Compare::Equal, 1)); }, false},
        {"P.A --> P.B", [] { return in(kA); }, [] { return in(kB); }, false},
        {"true --> P.B", [] { return always(); }, [] { return in(kB); }, false},
        {"P.B --> P.A", [] { return in(kB); }, [] { return in(kA); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        buildSmallModel();
        EXPECT_EQ(counterexample(row.p(), row.q()), row.counterexample);
        TearDown();
    }
}

TEST_F(LeadsToTest, NoStateSatisfyingPNeverStartsTheLivenessSearch) {
    buildSmallModel();
    EXPECT_FALSE(counterexample(discrete(fixtures::compareInteger(i, fixtures::Compare::Equal, 5)), in(kA)));
    EXPECT_EQ(leadsTo->liveness().starts(), 0);
}

// Not true is false everywhere: each p-state enters the liveness search and
// is dropped by its delay filter before anything is pushed.
TEST_F(LeadsToTest, ConsequenceTrueDropsEveryPStateAtOnce) {
    buildSmallModel();
    EXPECT_FALSE(counterexample(in(kA), always()));
    EXPECT_EQ(leadsTo->liveness().starts(), 1);
    EXPECT_EQ(leadsTo->liveness().stack().pushes(), 0);
}

// A ring of ten locations, each left within 2 for the next (x <= 2,
// x >= 1, x reset): every state satisfies p = true, and every run meets q =
// L5. The searches from the ten p-states avoid L5 round the same ring, and
// share what they pass: together they push each state once, no more than
// the reachability search visits (searched afresh each, they would push
// 45).
TEST_F(LeadsToTest, SearchesFromTheLeftSideShareTheStatesTheyPass) {
    constexpr int kRing = 10;
    build([](fixtures::ProcessSpec& p) {
        p.locationsNamed(kRing);
        for (int l = 0; l < kRing; ++l) {
            p.locations[static_cast<size_t>(l)].invariant(clockConstraints({xAtMost(2)}));
            p.edge(l, (l + 1) % kRing)
                .clockGuard(clockConstraints({xAtLeast(1)}))
                .update(fixtures::resetClock(1, 0))
                .resetting({1});
        }
    });
    EXPECT_FALSE(counterexample(always(), in(5)));
    EXPECT_EQ(leadsTo->liveness().starts(), kRing);
    EXPECT_LE(leadsTo->liveness().stack().pushes(), reach->passedWaitingList()->visitedCount());
}

// A (x <= 1) goes to C (x <= 1) at once and to B on x >= 1; C goes to B on
// x >= 1. With p = A or C and q = B, the search from A already passes C, so
// the later search from the reached C stops at once.
TEST_F(LeadsToTest, LaterSearchStopsWhereAnEarlierOneWent) {
    build([](fixtures::ProcessSpec& p) {
        p.location("A").invariant(clockConstraints({xAtMost(1)}));
        p.location("B");
        p.location("C").invariant(clockConstraints({xAtMost(1)}));
        p.edge(kA, kC);
        p.edge(kA, kB).clockGuard(clockConstraints({xAtLeast(1)}));
        p.edge(kC, kB).clockGuard(clockConstraints({xAtLeast(1)}));
    });
    auto aOrC = discrete(fixtures::expressionOf([](PublicState* s) { return s->location(0)->localIndex() != kB; }));
    EXPECT_FALSE(counterexample(aOrC, in(kB)));
    EXPECT_EQ(leadsTo->liveness().starts(), 2);
    EXPECT_EQ(leadsTo->liveness().stack().pushes(), 2);
}

// S loops every time unit on y beside T, which waits in W (its first
// location) to go to V; with p = T.W and q = T.V, the leads-to's search
// normalising as the model checker's does for a leads-to, its liveness
// searches over the largest constant of each clock or, `widened`, over
// lower/upper bounds. Answers whether a counterexample was reported and the
// states the liveness searches pushed.
class SamplerBesideTimerTest : public LeadsToTest {
protected:
    static constexpr int32_t kWait = 200;

    std::pair<bool, long> check(bool widened, const std::function<void(fixtures::ProcessSpec&)>& timer) {
        SetUp();
        buildNetwork([&](fixtures::HandBuiltSystem& network) {
            addSampler(network, 1);
            timer(network.process("T"));
        });
        const auto timerIn = [](int local) {
            return discrete(
                fixtures::expressionOf([local](PublicState* s) { return s->location(1)->localIndex() == local; }));
        };
        registry.alias(search::names::NORMALISATION, search::names::LU_LOCAL_NORMALISATION);
        const bool found = counterexample(timerIn(kA), timerIn(kB), widened);
        const long pushed = leadsTo->liveness().stack().pushes();
        TearDown();
        return {found, pushed};
    }
};

// T may leave W once x >= 200, or stay there for ever as the loop goes
// round: the leads-to fails by a cycle. Over the largest constants the
// liveness search keeps x - y apart up to 200, a state a round, before the
// zones repeat; widened, x has no upper constant, its lower bounds go, and
// the zones of W grow round the loop: the next covers the first and closes
// the cycle.
TEST_F(SamplerBesideTimerTest, WidenedSearchClosesTheCycleWithinAFewRounds) {
    const auto timer = [](fixtures::ProcessSpec& t) {
        t.location("W");
        t.location("V");
        t.edge(kA, kB).clockGuard(clockConstraints({xAtLeast(kWait)}));
    };
    const auto [widenedFound, widenedPushes] = check(true, timer);
    EXPECT_TRUE(widenedFound);
    EXPECT_LE(widenedPushes, 4);
    // The control: over the largest constants the search goes round about
    // as many times as the wait is long.
    const auto [exactFound, exactPushes] = check(false, timer);
    EXPECT_TRUE(exactFound);
    EXPECT_GE(exactPushes, kWait / 2);
}

// T must leave W (x <= 200) by x <= 200: the leads-to holds. Widened, no
// lower constant of x is read in W and its upper bound goes with the rest;
// a zone of W that kept x past 200 would hold valuations that can neither
// wait nor leave, a blocked end that no run has.
TEST_F(SamplerBesideTimerTest, WidenedZonesKeepTheInvariantsOfTheirLocations) {
    const auto timer = [](fixtures::ProcessSpec& t) {
        t.location("W").invariant(clockConstraints({xAtMost(kWait)}));
        t.location("V");
        t.edge(kA, kB).clockGuard(clockConstraints({xAtMost(kWait)}));
    };
    for (bool widened : {true, false}) EXPECT_FALSE(check(widened, timer).first) << widened;
}

}  // namespace
