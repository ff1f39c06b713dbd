// The slot kinds: where each keeps its value, what it refuses, how it is
// listed, and which slots the edge sets count.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/Bug.h"
#include "compiler/Variable.h"
#include "compiler/VariableTable.h"
#include "tests/compiler/TestModel.h"
#include "zones/Bound.h"

using namespace model;
using namespace compiler;

using base::Bug;

namespace compiler_test {
namespace {

// Checks the slot kinds of TestModel's variable table: where a value is kept, which assignments
// are refused, what happens without a state, and how slots are listed and sorted into index sets.
// A value outside a slot's range makes the call answer false, while an operation that the kind
// does not support throws. Regular and meta slots work on the state passed in, whereas a static
// keeps its value in the slot itself and accepts a null state.
TEST(Variable, AssignmentsWithinAndBeyondTheRange) {
    TestModel model;
    VariableInfo::integers().add("r", 0, 3, 2);
    // The state's layout is fixed, so r gets a state of its own values.
    DetachedState values;
    RegularVariable* r = model.table->addRegular(VariableInfo::integers().indexOf("r"));
    StaticVariable* s = model.table->addStatic("s", -2, 2);
    MetaVariable* m = static_cast<MetaVariable*>(model.table->get(Slots::m));

    struct Row {
        const char* name;
        Variable* slot;
        PublicState* state;
        int32_t before;
        bool increment;  // increment by the value, else assign it
        int32_t value;
        bool accepted;
        int32_t after;
    };
    const Row rows[] = {
        {"upper bound accepted", r, &values, 0, false, 3, true, 3},
        {"beyond the upper bound", r, &values, 1, false, 4, false, 1},
        {"below the lower bound", r, &values, 1, false, -1, false, 1},
        {"increment within", r, &values, 1, true, 2, true, 3},
        {"increment beyond", r, &values, 2, true, 2, false, 2},
        {"meta upper bound", m, model.state, 5, false, 100, true, 100},
        {"meta beyond", m, model.state, 5, false, 101, false, 5},
        {"static lower bound", s, nullptr, 0, false, -2, true, -2},
        {"static beyond", s, nullptr, 0, false, 3, false, 0},
        {"static increment beyond", s, nullptr, 1, true, -4, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.slot->setValue(row.state, row.before));
        const bool accepted =
            row.increment ? row.slot->increment(row.state, row.value) : row.slot->setValue(row.state, row.value);
        EXPECT_EQ(accepted, row.accepted);
        EXPECT_EQ(row.slot->evaluate(row.state), row.after);
    }
    EXPECT_EQ(values.integers()[r->tableIndex()], 2) << "r's value lives in the state's integer block";
    EXPECT_EQ(model.state->metas()[0], 5);
}

TEST(Variable, ClocksLocationsAndStatics) {
    TestModel model;
    // A clock slot evaluates to the clock's index and not to its time, so y answers 2 whatever the
    // zone holds.
    Variable* clock = model.table->get(Slots::y);
    EXPECT_EQ(clock->evaluate(model.state), 2);
    EXPECT_EQ(clock->evaluate(nullptr), 2) << "a clock's index needs no state";
    EXPECT_TRUE(clock->isConstant());
    EXPECT_FALSE(clock->setValue(model.state, -1));
    // Assignments to a clock are refused below 0 and above kMaxConstant.
    EXPECT_FALSE(clock->setValue(model.state, zones::kMaxConstant + 1));
    EXPECT_TRUE(clock->setValue(model.state, 4));
    // y is now exactly 4.
    const zones::raw_t* bounds = model.state->zone().bounds();
    // Entry row * 4 + column bounds the difference of the row clock and the column clock. Entry 8
    // therefore says y - t(0) <= 4 and entry 2 says t(0) - y <= -4, which together pin y to 4.
    // Before the assignment y ranged over [0, 5].
    EXPECT_EQ(bounds[2 * TestModel::kDimension + 0], zones::nonStrictBound(4));
    EXPECT_EQ(bounds[0 * TestModel::kDimension + 2], zones::nonStrictBound(-4));

    // P is in A: the test of A holds, that of B does not; then P moves to B.
    Variable* atA = model.table->get(Slots::atPA);
    Variable* atB = model.table->get(Slots::atPB);
    EXPECT_EQ(atA->evaluate(model.state), 1);
    EXPECT_EQ(atB->evaluate(model.state), 0);
    model.state->setLocation(0, model.system->process(0).location(1));
    EXPECT_EQ(atA->evaluate(model.state), 0);
    EXPECT_EQ(atB->evaluate(model.state), 1);
    Location* inQ = model.table->addLocation(1, model.system->process(1).location(2));
    EXPECT_EQ(inQ->evaluate(model.state), 0) << "Q is in B, not C";

    // A static starts at 0, or at its lower bound when 0 is outside.
    EXPECT_EQ(model.table->addStatic("within", -3, 3)->evaluate(nullptr), 0);
    EXPECT_EQ(model.table->addStatic("above", 5, 9)->evaluate(nullptr), 5);
    // The start value is the lower bound -9, even though -5 lies nearer to 0.
    EXPECT_EQ(model.table->addStatic("below", -9, -5)->evaluate(nullptr), -9);
}

TEST(Variable, KindsWithoutAValueOrWithoutAState) {
    TestModel model;
    Variable base;
    try {
        base.evaluate(model.state);
        // FAIL leaves the test when nothing was thrown. The try block is used in place of
        // EXPECT_THROW because the message is checked too.
        FAIL();
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Variable::evaluate() should never be called.");
    }
    // These kinds cannot be assigned at all, so they throw even with a valid state, unlike a value
    // out of range, which is merely refused.
    for (Variable* slot : {&base, model.table->get(Slots::seven), model.table->get(Slots::atPA)}) {
        try {
            slot->setValue(model.state, 1);
            FAIL();
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Variable::setValue() should never be called.");
        }
    }
    // A regular variable, a meta variable and a location test all read the state, so without one
    // they do not count as constant expressions.
    for (int32_t address : {Slots::i, Slots::m, Slots::atPA}) {
        try {
            model.table->get(address)->evaluate(nullptr);
            FAIL() << address;
        } catch (const CannotEvaluateExpression& failure) {
            EXPECT_STREQ(failure.what(), "Constant expression expected");
        }
    }
    // Reading a clock slot needs no state, but setting one does, because the new value goes into
    // the zone.
    EXPECT_THROW(model.table->get(Slots::x)->setValue(nullptr, 0), CannotEvaluateExpression);
    EXPECT_THROW(model.table->addRegular(99), Bug) << "the record must exist";
    // The last slot has address 16, so count, which is 17, is the first address outside the table.
    EXPECT_THROW(model.table->get(Slots::count), Bug);
}

TEST(VariableTable, ListingAndEdgeSets) {
    TestModel model;
    std::ostringstream lines;
    lines << *model.table->get(Slots::seven) << '|' << *model.table->get(Slots::x) << '|'
          << *model.table->get(Slots::i) << '|' << *model.table->get(Slots::m) << '|'
          << *model.table->get(Slots::atPB) << '|' << *model.table->get(Slots::s);
    // A single slot prints its address and name, and a constant also prints its value. The
    // location test is listed under the name of its location, B.
    EXPECT_EQ(lines.str(), "0: const  = 7|1: x|4: i|13: m|15: B|16: s");

    // A table listing: a constant 7 at address 3 and the clock x at 4.
    VariableTable table;
    // Addresses are handed out in the order of adding, so three fillers move the constant to
    // address 3. They may share the name t because slots are told apart by address.
    for (int k = 0; k < 3; ++k) table.addStatic("t", 0, 0);
    table.addConstant(7);
    table.addClock(1);
    std::ostringstream listing;
    table.print(listing);
    EXPECT_EQ(listing.str(), "0: t\n1: t\n2: t\n3: const  = 7\n4: x\n");

    // Only slots exactly of the kind count: the meta m is no integer.
    const std::set<int32_t> addresses = {Slots::seven, Slots::x, Slots::z, Slots::j, Slots::w, Slots::m, Slots::s};
    // The sets take slot addresses and answer table indices: j at address 5 becomes 1 and w at
    // address 12 becomes 8. The constant, the clocks, the meta and the static are left out.
    EXPECT_EQ(model.table->getRegularIndices(addresses), (std::set<int>{Integers::j, Integers::w}));
    // For x and z the slot address and the clock index happen to be equal, 1 and 3.
    EXPECT_EQ(model.table->getClockIndices(addresses), (std::set<int>{1, 3}));
    // An address outside the table throws and is not skipped like a slot of another kind.
    EXPECT_THROW(model.table->getRegularIndices({Slots::count}), Bug);
}

}  // namespace
}  // namespace compiler_test
