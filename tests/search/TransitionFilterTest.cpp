/*
 * Checks which transitions the transition filter finds in a state, in which order, and how it
 * fails. A table of small networks is run through one parameterised test that compares the
 * recorded transitions, written as process.edge, with the expected list and its closing end
 * marker. The single tests put several states through one filter, to see that nothing of an
 * earlier state or failure lingers, and check which exception comes out when a guard or a
 * synchronisation cannot be computed. A filter is given its system, then initialised, then
 * connected to a sink before the first put.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SearchFixture.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/TransitionFilter.h"

using namespace model;

using base::Bug;

namespace {

using fixtures::Compare;
using fixtures::HandBuiltSystem;
using searchtest::ItemRecorder;

// One case of the enumeration: a function that builds the network, the state to put as one
// location per process and one value per integer, and the transitions expected in exactly this
// order. build is a plain function pointer, so the lambdas in the table must not capture anything.
struct EnumerationRow {
    const char* name;
    void (*build)(HandBuiltSystem&);
    std::vector<int> locations;
    std::vector<int32_t> integers;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EnumerationRow; without it a failing case would be printed as raw bytes.
void PrintTo(const EnumerationRow& row, std::ostream* out) { *out << row.name; }

// A sender on broadcast channel b in process 0 and three receivers in each
// of processes 1 to 3.
void threeByThreeReceivers(HandBuiltSystem& m) {
    // The two flags after the name are urgent and broadcast, in that order.
    int b = m.channel("b", false, true);
    m.process("S").locationsNamed(1).edge(0, 0).sendOn(b);
    for (const char* name : {"R1", "R2", "R3"}) {
        auto& receivers = m.process(name).locationsNamed(1);
        for (int k = 0; k < 3; ++k) receivers.edge(0, 0).receiveOn(b);
    }
}

std::vector<std::string> threeByThreeCombinations() {
    std::vector<std::string> all;
    // j is read as a number of three digits in base 3 whose lowest digit belongs to process 1,
    // which therefore varies fastest. j = 5 gives 5 % 3 = 2, 5 / 3 % 3 = 1 and 5 / 9 = 0, that is
    // "0.0 1.2 2.1 3.0".
    for (int j = 0; j < 27; ++j)
        all.push_back("0.0 1." + std::to_string(j % 3) + " 2." + std::to_string(j / 3 % 3) + " 3." +
                      std::to_string(j / 9));
    all.push_back("end");
    return all;
}

// Process 0 has two internal edges and, last, an edge guarded by i < 2 that
// sends on c[i] of a channel array c[2]; process 1 receives on c[0].
void guardedArraySync(HandBuiltSystem& m, bool withArrayEdge) {
    // With i = 2 the guard of the array edge is false and its index lies past the array, so
    // computing the synchronisation would throw; the filter must give the same list as without the
    // edge. With i = 0 the edge sends on c0 and pairs with the receiver in process 1.
    int i = m.integer("i");
    int c0 = m.channel("c0");
    // The array is addressed as c0 and c0 + 1, so the second channel has to be created directly
    // after the first.
    m.channel("c1");
    auto& p0 = m.process("P0").locationsNamed(1);
    p0.edge(0, 0);
    p0.edge(0, 0);
    if (withArrayEdge)
        p0.edge(0, 0)
            .guard(fixtures::compareInteger(i, Compare::Less, 2))
            .sync(fixtures::channelArraySync(i, c0, 2, true, 31), {c0, c0 + 1});
    m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c0);
}

// The name of a row becomes part of the test's name. In each expected transition the sender stands
// first, even when its process has the higher index, and the receivers follow by process.
const EnumerationRow kRows[] = {
    {"NoOutgoingEdge",
     [](HandBuiltSystem& m) {
         // The edge leaves location 1 while the state is in location 0; the end marker comes even
         // when there is nothing to list.
         m.process("P0").locationsNamed(2).edge(1, 0);
     },
     {0}, {}, {"end"}},
    {"InternalEdgesByProcessThenEdgeOrder",
     [](HandBuiltSystem& m) {
         // Edge 0.1 has a false guard and 0.2 starts in location 1. The edges left keep their
         // numbers, hence 0.0 followed by 0.3.
         auto& p0 = m.process("P0").locationsNamed(2);
         p0.edge(0, 1);
         p0.edge(0, 1).guard(fixtures::constant(0));
         p0.edge(1, 0);
         p0.edge(0, 0);
         m.process("P1").locationsNamed(1).edge(0, 0);
     },
     {0, 0}, {}, {"0.0", "0.3", "1.0", "end"}},
    {"BinaryPairsBySenderThenReceiver",
     [](HandBuiltSystem& m) {
         // The sender is the outer loop: 0.0 meets its receiver before 0.1 does.
         int c = m.channel("c");
         auto& p0 = m.process("P0").locationsNamed(1);
         p0.edge(0, 0).sendOn(c);
         p0.edge(0, 0).sendOn(c);
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c);
     },
     {0, 0}, {}, {"0.0 1.0", "0.1 1.0", "end"}},
    {"NoPairWithinOneProcess",
     [](HandBuiltSystem& m) {
         // Both ends of the handshake are enabled but belong to one process, which cannot
         // synchronise with itself.
         int c = m.channel("c");
         auto& p0 = m.process("P0").locationsNamed(1);
         p0.edge(0, 0).sendOn(c);
         p0.edge(0, 0).receiveOn(c);
     },
     {0}, {}, {"end"}},
    {"ReceiversWithoutSenders",
     [](HandBuiltSystem& m) {
         int c = m.channel("c");
         m.process("P0").locationsNamed(1).edge(0, 0).receiveOn(c);
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c);
     },
     {0, 0}, {}, {"end"}},
    {"SendersWithoutReceivers",
     [](HandBuiltSystem& m) {
         // A binary send needs a partner, unlike a broadcast, which goes out alone when nobody
         // receives.
         int c = m.channel("c");
         m.process("P0").locationsNamed(1).edge(0, 0).sendOn(c);
         m.process("P1").locationsNamed(1).edge(0, 0).sendOn(c);
     },
     {0, 0}, {}, {"end"}},
    {"ReceiversWithoutEnabledSender",
     [](HandBuiltSystem& m) {
         // The sender exists but its guard is false, so the channel has declared senders and no
         // enabled one.
         int c = m.channel("c");
         m.process("P0").locationsNamed(1).edge(0, 0).sendOn(c).guard(fixtures::constant(0));
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c);
     },
     {0, 0}, {}, {"end"}},
    {"SendersWithoutEnabledReceiver",
     [](HandBuiltSystem& m) {
         int c = m.channel("c");
         m.process("P0").locationsNamed(1).edge(0, 0).sendOn(c);
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c).guard(fixtures::constant(0));
     },
     {0, 0}, {}, {"end"}},
    {"BroadcastLowestProcessVariesFastest",
     [](HandBuiltSystem& m) {
         // Two receivers in process 1 and three in process 2 make 2 * 3 = 6 combinations. One
         // enabled receiver of each process takes part in every one, and process 1 changes first.
         int b = m.channel("b", false, true);
         m.process("S").locationsNamed(1).edge(0, 0).sendOn(b);
         auto& p1 = m.process("P1").locationsNamed(1);
         p1.edge(0, 0).receiveOn(b);
         p1.edge(0, 0).receiveOn(b);
         auto& p2 = m.process("P2").locationsNamed(1);
         for (int k = 0; k < 3; ++k) p2.edge(0, 0).receiveOn(b);
     },
     {0, 0, 0}, {},
     {"0.0 1.0 2.0", "0.0 1.1 2.0", "0.0 1.0 2.1", "0.0 1.1 2.1", "0.0 1.0 2.2", "0.0 1.1 2.2", "end"}},
    {"BroadcastLeavesOutReceiversOfTheSendersProcess",
     [](HandBuiltSystem& m) {
         // When 0.0 sends, 0.1 in the same process is no receiver; when 1.1 sends, 1.0 is left out
         // in the same way. Each broadcast thus has one receiver here.
         int b = m.channel("b", false, true);
         auto& p0 = m.process("P0").locationsNamed(1);
         p0.edge(0, 0).sendOn(b);
         p0.edge(0, 0).receiveOn(b);
         auto& p1 = m.process("P1").locationsNamed(1);
         p1.edge(0, 0).receiveOn(b);
         p1.edge(0, 0).sendOn(b);
     },
     {0, 0}, {}, {"0.0 1.0", "1.1 0.1", "end"}},
    {"BroadcastWithoutEnabledReceivers",
     [](HandBuiltSystem& m) {
         // The only receiver is disabled, and the broadcast still takes place with the sender
         // alone.
         int b = m.channel("b", false, true);
         m.process("S").locationsNamed(1).edge(0, 0).sendOn(b);
         m.process("R").locationsNamed(1).edge(0, 0).receiveOn(b).guard(fixtures::constant(0));
     },
     {0, 0}, {}, {"0.0", "end"}},
    {"SenderSegmentFilteredBySwapping",
     [](HandBuiltSystem& m) {
         // The order 0, 3, 2 is intended. The disabled sender 0.1 is taken out by moving the last
         // one, 0.3, into its slot, so the remaining senders do not keep their edge order.
         int c = m.channel("c");
         auto& p0 = m.process("P0").locationsNamed(1);
         p0.edge(0, 0).sendOn(c);
         p0.edge(0, 0).sendOn(c).guard(fixtures::constant(0));
         p0.edge(0, 0).sendOn(c);
         p0.edge(0, 0).sendOn(c);
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c);
     },
     {0, 0}, {}, {"0.0 1.0", "0.3 1.0", "0.2 1.0", "end"}},
    {"CommittedKeepsOnlyInternalEdgesOfCommittedProcesses",
     [](HandBuiltSystem& m) {
         // While process 0 is in a committed location the internal edge of process 1 is held back,
         // although it is enabled.
         auto& p0 = m.process("P0");
         p0.location("c").committedLocation();
         p0.edge(0, 0);
         m.process("P1").locationsNamed(1).edge(0, 0);
     },
     {0, 0}, {}, {"0.0", "end"}},
    {"CommittedKeepsBinaryPairsWithACommittedParticipant",
     [](HandBuiltSystem& m) {
         // On c1 processes 1 and 2 could synchronise, but neither is committed, so that pair is
         // dropped. On c2 the committed process 0 sends to 1.1, and that pair stays.
         int c1 = m.channel("c1");
         int c2 = m.channel("c2");
         auto& p0 = m.process("P0");
         p0.location("c").committedLocation();
         p0.edge(0, 0).sendOn(c2);
         auto& p1 = m.process("P1").locationsNamed(1);
         p1.edge(0, 0).sendOn(c1);
         p1.edge(0, 0).receiveOn(c2);
         m.process("P2").locationsNamed(1).edge(0, 0).receiveOn(c1);
     },
     {0, 0, 0}, {}, {"0.0 1.1", "end"}},
    {"CommittedDropsBroadcastOfUncommittedProcesses",
     [](HandBuiltSystem& m) {
         // The committed process has no edge at all and still blocks the broadcast between the
         // other two, so the end marker comes alone.
         int b = m.channel("b", false, true);
         m.process("P0").location("c").committedLocation();
         m.process("P1").locationsNamed(1).edge(0, 0).sendOn(b);
         m.process("P2").locationsNamed(1).edge(0, 0).receiveOn(b);
     },
     {0, 0, 0}, {}, {"end"}},
    {"CommittedKeepsBroadcastWithACommittedReceiver",
     [](HandBuiltSystem& m) {
         // It is enough that one receiver is committed. The uncommitted receiver 2.0 takes part
         // too, and the sender 1.0 is named before 0.0.
         int b = m.channel("b", false, true);
         auto& p0 = m.process("P0");
         p0.location("c").committedLocation();
         p0.edge(0, 0).receiveOn(b);
         m.process("P1").locationsNamed(1).edge(0, 0).sendOn(b);
         m.process("P2").locationsNamed(1).edge(0, 0).receiveOn(b);
     },
     {0, 0, 0}, {}, {"1.0 0.0 2.0", "end"}},
    {"CommittedIgnoresADisabledCommittedReceiver",
     [](HandBuiltSystem& m) {
         // The false guard takes the committed process out of the broadcast. What remains, 1.0
         // with 2.0, involves no committed process and is dropped: a committed receiver counts
         // only when it is enabled.
         int b = m.channel("b", false, true);
         auto& p0 = m.process("P0");
         p0.location("c").committedLocation();
         p0.edge(0, 0).receiveOn(b).guard(fixtures::constant(0));
         m.process("P1").locationsNamed(1).edge(0, 0).sendOn(b);
         m.process("P2").locationsNamed(1).edge(0, 0).receiveOn(b);
     },
     {0, 0, 0}, {}, {"end"}},
    {"CommittedKeepsBroadcastOfACommittedSender",
     [](HandBuiltSystem& m) {
         // Here the committed process is the sender, and the uncommitted receiver goes along with
         // it.
         int b = m.channel("b", false, true);
         auto& p0 = m.process("P0");
         p0.location("c").committedLocation();
         p0.edge(0, 0).sendOn(b);
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(b);
     },
     {0, 0}, {}, {"0.0 1.0", "end"}},
    {"ChannelsAfterInternalEdgesInAscendingOrder",
     [](HandBuiltSystem& m) {
         // The edges for c2 are declared before those for c1, so edge order would give 0.0 1.0
         // first. The channels are visited in ascending order instead, after the internal edge
         // 1.2.
         int c1 = m.channel("c1");
         int c2 = m.channel("c2");
         auto& p0 = m.process("P0").locationsNamed(1);
         p0.edge(0, 0).sendOn(c2);
         p0.edge(0, 0).sendOn(c1);
         auto& p1 = m.process("P1").locationsNamed(1);
         p1.edge(0, 0).receiveOn(c2);
         p1.edge(0, 0).receiveOn(c1);
         p1.edge(0, 0);
     },
     {0, 0}, {}, {"1.2", "0.1 1.1", "0.0 1.0", "end"}},
    {"UrgentChannelLikeAnyOther",
     [](HandBuiltSystem& m) {
         int u = m.channel("u", true);
         m.process("P0").locationsNamed(1).edge(0, 0).sendOn(u);
         m.process("P1").locationsNamed(1).edge(0, 0).receiveOn(u);
     },
     {0, 0}, {}, {"0.0 1.0", "end"}},
    {"UncomputableSyncOfADisabledEdgeIsSkipped", [](HandBuiltSystem& m) { guardedArraySync(m, true); },
     {0, 0}, {2}, {"0.0", "0.1", "end"}},
    {"SameTransitionsWithoutThatEdge", [](HandBuiltSystem& m) { guardedArraySync(m, false); },
     {0, 0}, {2}, {"0.0", "0.1", "end"}},
    {"ArraySyncOfAnEnabledEdge", [](HandBuiltSystem& m) { guardedArraySync(m, true); },
     {0, 0}, {0}, {"0.0", "0.1", "0.2 1.0", "end"}},
    {"ThreeProcessesOfThreeReceivers", threeByThreeReceivers, {0, 0, 0, 0}, {},
     threeByThreeCombinations()},
};

// Prepares `filter` for `system` and connects it to `sink`.
void wireFilter(search::TransitionFilter& filter, System& system, ItemRecorder& sink) {
    // init comes after the system is set; the sink can be exchanged later by connecting again,
    // without a new init.
    filter.setOption(search::keys::SYSTEM, &system);
    filter.init();
    filter.connect(&sink);
}

class Enumeration : public fixtures::ModelTest, public ::testing::WithParamInterface<EnumerationRow> {};

TEST_P(Enumeration, EmitsTheTransitionsInOrderThenTheEndMarker) {
    const EnumerationRow& row = GetParam();
    row.build(model);
    base::Handle<System> system = model.buildPrepared();
    search::TransitionFilter filter;
    ItemRecorder sink(ItemRecorder::Owns::EndMarkerState);
    wireFilter(filter, *system, sink);

    GlobalState* state = fixtures::makeState(*system, row.locations, row.integers);
    EXPECT_TRUE(filter.put(state));
    EXPECT_EQ(sink.transitions(), row.expected);
    // The items, the end marker included, all carry the very pointer that was put and no copy of
    // it. That is why the sink releases the state just once, at the end marker; releasing it per
    // item would free it too early.
    for (const searchtest::Seen& item : sink.seen) EXPECT_EQ(item.state, state);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which binds the names in the table.
INSTANTIATE_TEST_SUITE_P(TransitionFilter, Enumeration, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

class TransitionFilterTest : public fixtures::ModelTest {
protected:
    // Wires a filter for the system built so far to a recorder.
    void wire(ItemRecorder& sink) {
        // The system is built here, so a test must have added its channels, processes and edges to
        // the model before it calls wire.
        system = model.buildPrepared();
        filter.setOption(search::keys::SYSTEM, system.get());
        filter.init();
        filter.connect(&sink);
    }

    base::Handle<System> system;
    search::TransitionFilter filter;
};

TEST_F(TransitionFilterTest, AnswersTheDownstreamsAnswerToTheEndMarker) {
    int c = model.channel("c");
    // Location 1 has no outgoing edge, which gives a state without transitions for the second put.
    model.process("P0").locationsNamed(2).edge(0, 0).sendOn(c);
    model.process("P1").locationsNamed(1).edge(0, 0).receiveOn(c);
    ItemRecorder accepting(ItemRecorder::Owns::EndMarkerState, {true, 0});
    ItemRecorder refusing(ItemRecorder::Owns::EndMarkerState, {false, 0});
    wire(accepting);
    for (ItemRecorder* sink : {&accepting, &refusing}) {
        bool answer = sink == &accepting;
        // Connecting again replaces the sink, while the system and the prepared filter stay as
        // they are.
        filter.connect(sink);
        // With and without transitions before the end marker.
        EXPECT_EQ(filter.put(fixtures::makeState(*system, {0, 0})), answer);
        EXPECT_EQ(filter.put(fixtures::makeState(*system, {1, 0})), answer);
        // The refusing sink turns down 0.0 1.0 as well and still gets the end marker after it: a
        // refusal does not cut the enumeration short, and the answer to the marker alone decides
        // what put returns.
        EXPECT_EQ(sink->transitions(), (std::vector<std::string>{"0.0 1.0", "end", "end"}));
    }
}

// Segments are filled only for the channels a state's edges name; a channel
// named by one state and not, or only on one side, by the next must offer the
// next state nothing of the first. Each channel kind, since broadcast and
// binary channels are synchronised apart.
TEST_F(TransitionFilterTest, ChannelOfAnEarlierStateOffersNoStaleEdges) {
    struct Kind {
        const char* name;
        bool urgent;
        bool broadcast;
        // What (sender, receiver), (no sender, receiver), (sender, no
        // receiver) give, in that order of states, and the first again.
        std::vector<std::string> expected;
    };
    // The states put are {0, 0}, {1, 0}, {0, 1} and {0, 0} again. A binary or urgent pair needs
    // both ends on c, so the two states in the middle give the end marker alone. A broadcast
    // sender needs no receiver, hence the additional 0.0 for {0, 1}.
    const Kind kinds[] = {
        {"binary", false, false, {"0.0 1.0", "end", "end", "end", "0.0 1.0", "end"}},
        {"urgent", true, false, {"0.0 1.0", "end", "end", "end", "0.0 1.0", "end"}},
        {"broadcast", false, true, {"0.0 1.0", "end", "end", "0.0", "end", "0.0 1.0", "end"}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Each round builds a network of its own beside the fixture's model, so what was entered
        // in the global tables before has to go first.
        clearGlobalTables();
        HandBuiltSystem network;
        int other = network.channel("other");
        int c = network.channel("c", kind.urgent, kind.broadcast);
        // Location 1 of each process synchronises on another channel only,
        // so that its segments are touched while those of c stay empty.
        auto& p0 = network.process("P0").locationsNamed(2);
        p0.edge(0, 0).sendOn(c);
        p0.edge(1, 1).sendOn(other);
        auto& p1 = network.process("P1").locationsNamed(2);
        p1.edge(0, 0).receiveOn(c);
        p1.edge(1, 1).receiveOn(other);
        base::Handle<System> built = network.buildPrepared();
        search::TransitionFilter transitions;
        ItemRecorder sink(ItemRecorder::Owns::EndMarkerState);
        wireFilter(transitions, *built, sink);
        for (const std::vector<int>& locations :
             std::vector<std::vector<int>>{{0, 0}, {1, 0}, {0, 1}, {0, 0}})
            EXPECT_TRUE(transitions.put(fixtures::makeState(*built, locations)));
        EXPECT_EQ(sink.transitions(), kind.expected);
    }
}

// A synchronisation that cannot be computed on an enabled edge is a fault of
// the model: its exception arrives unchanged, and so does one of the guard
// consulted about it.
TEST_F(TransitionFilterTest, UncomputableSyncOfAnEnabledEdgePassesItsException) {
    struct Case {
        ExpressionHandle guard;
        const char* message;
        uint32_t position;
    };
    int i = model.integer("i");
    int c0 = model.channel("c0");
    model.channel("c1");
    // In l0 the guard holds; in l1 it fails itself.
    auto& p0 = model.process("P0").locationsNamed(2);
    // The states below have i = 2, one past the array of two, so both synchronisations fail. The
    // numbers 31 and 32 mark which expression an exception came from.
    p0.edge(0, 0).guard(fixtures::constant(1)).sync(fixtures::channelArraySync(i, c0, 2, true, 31), {c0, c0 + 1});
    p0.edge(1, 1)
        .guard(fixtures::throwWhen(i, 2, "guard failed", 5, fixtures::constant(0)))
        .sync(fixtures::channelArraySync(i, c0, 2, true, 32), {c0, c0 + 1});
    ItemRecorder sink(ItemRecorder::Owns::EndMarkerState);
    wire(sink);
    for (int location : {0, 1}) {
        try {
            filter.put(fixtures::makeState(*system, {location}, {2}));
            ADD_FAILURE() << "no exception";
        } catch (const CannotEvaluateExpression& failure) {
            // At location 0 the guard holds and the synchronisation's own failure stands, marked
            // 31. At location 1 the guard throws when it is consulted, and its 5 is reported in
            // place of 32.
            EXPECT_STREQ(failure.what(), location == 0 ? "Array index out of range" : "guard failed");
            EXPECT_EQ(failure.getExpression(), location == 0 ? 31u : 5u);
        }
    }
    EXPECT_TRUE(sink.seen.empty());
}

// When both the guard and the synchronisation of an edge on an urgent channel
// array fail, the successor computation and the urgency test of the delay
// report one and the same failure, the guard's, whichever side of the
// handshake the edge is on.
TEST_F(TransitionFilterTest, GuardAndSyncBothFailingReportTheGuardEverywhere) {
    for (bool failingSender : {true, false}) {
        SCOPED_TRACE(failingSender ? "failing sender" : "failing receiver");
        clearGlobalTables();
        HandBuiltSystem network;
        int i = network.integer("i");
        int c0 = network.channel("c[0]", true);
        int c1 = network.channel("c[1]", true);
        auto& p0 = network.process("P0").locationsNamed(1);
        auto& p1 = network.process("P1").locationsNamed(1);
        fixtures::EdgeSpec& failing = (failingSender ? p0 : p1).edge(0, 0);
        // For i = 2 both expressions fail, the guard with 5 and the synchronisation, whose index
        // is past the array, with 31, so the number tells which failure got through. A sending
        // edge declares its codes as positive and a receiving one as negative, so the set changes
        // sign with the side under test.
        failing.guard(fixtures::throwWhen(i, 2, "guard failed", 5, fixtures::constant(1)))
            .sync(fixtures::channelArraySync(i, c0, 2, failingSender, 31),
                  failingSender ? std::set<int>{c0, c1} : std::set<int>{-c0, -c1});
        fixtures::EdgeSpec& partner = (failingSender ? p1 : p0).edge(0, 0);
        // The partner takes the other side of c0 and has no guard, so nothing but the failing edge
        // can throw.
        if (failingSender)
            partner.receiveOn(c0);
        else
            partner.sendOn(c0);
        base::Handle<System> built = network.buildPrepared();
        search::TransitionFilter transitions;
        ItemRecorder sink(ItemRecorder::Owns::EveryState);
        wireFilter(transitions, *built, sink);
        GlobalState* state = fixtures::makeState(*built, {0, 0}, {2});
        // The exception is caught in here, so a failing first check does not keep the second from
        // running; where says which of the two went wrong.
        auto expectGuardsFailure = [](const auto& run, const char* where) {
            try {
                run();
                ADD_FAILURE() << where << ": no exception";
            } catch (const CannotEvaluateExpression& failure) {
                EXPECT_STREQ(failure.what(), "guard failed") << where;
                EXPECT_EQ(failure.getExpression(), 5u) << where;
            }
        };
        // The urgency test comes first because put hands the state on to the filter, after which
        // the test may not use it any more.
        expectGuardsFailure([&] { state->urgentSyncEnabled(); }, "urgency test");
        expectGuardsFailure([&] { transitions.put(state); }, "transition filter");
        EXPECT_TRUE(sink.seen.empty());
    }
}

// The compiler keeps every synchronisation value within the channel table and
// the edge's declared codes; a value outside them is an internal fault that
// must not write past the slots.
TEST_F(TransitionFilterTest, SyncValueOutsideTheDeclaredCodesIsABug) {
    int b1 = model.channel("b1", false, true);
    int b2 = model.channel("b2", false, true);
    // Process 0 synchronises, by location: beyond the table, far below it,
    // on a segment without capacity, and (four edges declaring no code) with
    // more receivers of b2 in one process than any location declares.
    auto& p0 = model.process("P0").locationsNamed(5);
    p0.edge(0, 0).sync(fixtures::constant(3), {b1});
    // INT_MIN has no positive counterpart in int: a range check that negates the value first would
    // overflow before it could refuse it.
    p0.edge(1, 1).sync(fixtures::constant(INT_MIN), {b1});
    // The value is a receive on b1, but the edge declares only the send, so no receiver slot was
    // set aside for it.
    p0.edge(2, 2).sync(fixtures::constant(-b1), {b1});
    // The four edges declare no code and all receive on b2 at once, while the processes R1 to R3
    // declare three receivers in a location. The fourth has no room.
    for (int k = 0; k < 4; ++k) p0.edge(3, 3).sync(fixtures::constant(-b2), {});
    p0.edge(4, 4).sendOn(b2);
    for (const char* name : {"R1", "R2", "R3"}) {
        auto& r = model.process(name).locationsNamed(2);
        // The receivers sit in location 1, so in location 0 these processes stay out of the way of
        // the faulty edges.
        for (int k = 0; k < 3; ++k) r.edge(1, 1).receiveOn(b2);
    }
    model.process("S").locationsNamed(1).edge(0, 0).sendOn(b2);
    ItemRecorder sink(ItemRecorder::Owns::EndMarkerState);
    wire(sink);
    // Process S can send on b2 in each of these states, yet the sink must see nothing: the fault
    // has to come out before the first transition is passed on.
    for (int location : {0, 1, 2, 3}) {
        try {
            filter.put(fixtures::makeState(*system, {location, 0, 0, 0, 0}));
            ADD_FAILURE() << "no exception at location " << location;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Synchronisation value out of range") << "location " << location;
        }
    }
    EXPECT_TRUE(sink.seen.empty());
    // The filter is sound afterwards.
    EXPECT_TRUE(filter.put(fixtures::makeState(*system, {4, 1, 0, 0, 0})));
    // Edges 0 to 6 of process 0 belong to the faulty locations, so its send in location 4 is edge
    // 7. The two senders 0.7 and 4.0 each meet the three receivers of R1, the only receiving
    // process in location 1, which makes six transitions. A receiver left over from the failed
    // puts would show up here as an additional participant.
    EXPECT_EQ(sink.transitions(), (std::vector<std::string>{"0.7 1.0", "0.7 1.1", "0.7 1.2", "4.0 1.0",
                                                            "4.0 1.1", "4.0 1.2", "end"}));
}

}  // namespace
