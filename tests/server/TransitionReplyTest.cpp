// The body of getTransitions' reply: tags, source parts, edge counts,
// successors and deadlocked parts, and that no state is left behind on any
// way out.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "MemoryStreams.h"
#include "SimulatorFixture.h"
#include "model/RuntimeError.h"
#include "search/deadlock/DeadlockedZones.h"
#include "server/StateInput.h"
#include "server/TransitionReply.h"

using namespace model;

namespace server_test {

namespace {

class TransitionReplyTest : public SimulatorTest {};

// The initial state of the basic model, delayed: A, 0 <= x <= 5, i = 0.
const char* const kInitial = "0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n.\n";

TEST_F(TransitionReplyTest, BasicModel) {
    build(Model::Basic);
    struct Row {
        const char* what;
        std::string state;
        int zoneFormat;
        std::string reply;
    } rows[] = {
        {"one transition: the source part 2 <= x <= 5, edge 0 1, B with x >= 0 and i = 1", kInitial, 1,
         "0\n0\n.\n0\n1\n-4\n.\n1\n0\n10\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n0\n1\n0\n.\n.\n1\n.\n.\n"},
        {"every finite bound", kInitial, 0,
         "0\n0\n.\n0\n0\n0\n.\n0\n1\n-4\n.\n1\n0\n10\n.\n1\n1\n0\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n0\n0\n0\n.\n0\n1\n0\n.\n"
         "1\n1\n0\n.\n.\n1\n.\n.\n"},
        {"x < 3 on the wire is 7", "0\n.\n1\n0\n7\n.\n.\n0\n.\n", 1,
         "0\n0\n.\n0\n1\n-4\n.\n1\n0\n7\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n0\n1\n0\n.\n.\n1\n.\n.\n"},
        {"a dead end: the whole state is deadlocked", "1\n.\n0\n1\n0\n.\n.\n1\n.\n", 1,
         "1\n1\n.\n0\n1\n0\n.\n.\n1\n.\n.\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(transitions(row.state, row.zoneFormat), row.reply) << row.what;
}

// The guard holds but B's invariant x <= 1 empties the successor: tag 2 with
// the source part and the edges, and then the whole state, which can never
// leave A, is deadlocked.
TEST_F(TransitionReplyTest, TransitionWithoutSuccessor) {
    build(Model::TightTarget);
    EXPECT_EQ(transitions(kInitial),
              "2\n0\n.\n0\n1\n-4\n.\n1\n0\n10\n.\n.\n0\n.\n1\n0 1\n.\n1\n0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n.\n.\n");
}

// A binary synchronisation is one transition of two edges, the sender's
// first.
TEST_F(TransitionReplyTest, HandshakeCountsBothEdges) {
    build(Model::Handshake);
    EXPECT_EQ(transitions("0\n0\n.\n.\n.\n"), "0\n0\n0\n.\n.\n.\n2\n0 1\n1 1\n.\n1\n1\n.\n.\n.\n.\n");
    EXPECT_EQ(transitions("1\n1\n.\n.\n.\n"), "1\n1\n1\n.\n.\n.\n.\n");
}

// i = 10 / j with j = 0: tag 3 replaces everything, and the source state,
// its copies and the successor are back in their pool.
TEST_F(TransitionReplyTest, EvaluationFailureIsTagThree) {
    build(Model::DividingUpdate);
    EXPECT_EQ(transitions("0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n0\n.\n"), "3\n.\n");
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
    EXPECT_EQ(transitions("0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n2\n.\n"),
              "0\n0\n.\n0\n1\n-4\n.\n1\n0\n10\n.\n.\n0\n2\n.\n1\n0 1\n.\n1\n.\n0\n1\n-4\n.\n.\n1\n2\n.\n.\n");
}

// A successor whose zone leaves the zone library's range is not an
// evaluation failure: it passes on, every state back. From x - y == K and
// y == K the loop resets y, and its invariant then needs x <= 3K.
TEST_F(TransitionReplyTest, ZoneBeyondTheRangePassesOnWithEveryStateBack) {
    build(Model::ResetLoop);
    const std::string k = std::to_string(2 * zones::kMaxConstant);
    const std::string state =
        "0\n.\n1\n2\n" + k + "\n.\n2\n1\n-" + k + "\n.\n2\n0\n" + k + "\n.\n0\n2\n-" + k + "\n.\n.\n.\n";
    EXPECT_THROW(transitions(state), ClockBoundsTooLarge);
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

// Any other failure, here a deadlocked part with more zones than a reply
// may carry, found after the transitions were written, passes on with
// every state back: the caller discards what was written and answers the
// failure alone.
TEST_F(TransitionReplyTest, OtherFailuresPassOnWithEveryStateBack) {
    build(Model::ManyLines);
    try {
        transitions("0\n.\n1\n0\n198\n.\n2\n0\n198\n.\n.\n.\n");
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), search::kDeadlockTooLarge);
    }
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

}  // namespace

}  // namespace server_test
