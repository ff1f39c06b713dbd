/*
 * Checks a passed/waiting list that joins a state set, which remembers what was reached, to a
 * waiting order, which decides what is explored next. A shared table of cases runs on storage and
 * convex hull sets, each with a queue and a stack, and separate tests cover the factories,
 * failures, statistics and the broadcast of options. States enter through put, which answers
 * whether the state was new, and leave through next, after which the shared reference must be
 * released with true to discard the state or false to keep it. The counts of the list, its set and
 * the pools are compared along the way, so a lost or leaked entry shows.
 */
#include "search/lists/SimplePassedWaitingList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PassedWaitingFixture.h"
#include "base/Bug.h"
#include "search/sets/AbstractStateSet.h"
#include "search/JobOptionKeys.h"
#include "search/sets/StorageStateSet.h"

using namespace model;

using base::Bug;

namespace {

using pwtest::Discrete;
using pwtest::le;
using search::PassedWaitingList;
using search::SimplePassedWaitingList;
using search::StateKey;

// The three discrete parts differ from one another, so a state of one never covers a state of
// another, whatever their zones.
const Discrete kOne{0, 0, 1, 2};
const Discrete kTwo{1, 0, 1, 2};
const Discrete kThree{0, 1, 0, 0};

// One configuration to run the cases on. setKind and orderKind are the numbers the factories take,
// and reduce is passed on when the list is configured; name only labels failures.
struct ListKind {
    std::string name;
    int setKind;
    bool reduce;
    int orderKind;
};

// Builds six kinds, three for each order. The statistics tests take element 0 and so rely on the
// reducing storage with a queue coming first.
std::vector<ListKind> listKinds() {
    std::vector<ListKind> kinds;
    for (int order : {search::QueueOrderKind, search::StackOrderKind}) {
        const std::string suffix = order == search::QueueOrderKind ? ", queue" : ", stack";
        kinds.push_back({"storage (reduce)" + suffix, 0, true, order});
        kinds.push_back({"storage (copy)" + suffix, 0, false, order});
        kinds.push_back({"convex hull" + suffix, 1, false, order});
    }
    return kinds;
}

// Adds to the common list fixture a way to build a list of a given kind while keeping sight of the
// state set inside it, whose live entries and bytes the cases compare with the list's own counts.
class SimplePassedWaitingListTest : public pwtest::ListTest {
public:
    // A configured list; `set` is left pointing at its state set.
    std::unique_ptr<SimplePassedWaitingList<StateKey>> make(const ListKind& kind) {
        // The set is built apart from the list because its ownership moves into the list below;
        // the plain pointer has to be taken before that move.
        std::unique_ptr<search::StateSet<StateKey>> made = search::makeStateSetOfKind(kind.setKind);
        set = dynamic_cast<search::AbstractStateSet*>(made.get());
        std::unique_ptr<SimplePassedWaitingList<StateKey>> list =
            search::makeSimplePassedWaitingListOn(std::move(made), kind.orderKind);
        configure(*list, kind.reduce);
        return list;
    }

    // Not owned: the list returned by make owns the set, so this pointer is valid only while that
    // list lives, and the next make overwrites it.
    search::AbstractStateSet* set = nullptr;
};

// A named check. The fixture comes in as a parameter because the lambdas are not its members, and
// the kind is there for the case whose expectation depends on the order.
struct Case {
    std::string name;
    std::function<void(SimplePassedWaitingListTest&, PassedWaitingList&, const ListKind&)> run;
};

// Each case must hold for all the kinds, the convex hull included. Zones put for one discrete part
// are therefore nested: the hull of a bound of 3 and a bound of 5 is the zone with bound 5, the
// same result as keeping the larger zone. Zones that merely overlap could have a hull larger than
// both and would need separate expectations.
std::vector<Case> cases() {
    return {
        {"a second put of a state is refused and the state goes back to its pool",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             GlobalState* a = t.world->state(kOne, {le(1, 0, 3)});
             const int held = t.outstanding();
             EXPECT_TRUE(t.put(list, a));
             EXPECT_FALSE(t.put(list, a));
             EXPECT_FALSE(t.put(list, t.world->state(kOne, {le(1, 0, 2)})));
             // Only the state passed on is out, held by the sink.
             if (fixtures::PoolAccounting::kActive) {
                 // The count was taken after a was built. One of the two extra states is the
                 // smaller one built for the third put, the other is the accepted state in the
                 // sink; neither refused put adds to them.
                 EXPECT_EQ(t.outstanding(), held + 2);
             }
             EXPECT_EQ(t.sink.kept.size(), 1u);
             EXPECT_EQ(list.waitingCount(), 1);
             EXPECT_EQ(list.storedCount(), 1);
         }},
        {"a covering state is handed out once, in place of the covered one",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             GlobalState* covered = t.world->state(kOne, {le(1, 0, 3)});
             GlobalState* covering = t.world->state(kOne, {le(1, 0, 5)});
             EXPECT_TRUE(t.put(list, covered));
             EXPECT_TRUE(t.put(list, covering));
             // Both puts were accepted, yet one entry remains: the larger zone took the place of
             // the smaller one, which must not be handed out later or counted as visited.
             EXPECT_EQ(list.storedCount(), 1);
             const auto handedOut = t.drain(list);
             ASSERT_EQ(handedOut.size(), 1u);
             EXPECT_TRUE(handedOut[0]->equals(*covering));
             EXPECT_EQ(t.set->liveEntries(), 1);
             EXPECT_EQ(list.visitedCount(), 1);
         }},
        {"release(true) forgets the state, release(false) keeps it",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             GlobalState* a = t.world->state(kOne);
             GlobalState* b = t.world->state(kTwo);
             ASSERT_TRUE(t.put(list, a));
             ASSERT_TRUE(t.put(list, b));
             // Which state comes first depends on the order: a from a queue, b from a stack. The
             // checks below therefore find the other state by comparison instead of assuming one.
             GlobalState* first = t.next(list);
             ASSERT_NE(first, nullptr);
             // Discarding takes the stored count from 2 to 1, while the release(false) further
             // down leaves it at 1.
             t.reference->release(true);
             EXPECT_EQ(list.storedCount(), 1);
             ASSERT_NE(t.next(list), nullptr);
             t.reference->release(false);
             EXPECT_EQ(list.storedCount(), 1);
             EXPECT_EQ(t.next(list), nullptr);
             EXPECT_EQ(list.visitedCount(), 2) << "discarded or kept, each was visited";
             // The discarded state is new again, the kept one is known.
             GlobalState* second = first->equals(*a) ? b : a;
             EXPECT_TRUE(t.put(list, first));
             EXPECT_FALSE(t.put(list, second));
             // The two are the kept state and the discarded one that was put again; the refused
             // put added nothing.
             EXPECT_EQ(t.set->liveEntries(), 2);
         }},
        {"clear releases every waiting key and forgets every state",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             ASSERT_TRUE(t.put(list, t.world->state(kOne, {le(1, 0, 3)})));
             ASSERT_TRUE(t.put(list, t.world->state(kTwo)));
             ASSERT_TRUE(t.put(list, t.world->state(kThree)));
             // A replaced waiting entry is held by its key only.
             ASSERT_TRUE(t.put(list, t.world->state(kOne, {le(1, 0, 4)})));
             // Taking one state out first makes clear face a mixture: a state already explored,
             // others still waiting, and an entry that was replaced while it waited.
             ASSERT_NE(t.next(list), nullptr);
             t.reference->release(false);
             list.clear();
             EXPECT_EQ(list.waitingCount(), 0);
             EXPECT_EQ(list.storedCount(), 0);
             // The set's own count is checked besides the list's, since an entry still held by a
             // waiting key would stay live here even if the list reported nothing stored.
             EXPECT_EQ(t.set->liveEntries(), 0);
             EXPECT_EQ(t.next(list), nullptr);
             EXPECT_TRUE(t.put(list, t.world->state(kTwo)));
         }},
        {"the storage's bytes and states follow what is stored",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             const search::StorageUse empty = list.storageUse();
             EXPECT_EQ(empty.states, 0);
             // The list's figure must equal that of its set, and it is above zero even with no
             // states, so later checks compare sizes with this start and not with zero.
             EXPECT_EQ(empty.bytes, t.set->bytesInUse());
             EXPECT_GT(empty.bytes, 0u) << "the tables";
             ASSERT_TRUE(t.put(list, t.world->state(kOne, {le(1, 0, 3)})));
             ASSERT_TRUE(t.put(list, t.world->state(kTwo)));
             const search::StorageUse two = list.storageUse();
             EXPECT_EQ(two.states, 2);
             EXPECT_GT(two.bytes, empty.bytes);
             // A covering state takes the place of the one it covers.
             ASSERT_TRUE(t.put(list, t.world->state(kOne, {le(1, 0, 5)})));
             EXPECT_EQ(list.storageUse().states, 2);
             list.clear();
             EXPECT_EQ(list.storageUse().states, 0);
             // Only a drop below the size with two states is asked for, not a return to the exact
             // size of the empty list.
             EXPECT_LT(list.storageUse().bytes, two.bytes);
             EXPECT_EQ(list.storedStates(), 0) << "a list that keeps its states reports those it holds";
         }},
        {"addPassed remembers a copy without making it waiting",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             GlobalState* a = t.world->state(kOne, {le(1, 0, 3)});
             const int held = t.outstanding();
             EXPECT_TRUE(list.addPassed(a));
             EXPECT_FALSE(list.addPassed(a));
             // Neither the accepted nor the refused call may change the number of pooled states in
             // use: a stays with the caller, who puts it again below.
             EXPECT_EQ(t.outstanding(), held);
             EXPECT_EQ(list.waitingCount(), 0);
             EXPECT_EQ(list.storedCount(), 1);
             EXPECT_FALSE(t.put(list, a));
             // A state that was only added as passed also refuses smaller zones, just as one that
             // came in through put does.
             EXPECT_FALSE(t.put(list, t.world->state(kOne, {le(1, 0, 1)})));
             EXPECT_EQ(t.next(list), nullptr);
         }},
        {"enumerate hands out every stored state once and keeps them",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             const std::vector<GlobalState*> states{t.world->state(kOne), t.world->state(kTwo),
                                                    t.world->state(kThree)};
             for (GlobalState* state : states) ASSERT_TRUE(t.put(list, state));
             ASSERT_NE(t.next(list), nullptr);
             t.reference->release(false);
             std::unique_ptr<search::StateReferenceSource> all(list.enumerate());
             // One counter per state: a state left out would end at 0 and one handed out twice at
             // 2, so only all ones passes.
             std::vector<int> seen(states.size(), 0);
             search::GlobalStateReference* entry = nullptr;
             while (all->tryGet(&entry)) {
                 GlobalState* got = t.world->blank();
                 entry->get(got);
                 // Releasing with true discards a state taken from the waiting order, but here it
                 // must not: the stored count is still 3 after the loop. Two remain waiting
                 // because one of the three was taken before.
                 entry->release(true);
                 for (size_t i = 0; i < states.size(); ++i) seen[i] += got->equals(*states[i]) ? 1 : 0;
             }
             EXPECT_EQ(seen, std::vector<int>({1, 1, 1}));
             EXPECT_EQ(list.storedCount(), 3);
             EXPECT_EQ(list.waitingCount(), 2);
         }},
        {"enumerate hands out the stored states in the order of their trace indices",
         // A search continued over the list stops at the first stored state
         // that satisfies its property: the one a fresh search reaches first.
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind&) {
             const std::vector<Discrete> discretes{kOne, kTwo, kThree, {1, 1, 0, 0}, {0, 0, 2, 1}};
             // The states go in with indices 3, 0, 4, 1, 2. Neither this order nor its reverse is
             // ascending, so handing them out as they arrived, or last one first, would fail.
             const std::vector<int> indices{3, 0, 4, 1, 2};
             for (size_t i = 0; i < discretes.size(); ++i) {
                 GlobalState* state = t.world->state(discretes[i]);
                 state->setTraceIndex(indices[i]);
                 ASSERT_TRUE(t.put(list, state));
             }
             std::unique_ptr<search::StateReferenceSource> all(list.enumerate());
             std::vector<int> seen;
             search::GlobalStateReference* entry = nullptr;
             while (all->tryGet(&entry)) {
                 GlobalState* got = t.world->blank();
                 entry->get(got);
                 entry->release(false);
                 seen.push_back(got->traceIndex());
             }
             EXPECT_EQ(seen, std::vector<int>({0, 1, 2, 3, 4}));
         }},
        {"waiting states leave in the order of the kind",
         [](SimplePassedWaitingListTest& t, PassedWaitingList& list, const ListKind& kind) {
             std::vector<GlobalState*> states{t.world->state(kOne), t.world->state(kTwo), t.world->state(kThree)};
             for (GlobalState* state : states) ASSERT_TRUE(t.put(list, state));
             EXPECT_EQ(list.size(), 3);
             // A stack returns the last state first, so swapping the two ends turns the expected
             // order one, two, three into three, two, one.
             if (kind.orderKind == search::StackOrderKind) std::swap(states[0], states[2]);
             const auto handedOut = t.drain(list);
             ASSERT_EQ(handedOut.size(), 3u);
             for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(handedOut[i]->equals(*states[i])) << i;
         }},
    };
}

// Builds a fresh list for each pair of kind and case. The inner block destroys the list before the
// sink gives up its states, and emptying the sink matters because the fixture shares it between
// runs: the first case expects exactly one kept state.
TEST_F(SimplePassedWaitingListTest, SpecifiedCasesOnEveryKind) {
    for (const ListKind& kind : listKinds()) {
        for (const Case& test : cases()) {
            SCOPED_TRACE(kind.name + ": " + test.name);
            {
                auto list = make(kind);
                test.run(*this, *list, kind);
            }
            sink.releaseAll();
        }
    }
}

TEST_F(SimplePassedWaitingListTest, FactoriesByKind) {
    // The first argument is the order kind and the second the set kind. An unknown set kind yields
    // no list at all, whereas the unknown order kind 3 below yields a list that fails only when it
    // is initialised.
    EXPECT_EQ(search::makeSimplePassedWaitingList(0, 2), nullptr);
    EXPECT_EQ(search::makeSimplePassedWaitingList(0, -1), nullptr);
    for (int setKind : {0, 1}) {
        std::unique_ptr<PassedWaitingList> list(search::makeSimplePassedWaitingList(1, setKind));
        ASSERT_NE(list, nullptr);
        configure(*list);
        ASSERT_TRUE(put(*list, world->state(kOne)));
        EXPECT_EQ(list->waitingCount(), 1);
    }
    // Without an order the list refuses to run, and gives the state back.
    std::unique_ptr<PassedWaitingList> orderless(search::makeSimplePassedWaitingList(3, 0));
    ASSERT_NE(orderless, nullptr);
    try {
        configure(*orderless);
        ADD_FAILURE() << "init without an order";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Passed/waiting list has no waiting order");
    }
    EXPECT_THROW(put(*orderless, world->state(kOne)), Bug);
    EXPECT_EQ(orderless->waitingCount(), 0);
    // Asking such a list for a state answers false instead of throwing, unlike put.
    EXPECT_FALSE(orderless->tryGet(&reference));
}

// The state set's insert and the order's push can throw (allocation
// failure, an order not configured): the state goes back to its pool and a
// key locked for it is released, so clear leaves nothing behind.
TEST_F(SimplePassedWaitingListTest, FailedPutGivesStateAndKeyBack) {
    std::unique_ptr<search::StorageStateSet> made = search::makeStorageStateSet();
    // Kept so that the set can still be inspected after the list has taken ownership of it.
    search::StorageStateSet* storage = made.get();
    std::unique_ptr<PassedWaitingList> list =
        search::makeSimplePassedWaitingListOn(std::move(made), search::PriorityOrderKind);
    configure(*list);
    GlobalState* a = world->state(kOne);
    const int held = pools.outstanding();
    // A priority order without its function refuses the push.
    EXPECT_THROW(put(*list, a), Bug);
    EXPECT_EQ(pools.outstanding(), held);
    list->clear();
    // The refused push comes after the insert into the set, so a key left locked by the failed put
    // would keep its entry live through clear.
    EXPECT_EQ(storage->liveEntries(), 0);
    const search::PriorityFunction byValue = [](const GlobalState* state) { return state->integers()[0]; };
    // The same list becomes usable once the function is given. The put that follows must then
    // yield a exactly once, with nothing left over from the failed attempt.
    list->setOption(search::keys::PRIORITYFUNCTION, byValue);
    EXPECT_TRUE(put(*list, a));
    ASSERT_NE(next(*list), nullptr);
    reference->release(false);
    EXPECT_EQ(next(*list), nullptr);

    // A set that never received the system cannot insert.
    std::unique_ptr<PassedWaitingList> unconfigured(search::makeSimplePassedWaitingList(0, 0));
    // The list is connected and initialised by hand instead of through configure, so no option,
    // and hence no system, reaches its set. Initialising succeeds; the failure comes with the
    // first put.
    unconfigured->connect(&sink);
    unconfigured->init();
    const int before = pools.outstanding();
    EXPECT_THROW(put(*unconfigured, a), Bug);
    EXPECT_EQ(pools.outstanding(), before);
}

// Statistic 1 counts stored states and statistic 2 waiting ones: after two puts and one state
// taken and kept they read 2 and 1. The collector is declared outside the block so that it
// outlives the list and can show that the list withdraws its counters when destroyed.
TEST_F(SimplePassedWaitingListTest, StatisticsCountStoredAndWaitingStates) {
    base::Handle<search::DefaultStatisticsCollector> collector(new search::DefaultStatisticsCollector);
    {
        auto list = make(listKinds()[0]);
        EXPECT_EQ(list->getStatistic(1), 0);
        list->setOption(search::keys::STATISTICS, collector.get());
        // Both counters are registered as soon as the option is set, without another init.
        ASSERT_EQ(collector->descriptors().size(), 2u);
        EXPECT_EQ(collector->descriptors()[0].id, 1);
        EXPECT_EQ(collector->descriptors()[0].name, "Size");
        EXPECT_EQ(collector->descriptors()[0].category, "Passed/Waiting set");
        EXPECT_EQ(collector->descriptors()[0].unit, "states");
        EXPECT_EQ(collector->descriptors()[1].id, 2);
        EXPECT_EQ(collector->descriptors()[1].name, "Load");
        EXPECT_EQ(collector->descriptors()[1].provider,
                  static_cast<search::StatisticsProvider*>(list.get()));
        ASSERT_TRUE(put(*list, world->state(kOne)));
        ASSERT_TRUE(put(*list, world->state(kTwo)));
        ASSERT_NE(next(*list), nullptr);
        reference->release(false);
        EXPECT_EQ(list->getStatistic(1), 2);
        EXPECT_EQ(list->getStatistic(2), 1);
        try {
            list->getStatistic(3);
            ADD_FAILURE() << "id 3";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Unknown statistics ID");
        }
    }
    EXPECT_TRUE(collector->descriptors().empty());
}

// A collector that only the list holds, given again: it must stay alive and
// hold each counter once.
TEST_F(SimplePassedWaitingListTest, SameCollectorGivenAgainStaysAlive) {
    auto list = make(listKinds()[0]);
    auto* collector = new search::DefaultStatisticsCollector;
    list->setOption(search::keys::STATISTICS, collector);
    // The list's reference is the only one at this point. Releasing the old collector before
    // taking hold of the new one would bring the count from 1 to 0 and destroy the very object
    // being set.
    list->setOption(search::keys::STATISTICS, collector);
    EXPECT_EQ(collector->referenceCount(), 1);
    ASSERT_EQ(collector->descriptors().size(), 2u);
    EXPECT_EQ(collector->descriptors()[0].id, 1);
    EXPECT_EQ(collector->descriptors()[1].id, 2);
}

// Configuration reaches the order before the set.
TEST_F(SimplePassedWaitingListTest, BroadcastReachesOrderThenSet) {
    // Static because member functions of a local class cannot use the automatic variables of the
    // enclosing function. It therefore survives a repeated run of the test and is cleared before
    // use.
    static std::vector<std::string> log;
    struct LoggingSet : search::StorageStateSet {
        void setProperty(const char* key, const void* value) override {
            log.push_back("set");
            // The set passes the calls on to its base and works as usual, while the logging order
            // below only records them, which is enough because no state is put here.
            StorageStateSet::setProperty(key, value);
        }
        void init() override {
            log.push_back("set init");
            StorageStateSet::init();
        }
    };
    struct LoggingOrder : search::QueueOrder<StateKey> {
        void setProperty(const char*, const void*) override { log.push_back("order"); }
        void init() override { log.push_back("order init"); }
    };
    log.clear();
    // The constructor takes the set first and the order second, the reverse of the sequence in
    // which both setOption and init must reach them.
    SimplePassedWaitingList<StateKey> list(std::make_unique<LoggingSet>(), std::make_unique<LoggingOrder>());
    list.setOption(search::keys::SYSTEM, &world->system());
    list.init();
    EXPECT_EQ(log, std::vector<std::string>({"order", "set", "order init", "set init"}));
}

}  // namespace
