// Reading a client's state: what is refused, with which text, where reading
// stops, and what the server sets in the parts the client never sees.
#include <gtest/gtest.h>

#include <string>

#include "MemoryStreams.h"
#include "SimulatorFixture.h"
#include "model/HeldState.h"
#include "model/GlobalTables.h"
#include "server/ProtocolError.h"
#include "server/StateInput.h"
#include "verifier/TraceCosts.h"

using namespace model;

namespace server_test {

namespace {

std::string rest(FILE* in) {
    std::string unread;
    for (int c = std::getc(in); c != EOF; c = std::getc(in)) unread.push_back(static_cast<char>(c));
    return unread;
}

class StateInputTest : public SimulatorTest {
protected:
    // The message readState refuses `text` with ("" when it reads it) and
    // the input it left unread.
    std::pair<std::string, std::string> outcome(const std::string& text) {
        Streams streams(text);
        std::string message;
        try {
            server::readState(streams.in, *system);
        } catch (const ProtocolError& error) {
            message = error.what();
        }
        if (fixtures::PoolAccounting::kActive) {
            EXPECT_EQ(pools.outstanding(), 0) << text;
        }
        return {message, rest(streams.in)};
    }

    // The state read from `text`; the caller holds it.
    HeldState read(const std::string& text) {
        Streams streams(text);
        return server::readState(streams.in, *system);
    }

    zones::raw_t bound(const GlobalState& state, int row, int column) const {
        return state.zone().bounds()[row * state.zone().dimension() + column];
    }
};

// On the model with one process of two locations, one clock and one integer.
TEST_F(StateInputTest, FaultsAreNamedAndStopTheReading) {
    build(Model::Basic);
    struct Row {
        const char* input;
        const char* message;
        const char* unread;
    } rows[] = {
        {"0\n.\n0\n0\n5\n.\n.\n0\n.\n", "Bad constraint", "5\n.\n.\n0\n.\n"},
        {"0\n.\n1\n1\n5\n.\n.\n0\n.\n", "Bad constraint", "5\n.\n.\n0\n.\n"},
        {"-1\n.\n.\n0\n.\n", "Bad control state", ".\n.\n0\n.\n"},
        {"2\n.\n.\n0\n.\n", "State inconsistent with current system", ".\n.\n0\n.\n"},
        {"0\n.\n2\n0\n1\n.\n.\n0\n.\n", "State inconsistent with current system", "0\n1\n.\n.\n0\n.\n"},
        {"0\n.\n1\n2\n1\n.\n.\n0\n.\n", "State inconsistent with current system", "1\n.\n.\n0\n.\n"},
        {"0\n.\n-1\n0\n1\n.\n.\n0\n.\n", "Bad constraint", "0\n1\n.\n.\n0\n.\n"},
        {"0\n.\r\n.\n0\n.\n", "No terminating . after control state", ".\n0\n.\n"},
        {"\n.\n.\n0\n.\n", "Bad integer value", ".\n.\n0\n.\n"},
        {"99999999999\n.\n.\n0\n.\n", "Bad integer value", ".\n.\n0\n.\n"},
        {"0\n.\n1\n0\nx\n.\n.\n0\n.\n", "Bad integer value", ".\n.\n0\n.\n"},
        {"0\n.\n1\n0\n4\n4\n.\n.\n0\n.\n", "No terminating . after constraint", ".\n.\n0\n.\n"},
        {"0\n.\n.\n0\n5\n.\n", "No terminating . after integer assignment", ".\n"},
        {"0\n.\n.\n0\n.\r\n", "No terminating . after integer assignment", ""},
        // Bounds beyond the word; those within it are taken, also past the
        // largest constant of a model, since the server sends such bounds.
        {"0\n.\n1\n0\n2147483646\n.\n.\n0\n.\n", "Constraint bound out of range", ".\n.\n0\n.\n"},
        {"0\n.\n0\n1\n-2147483645\n.\n.\n0\n.\n", "Constraint bound out of range", ".\n.\n0\n.\n"},
        {"0\n.\n0\n1\n-2147483648\n.\n.\n0\n.\n", "Constraint bound out of range", ".\n.\n0\n.\n"},
        {"0\n.\n1\n0\n2147483644\n.\n.\n0\n.\n", "", ""},
        {"0\n.\n1\n0\n1073741824\n.\n.\n0\n.\n", "", ""},
        {"0\n.\n0\n1\n-1073741824\n.\n.\n0\n.\n", "", ""},
        {"0\n.\n1\n0\n1073741822\n.\n.\n0\n.\n", "", ""},
        {"0\n.\n1\n0\n2147483647\n.\n.\n0\n.\n", "", ""},
        {"0\r\n.\n1\r\n0\r\n7\r\n.\n.\n0\r\n.\n", "", ""},
        // End of input reads as empty lines.
        {"0\n", "No terminating . after control state", ""},
        {"0\n.\n1\n", "Bad integer value", ""},
        {"", "Bad integer value", ""},
    };
    for (const Row& row : rows) {
        auto [message, unread] = outcome(row.input);
        EXPECT_EQ(message, row.message) << row.input;
        EXPECT_EQ(unread, row.unread) << row.input;
    }
}

TEST_F(StateInputTest, ConstraintsReplaceTheirEntriesAndTheZoneIsClosed) {
    build(Model::Basic);
    // x < 3 (wire 7), then x >= 1 twice: the second replaces the first.
    HeldState state = read("1\n.\n1\n0\n7\n.\n0\n1\n-4\n.\n0\n1\n-2\n.\n.\n-7\n.\n");
    EXPECT_EQ(state->location(0)->localIndex(), 1);
    EXPECT_EQ(state->integers()[i], -7);
    EXPECT_EQ(bound(*state, x, 0), zones::strictBound(3));
    EXPECT_EQ(bound(*state, 0, x), zones::nonStrictBound(-1));
    EXPECT_EQ(state->traceIndex(), -1);

    // With no constraint every clock is non-negative and unbounded.
    HeldState free = read("0\n.\n.\n0\n.\n");
    EXPECT_EQ(bound(*free, x, 0), zones::kInfinity);
    EXPECT_EQ(bound(*free, 0, x), zones::kLeZero);

    // A zone that closes to empty is kept as it is, not refused.
    HeldState empty = read("0\n.\n1\n0\n2\n.\n0\n1\n-6\n.\n.\n0\n.\n");
    EXPECT_LT(empty->zone().bounds()[0], zones::kLeZero);
}

// Three clocks whose constraints are each in range but chain beyond what a
// zone holds: x - y <= K, y - z <= K, z <= K gives x <= 3K.
TEST_F(StateInputTest, ClosureBeyondTheRangeIsRefused) {
    int clocks[] = {model.clock("x"), model.clock("y"), model.clock("z")};
    model.process("P").locationsNamed(1);
    system = model.buildPrepared();
    const std::string k = std::to_string(2 * zones::kMaxConstant);
    const std::string chain = "0\n.\n" + std::to_string(clocks[0]) + "\n" + std::to_string(clocks[1]) + "\n" + k +
                              "\n.\n" + std::to_string(clocks[1]) + "\n" + std::to_string(clocks[2]) + "\n" + k +
                              "\n.\n" + std::to_string(clocks[2]) + "\n0\n" + k + "\n.\n.\n.\n";
    auto [message, unread] = outcome(chain);
    EXPECT_EQ(message, "Constraint bound out of range");
    EXPECT_EQ(unread, ".\n");
}

// A shortest-trace search counts depth in "#depth"; the state read must
// start it at its initial value, whatever the pool block held before.
TEST_F(StateInputTest, HiddenMetaVariablesGetTheirInitialValues) {
    x = model.clock("x");
    i = model.integer("i");
    const int shown = model.meta("m", 4);
    const int depth = model.meta("#depth", 0, 0, 1073741823);
    model.process("P").locationsNamed(1);
    system = model.buildPrepared();
    GlobalState* used = fixtures::makeState(*system, {0}, {0}, {0, 1073741823});
    used->release();
    HeldState state = read("0\n.\n.\n3\n9\n.\n");
    EXPECT_EQ(state.get(), used) << "the pool hands out the block just released";
    EXPECT_EQ(state->metas()[depth], 0);
    EXPECT_EQ(state->metas()[shown], 9);
    EXPECT_EQ(state->integers()[i], 3);
}

// A fastest-trace search measures time on the hidden clock: the client
// cannot name it, and it starts at 0 in the state read, so that time
// counts from there.
TEST_F(StateInputTest, HiddenClockStartsAtZeroAndCannotBeNamed) {
    x = model.clock("x");
    i = model.integer("i");
    model.process("P").locationsNamed(1);
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    system = model.buildPrepared();

    auto [message, unread] = outcome("0\n.\n" + std::to_string(tau) + "\n0\n10\n.\n.\n0\n.\n");
    EXPECT_EQ(message, "State inconsistent with current system");
    EXPECT_EQ(unread, "0\n10\n.\n.\n0\n.\n");

    // x == 0 (x <= 0 on the wire is 0), with the hidden clock at 0 too.
    HeldState state = read("0\n.\n1\n0\n0\n.\n.\n0\n.\n");
    EXPECT_EQ(bound(*state, tau, 0), zones::kLeZero);
    EXPECT_EQ(verifier::fastestCost(state.get()), 0);
    // Three time units later the cost is 3: time counts from this state.
    state->delay();
    const zones::constraint_t atLeastThree = fixtures::atMost(0, x, -3);
    ASSERT_TRUE(state->constrain(&atLeastThree, 1));
    EXPECT_EQ(verifier::fastestCost(state.get()), 3);
}

}  // namespace

}  // namespace server_test
