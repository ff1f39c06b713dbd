/*
 * Checks the line-based text form of a state: locations, zone constraints and values, each part
 * closed by a line with a single dot. Two helpers split the text into lines and pick the
 * constraints out of the middle part, and the tests compare the full and the minimal form of the
 * zone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model/fixtures/ModelTest.h"

using namespace model;

namespace {

using namespace fixtures;

std::vector<std::string> linesOf(const GlobalState& state, bool minimal) {
    std::ostringstream out;
    state.writeTo(out, minimal);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // getline returns the last line with or without its newline, so the final newline has to be
    // checked on the raw text.
    EXPECT_EQ(out.str().back(), '\n');
    return lines;
}

// The (i, j, written bound) triples of the zone part.
std::vector<std::tuple<int, int, int>> constraintsOf(const std::vector<std::string>& lines) {
    size_t at = 0;
    while (lines.at(at) != ".") ++at;
    std::vector<std::tuple<int, int, int>> constraints;
    // A constraint takes four lines: i, j, the bound and a dot. After each step the index is on
    // the next i or on the dot that closes the zone; at() throws if the text ends too early.
    for (++at; lines.at(at) != "."; at += 4) {
        constraints.emplace_back(std::stoi(lines.at(at)), std::stoi(lines.at(at + 1)),
                                 std::stoi(lines.at(at + 2)));
        EXPECT_EQ(lines.at(at + 3), ".");
    }
    return constraints;
}

class WireForm : public ModelTest {};

TEST_F(WireForm, LocationsZoneAndShownValuesLineByLine) {
    model.clock("x");
    model.integer("a");
    model.integer("b");
    model.meta("m");
    model.meta("#depth");
    model.process("P").locationsNamed(2);
    model.process("Q").locationsNamed(2);
    base::Handle<System> system = model.build();
    GlobalState* state = makeState(*system, {1, 0}, {3, -2}, {4, 7});
    state->delay();
    // delay() lifts the upper bound of x, so the pair (1, 0) has no entry, while (0, 0), (0, 1)
    // and (1, 1) are written. Of the metas only the 4 of m appears, not the 7 of #depth.
    EXPECT_EQ(linesOf(*state, false),
              (std::vector<std::string>{"1", "0", ".", "0", "0", "0", ".", "0", "1", "0", ".", "1",
                                        "1", "0", ".", ".", "3", "-2", "4", "."}));
    // The minimal form drops the diagonal entries too and keeps (0, 1) alone.
    EXPECT_EQ(linesOf(*state, true), (std::vector<std::string>{"1", "0", ".", "0", "1", "0", ".",
                                                               ".", "3", "-2", "4", "."}));
    state->release();
}

TEST_F(WireForm, BoundsAreWrittenWithTheirLowestBitInverted) {
    model.clock("x");
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* state = makeState(*system, {0});
    struct Row {
        zones::constraint_t constraint;
        // A strict bound b is held as 2b and a non-strict one as 2b + 1. So x < 3 is 6 and written
        // 7, x <= 3 is 7 and written 6, and -x <= -2 is -3 and written -4.
        int written;
    } rows[] = {{below(1, 0, 3), 7}, {atMost(1, 0, 3), 6}, {atMost(0, 1, -2), -4}};
    for (const Row& row : rows) {
        ASSERT_TRUE(setZone(*state, {row.constraint}));
        auto constraints = constraintsOf(linesOf(*state, false));
        auto expected = std::make_tuple(row.constraint.i, row.constraint.j, row.written);
        // Other bounds of the zone are written as well, so the triple is searched for.
        EXPECT_NE(std::find(constraints.begin(), constraints.end(), expected), constraints.end())
            << row.constraint.bound;
    }
    state->release();
}

TEST_F(WireForm, TheHiddenClockNeverAppears) {
    model.clock("x");
    ClockInfo::setHiddenClock(model.clock("#tau"));
    model.clock("y");
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* state = makeState(*system, {0});
    state->delay();  // x = #tau = y

    for (bool minimal : {false, true})
        for (auto [i, j, bound] : constraintsOf(linesOf(*state, minimal))) {
            EXPECT_NE(i, 2) << "minimal " << minimal;
            EXPECT_NE(j, 2) << "minimal " << minimal;
        }
    // x = y ran through #tau (x - #tau, #tau - y); freed, it leaves x - y.
    auto minimal = constraintsOf(linesOf(*state, true));
    // Clock 2 is #tau, so y is 3. The bound (0, 3) is missing because it follows from (0, 1) and
    // (1, 3).
    EXPECT_EQ(minimal, (std::vector<std::tuple<int, int, int>>{{0, 1, 0}, {1, 3, 0}, {3, 1, 0}}));
    state->release();
}

}  // namespace
