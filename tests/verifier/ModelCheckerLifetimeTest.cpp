// What a model checker does to the process while it lives, and that it
// leaves nothing behind when it goes, also when its construction fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "base/Bug.h"
#include "compiler/ExpressionAnalyser.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "verifier/TraceCosts.h"
#include "zones/Cdd.h"

using verifier::Options;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;
using verifiertest::SmallDocument;

namespace {

// The built-in options with only the trace mode changed. In the tests below, 2 brings the `#depth`
// counter and 3 the `#tau` clock.
Options withTrace(int trace) {
    Options options = builtInOptions();
    options.trace = trace;
    return options;
}

// The process as it is without a model.
void expectNoModelState(const std::string& label) {
    EXPECT_EQ(model::ClockInfo::size(), 0) << label;
    EXPECT_EQ(model::VariableInfo::integers().size(), 0) << label;
    EXPECT_EQ(model::VariableInfo::metas().size(), 0) << label;
    EXPECT_EQ(model::ChannelInfo::size(), 0) << label;
    // -1 stands for no hidden clock, and for no depth counter below; 0 would be a valid index.
    EXPECT_EQ(model::ClockInfo::hiddenClock(), -1) << label;
    EXPECT_TRUE(model::stateCostFunction() == nullptr) << label;
    EXPECT_EQ(verifier::depthIndex(), -1) << label;
    EXPECT_FALSE(zones::ddIsInitialised()) << label;
}

// Declares `size` + 1 clocks, since `x` comes on top of the array: 253 gives 254 clocks, 254 gives
// 255.
SmallDocument withClockArray(int size) {
    SmallDocument document;
    document.declaration = "clock x; clock c[" + std::to_string(size) + "];\nint i;";
    return document;
}

TEST(ModelCheckerLifetime, HiddenCounterAndClockLiveAsLongAsTheChecker) {
    {
        // The inner block destroys the checker before the process is looked at again.
        CheckedModel model(SmallDocument().text(), withTrace(2));
        const int depth = model::VariableInfo::metas().indexOf("#depth");
        // Stops here if the counter is missing: a negative index could equal the -1 that
        // depthIndex() gives without a model, and the next line would pass for nothing.
        ASSERT_GE(depth, 0);
        EXPECT_EQ(verifier::depthIndex(), depth);
        EXPECT_TRUE(model::stateCostFunction() == &verifier::depthCost);
        EXPECT_EQ(model::ClockInfo::hiddenClock(), -1);
        EXPECT_EQ(model.check("E<> P.B"), "T");
    }
    expectNoModelState("after a shortest-trace checker");
    {
        CheckedModel model(SmallDocument().text(), withTrace(3));
        EXPECT_EQ(model::ClockInfo::hiddenClock(), model::ClockInfo::indexOf("#tau"));
        // Rules out that both sides above were -1, and that the clock took index 0.
        EXPECT_GT(model::ClockInfo::hiddenClock(), 0);
        // The diagram package knows every clock, the hidden one included.
        EXPECT_EQ(zones::ddClockCount(), model::ClockInfo::size());
        // The fastest cost is the search's, never the states' own.
        EXPECT_TRUE(model::stateCostFunction() == nullptr);
        EXPECT_EQ(model.check("E<> P.B"), "T");
    }
    expectNoModelState("after a fastest-trace checker");
}

TEST(ModelCheckerLifetime, FailedConstructionLeavesTheProcessAsWithoutModel) {
    SmallDocument divisionByZero;
    // P(0) binds N to 0, so the upper bound of v's range becomes 10 / 0 while the model is being
    // compiled, before any search.
    divisionByZero.templateHead = "<parameter>const int N</parameter>\n<declaration>int[0, 10 / N] v;</declaration>\n";
    divisionByZero.beforeSystem = "<instantiation>Q = P(0);</instantiation>\n";
    divisionByZero.system = "system Q;";

    struct Case {
        const char* label;
        std::string document;
        Options options;
        const char* message;
    };
    const std::vector<Case> cases = {
        // The hidden clock is the 255th table entry: refused after the
        // model itself compiled.
        {"hidden clock past the limit", withClockArray(253).text(), withTrace(3),
         "Cannot handle systems with more than 254 clocks"},
        {"model past the clock limit", withClockArray(254).text(), builtInOptions(),
         "Cannot handle systems with more than 254 clocks"},
        {"compile-time evaluation", divisionByZero.text(), builtInOptions(), "Division by zero"},
    };
    for (const Case& c : cases) {
        try {
            // When the constructor throws, the destructor of `model` never runs, so whatever was
            // set up by then has to be undone during the construction itself.
            CheckedModel model(c.document, c.options);
            ADD_FAILURE() << c.label << ": built";
        } catch (const model::RuntimeError& error) {
            // Either exception type will do for any case; the message tells whether the expected
            // limit was hit.
            EXPECT_STREQ(error.what(), c.message) << c.label;
        } catch (const model::CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), c.message) << c.label;
        }
        // Runs after every case, so leftovers are reported under the case that caused them and not
        // under the next one.
        expectNoModelState(c.label);
    }
    // The most clocks the zone library takes load without the hidden clock.
    CheckedModel model(withClockArray(253).text(), builtInOptions());
    EXPECT_EQ(model.check("E<> P.B"), "T");
}

TEST(ModelCheckerLifetime, ASecondCheckerIsAnInternalFaultThatLeavesTheFirstAlone) {
    CheckedModel first(SmallDocument().text(), withTrace(3));
    const int clocks = model::ClockInfo::size();
    EXPECT_THROW(CheckedModel second(SmallDocument().text(), builtInOptions()), base::Bug);
    // Table size, hidden clock and diagram package must still be those of the first checker; the
    // second, with the built-in options, asked for no hidden clock.
    EXPECT_EQ(model::ClockInfo::size(), clocks);
    EXPECT_GE(model::ClockInfo::hiddenClock(), 0);
    EXPECT_TRUE(zones::ddIsInitialised());
    // The first checker must still be able to search, not just keep its tables.
    EXPECT_EQ(first.check("E<> P.A && deadlock"), "F");
}

TEST(ModelCheckerLifetime, DiagramPackageInUseElsewhereIsAnInternalFaultThatLeavesItRunning) {
    // Only the diagram package is in use here, with no model loaded, so it alone causes the
    // refusal below.
    ASSERT_EQ(zones::ddInit(16, 1024, 1024), 0);
    EXPECT_THROW(CheckedModel model(SmallDocument().text(), builtInOptions()), base::Bug);
    EXPECT_TRUE(zones::ddIsInitialised());
    // The test started the package, so the test stops it; expectNoModelState() would otherwise
    // find it initialised.
    zones::ddDone();
    expectNoModelState("after the refused checker");
}

}  // namespace
