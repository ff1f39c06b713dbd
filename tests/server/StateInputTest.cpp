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
}

// What a client state can hold that the server's own states never do, on a
// model with clocks x and y, an integer of range [0, 3], a meta variable of
// range [-1, 1] and a process of two locations: each is refused with its
// text, and reading stops there.
TEST_F(StateInputTest, WhatNoServerStateHoldsIsRefused) {
    x = model.clock("x");
    y = model.clock("y");
    i = model.integer("i", 0, 0, 3);
    model.meta("m", 0, -1, 1);
    model.process("P").locationsNamed(2);
    system = model.buildPrepared();
    struct Row {
        const char* what;
        const char* input;
        const char* message;
        const char* unread;
    } rows[] = {
        {"x <= 1 and x >= 2: empty", "0\n.\n1\n0\n2\n.\n0\n1\n-4\n.\n.\n0\n0\n.\n",
         "State inconsistent with current system", "0\n0\n.\n"},
        {"x < 0: empty, since clocks are never negative", "0\n.\n1\n0\n1\n.\n.\n0\n0\n.\n",
         "State inconsistent with current system", "0\n0\n.\n"},
        {"x <= -3 with x >= -5: empty, not x in [-5, -3]", "0\n.\n1\n0\n-6\n.\n0\n1\n10\n.\n.\n0\n0\n.\n",
         "State inconsistent with current system", "0\n0\n.\n"},
        {"x - y <= -2 with x >= 0, y <= 1: empty", "0\n.\n1\n2\n-4\n.\n2\n0\n2\n.\n.\n0\n0\n.\n",
         "State inconsistent with current system", "0\n0\n.\n"},
        {"the reference clock against itself", "0\n.\n0\n0\n0\n.\n.\n0\n0\n.\n", "Bad constraint",
         "0\n.\n.\n0\n0\n.\n"},
        {"a bound past the word", "0\n.\n0\n1\n2147483646\n.\n.\n0\n0\n.\n", "Constraint bound out of range",
         ".\n.\n0\n0\n.\n"},
        {"the integer above its range", "0\n.\n.\n4\n0\n.\n", "State inconsistent with current system",
         "0\n.\n"},
        {"the integer below its range", "0\n.\n.\n-1\n0\n.\n", "State inconsistent with current system",
         "0\n.\n"},
        {"the meta variable above its range", "0\n.\n.\n0\n2\n.\n", "State inconsistent with current system",
         ".\n"},
        {"a location beyond the process", "2\n.\n.\n0\n0\n.\n", "State inconsistent with current system",
         ".\n.\n0\n0\n.\n"},
        {"one location line too many", "0\n1\n.\n.\n0\n0\n.\n", "No terminating . after control state",
         ".\n.\n0\n0\n.\n"},
        {"no location line", ".\n.\n0\n0\n.\n", "Bad integer value", ".\n0\n0\n.\n"},
        {"one value line too many", "0\n.\n.\n0\n0\n0\n.\n", "No terminating . after integer assignment",
         ".\n"},
        {"one value line too few", "0\n.\n.\n0\n.\n", "Bad integer value", ""},
        {"a constraint of three lines", "0\n.\n1\n0\n.\n.\n0\n0\n.\n", "Bad integer value",
         ".\n0\n0\n.\n"},
    };
    for (const Row& row : rows) {
        auto [message, unread] = outcome(row.input);
        EXPECT_EQ(message, row.message) << row.what;
        EXPECT_EQ(unread, row.unread) << row.what;
    }
    // The ends of the ranges are taken.
    HeldState edges = read("1\n.\n.\n3\n-1\n.\n");
    EXPECT_EQ(edges->integers()[i], 3);
}

// A bound that lets a clock go below 0 is read as 0, since no clock ever is:
// x >= -1 is x >= 0, and y - x <= 2 with x <= 3 still bounds y by 5.
TEST_F(StateInputTest, ClocksAreNeverNegative) {
    x = model.clock("x");
    y = model.clock("y");
    i = model.integer("i");
    model.process("P").locationsNamed(1);
    system = model.buildPrepared();
    HeldState state =
        read("0\n.\n0\n1\n2\n.\n1\n0\n6\n.\n2\n1\n4\n.\n0\n2\n1999\n.\n.\n0\n.\n");
    EXPECT_EQ(bound(*state, 0, x), zones::kLeZero);
    EXPECT_EQ(bound(*state, 0, y), zones::kLeZero);
    EXPECT_EQ(bound(*state, x, 0), zones::nonStrictBound(3));
    EXPECT_EQ(bound(*state, y, 0), zones::nonStrictBound(5));
    EXPECT_EQ(bound(*state, y, x), zones::nonStrictBound(2));
    EXPECT_EQ(bound(*state, x, y), zones::nonStrictBound(3));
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

// A fastest-trace search measures time on the hidden clock. The client
// cannot name it, and the state read leaves it unconstrained, any value
// >= 0, as if the model had none, so that the simulator's replies are those
// of every other trace option. Its lower bound is still the least time
// that has passed since the state, which is what the search measures.
TEST_F(StateInputTest, HiddenClockIsUnconstrainedAndCannotBeNamed) {
    x = model.clock("x");
    i = model.integer("i");
    model.process("P").locationsNamed(1);
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    system = model.buildPrepared();

    auto [message, unread] = outcome("0\n.\n" + std::to_string(tau) + "\n0\n10\n.\n.\n0\n.\n");
    EXPECT_EQ(message, "State inconsistent with current system");
    EXPECT_EQ(unread, "0\n10\n.\n.\n0\n.\n");

    // 1 <= x <= 2 (x <= 2 on the wire is 4, x >= 1 is -2).
    HeldState state = read("0\n.\n1\n0\n4\n.\n0\n1\n-2\n.\n.\n0\n.\n");
    EXPECT_EQ(bound(*state, tau, 0), zones::kInfinity);
    EXPECT_EQ(bound(*state, 0, tau), zones::kLeZero);
    EXPECT_EQ(bound(*state, tau, x), zones::kInfinity);
    EXPECT_EQ(bound(*state, x, tau), zones::nonStrictBound(2));
    EXPECT_EQ(verifier::fastestCost(state.get()), 0);
    // With x >= 4 at least two time units have passed: the cost is 2.
    state->delay();
    const zones::constraint_t atLeastFour = fixtures::atMost(0, x, -4);
    ASSERT_TRUE(state->constrain(&atLeastFour, 1));
    EXPECT_EQ(verifier::fastestCost(state.get()), 2);
}

}  // namespace

}  // namespace server_test
