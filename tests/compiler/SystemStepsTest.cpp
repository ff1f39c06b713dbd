// The steps of compile after the processes: progress measures, the updates
// run before and after every transition, and the dumps; and code compiled
// inside a process whose values come from its parameters.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/Compiler.h"
#include "compiler/Switches.h"
#include "compiler/Variable.h"
#include "tests/compiler/CompiledSystem.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// Compiles short models given as text and checks the result by inspecting the system and running
// its compiled expressions on a state. The dump test compiles in a separate step, because the dump
// switch has to be set and standard output captured beforehand.
const std::string kMeasuredModel =
    "int n, m; bool b; before_update { n = 1 } after_update { m = 2 }\n"
    "process P() { state A; init A; } system P; progress { b : n; m; }";

// Works for expressions that compiled to a plain variable slot; a null handle or any other kind of
// expression answers a question mark.
std::string nameOf(const ExpressionHandle& expression) {
    const auto* variable = dynamic_cast<const Variable*>(expression.get());
    return variable != nullptr ? variable->getName() : "?";
}

TEST(SystemSteps, ProgressMeasuresAndUpdatesAroundTransitions) {
    CompiledSystem compiled(kMeasuredModel);
    const auto& measures = compiled.system->progressMeasures();
    ASSERT_EQ(measures.size(), 2u);
    EXPECT_EQ(nameOf(measures[0].first), "b");
    EXPECT_EQ(nameOf(measures[0].second), "n");
    // A measure written without a guard has an empty first handle.
    EXPECT_FALSE(measures[1].first);
    EXPECT_EQ(nameOf(measures[1].second), "m");

    compiled.system->getBeforeUpdate()->evaluate(compiled.state);
    EXPECT_EQ(compiled.integer("n"), 1);
    // Only the first update has run, so m must still be 0.
    EXPECT_EQ(compiled.integer("m"), 0);
    compiled.system->getAfterUpdate()->evaluate(compiled.state);
    EXPECT_EQ(compiled.integer("m"), 2);
}

TEST(SystemSteps, TheDumpsFollowTheCompilation) {
    // The second argument holds compilation back until compile is called below.
    CompiledSystem compiled(kMeasuredModel, false);
    setDumpVmRequested(true);
    testing::internal::CaptureStdout();
    compiled.compile();
    const std::string written = testing::internal::GetCapturedStdout();
    // The switch outlives this test, so it is turned off before any check.
    setDumpVmRequested(false);

    std::ostringstream expected;
    compiled.compiler->root()->dump(expected, "");
    compiled.compiler->variables()->print(expected) << '\n';
    compiled.compiler->program()->print(expected);
    expected << '\n';
    EXPECT_EQ(written, expected.str());
    // Two empty dumps would also be equal, so known lines are looked for as well.
    EXPECT_NE(written.find("name: 'P'"), std::string::npos);
    EXPECT_NE(written.find(": n\n"), std::string::npos);
}

TEST(SystemSteps, AQuantifierOverAParameterRangeWithoutValues) {
    for (const auto& [quantifier, stored] : {std::pair<std::string, int>{"forall", 1}, {"exists", 0}}) {
        SCOPED_TRACE(quantifier);
        // With the argument 0 the range is int[0, -1], which has no values: forall is then true
        // and exists false.
        CompiledSystem compiled("process P(const int Q) { bool t; int k[2]; state A; init A; trans A -> A { assign t = " +
                                quantifier + " (i : int[0, Q-1]) k[i] > 100; }; } P1 = P(0); system P1;");
        // Starting from the opposite value proves that the update really writes its result.
        compiled.integer("P1.t") = 1 - stored;
        compiled.edge("P1", 0).applyUpdate(compiled.state);
        EXPECT_EQ(compiled.integer("P1.t"), stored);
    }
}

}  // namespace
}  // namespace compiler_test
