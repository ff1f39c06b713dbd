/*
 * Checks how a text position is mapped back to the place it came from, first on the bare table and
 * then through the system that reports diagnostics. Entries are added in rising order and stay in
 * force until the next one begins. The system tests record positions before they record an error
 * or warning, because a diagnostic copes with no empty table. The last test covers the running
 * scan position, which belongs to each system object and has a 32-bit limit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"

namespace {

using VORN::diagnostic_t;
using VORN::positions_t;
using VORN::TimedAutomataSystem;
using VORN::TypeException;

// Turns a thrown logic_error into its message, so that one comparison checks both the throw and
// the text. An exception of an unrelated type passes through and fails the test.
std::string logicErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "nothing thrown";
}

TEST(Positions, FindsTheEntryInForce) {
    positions_t table;
    EXPECT_EQ(logicErrorOf([&] { table.find(3); }), "No positions have been added");
    table.add(0, 0, 1, "/first");
    table.add(10, 10, 2, "/first");
    table.add(25, 0, 1, "/second");
    struct Row {
        uint32_t position;
        uint32_t entry;
    };
    // An entry holds up to the position just before the next one: 9 still belongs to the entry at
    // 0, while 10 already belongs to its own. The last entry has no upper end.
    const Row rows[] = {{0, 0}, {9, 0}, {10, 10}, {24, 10}, {25, 25}, {40, 25}, {UINT32_MAX, 25}};
    for (const Row& row : rows) EXPECT_EQ(table.find(row.position).position, row.entry) << row.position;

    // A position before the first entry falls back to that entry instead of failing.
    positions_t late;
    late.add(5, 0, 1, "");
    EXPECT_EQ(late.find(2).position, 5u);
}

TEST(Positions, AcceptsEqualAndRefusesSmallerPositions) {
    positions_t table;
    table.add(4, 0, 1, "/a");
    table.add(4, 0, 1, "/b");
    EXPECT_EQ(table.find(4).path, "/b");
    // The refused call must leave the table as it was, which the size and the lookup at 100
    // confirm.
    EXPECT_EQ(logicErrorOf([&] { table.add(3, 0, 1, "/c"); }), "Positions must be monotonically increasing");
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find(100).path, "/b");
}

struct SpanRow {
    std::vector<VORN::position_entry_t> entries;
    int32_t start, end;
    uint32_t startLine, startColumn, endLine, endColumn;
    std::string path;
};

// The end of a span is one past its last character; the next text or line
// has its own entry exactly there, so the end is located by the last
// character.
TEST(Positions, RecordErrorLocatesBothEndsOfTheSpan) {
    const std::vector<SpanRow> rows = {
        {{{0, 0, 1, "/nta/declaration"}, {10, 10, 2, "/nta/declaration"}}, 4, 12, 1, 4, 2, 2, "/nta/declaration"},
        {{{0, 0, 1, "/a"}, {6, 0, 1, "/b"}}, 0, 6, 1, 0, 1, 6, "/a"},
        {{{0, 0, 1, "/a"}, {4, 4, 2, "/a"}}, 0, 4, 1, 0, 1, 4, "/a"},
        {{{0, 0, 1, "/a"}, {6, 0, 1, "/b"}}, 6, 6, 1, 0, 1, 0, "/b"},
    };
    for (const SpanRow& row : rows) {
        TimedAutomataSystem system;
        for (const auto& entry : row.entries) system.recordPosition(entry.position, entry.offset, entry.line, entry.path);
        system.recordError(row.start, row.end, "m");
        ASSERT_EQ(system.getErrors().size(), 1u);
        const diagnostic_t& error = system.getErrors()[0];
        EXPECT_EQ(error.startEntry.line, row.startLine);
        EXPECT_EQ(error.startColumn(), row.startColumn);
        EXPECT_EQ(error.endEntry.line, row.endLine);
        EXPECT_EQ(error.endColumn(), row.endColumn);
        EXPECT_EQ(error.startEntry.path, row.path);
        EXPECT_EQ(error.start, row.start);
        EXPECT_EQ(error.end, row.end);
        EXPECT_EQ(error.message, "m");
        EXPECT_TRUE(system.errorsPresent());
        EXPECT_FALSE(system.warningsPresent());
    }
}

TEST(Positions, DiagnosticsKeepTheirOrderAndNeedATable) {
    TimedAutomataSystem system;
    // The failed lookup must come before anything is stored, otherwise a diagnostic without a
    // location would remain.
    EXPECT_EQ(logicErrorOf([&] { system.recordError(0, 1, "lost"); }), "No positions have been added");
    EXPECT_FALSE(system.errorsPresent());
    system.recordPosition(0, 0, 1, "/nta");
    system.recordWarning(0, 1, "first");
    system.recordWarning(2, 3, "second");
    system.recordError(1, 2, "error");
    ASSERT_EQ(system.getWarnings().size(), 2u);
    EXPECT_EQ(system.getWarnings()[0].message, "first");
    EXPECT_EQ(system.getWarnings()[1].message, "second");
    EXPECT_EQ(system.getErrors().size(), 1u);
    EXPECT_EQ(system.findPosition(7).path, "/nta");
}

TEST(Positions, EachRecordCountsItsOwnScanPosition) {
    TimedAutomataSystem first;
    EXPECT_EQ(first.getScanPosition(), 0);
    first.advanceScanPosition(5);
    first.advanceScanPosition(7);
    EXPECT_EQ(first.getScanPosition(), 12);
    TimedAutomataSystem second;
    EXPECT_EQ(second.getScanPosition(), 0);

    // Ten more would give 2147483650, past INT32_MAX, which is 2147483647.
    second.advanceScanPosition(2147483640);
    try {
        second.advanceScanPosition(10);
        ADD_FAILURE() << "nothing thrown";
    } catch (const TypeException& exception) {
        EXPECT_STREQ(exception.what(), "Model text too large");
    }
    EXPECT_EQ(second.getScanPosition(), 2147483640);
    // Adding SIZE_MAX could wrap to a small value, so the limit has to hold for the largest
    // argument too. The accepted step of 7 then lands exactly on the limit.
    EXPECT_THROW(second.advanceScanPosition(SIZE_MAX), TypeException);
    second.advanceScanPosition(7);
    EXPECT_EQ(second.getScanPosition(), INT32_MAX);
}

}  // namespace
