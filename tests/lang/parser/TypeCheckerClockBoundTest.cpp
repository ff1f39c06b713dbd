// Clock bounds the zone library cannot take are model errors that the type
// checker finds wherever the bound is a constant, so that syntaxCheck
// reports what newXMLSystem2 refuses: at the comparison, with the bound as
// the compiler forms it (clocks left, numbers right) and the limit passed.
// Bounds that are not constant are the compiler's, which knows their range.
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

constexpr const char* kDeclarations =
    "clock x, y; int[0,10] n; int[600000000,700000000] v; const int K = 700000000; const int S = 29;";

// The errors of a template with parameter p (given 2000000000), a template
// constant L = -536870912 and Q = 2 * p, one location with the invariant
// and one edge with the labels.
Findings boundErrors(const std::string& invariant, const std::string& labels) {
    const std::string location = invariant.empty() ? "A" : "A { " + invariant + " }";
    CheckedModel model(std::string(kDeclarations) +
                       " process P(const int p) { const int L = -536870912; const int Q = 2 * p; state " + location +
                       "; init A; trans A -> A { " + labels + " }; } I = P(2000000000); system I;");
    return model.errors();
}

TEST(ClockBounds, ConstantBoundsBeyondTheZoneRangeAreErrorsAtTheirComparison) {
    const std::string above = "Clock bound out of range: ";
    const struct {
        const char* invariant;
        const char* labels;
        Findings errors;
    } rows[] = {
        // Guards, invariants and differences.
        {"", "guard x < 2000000000;", {above + "2000000000 is above the limit 536870911 @ x < 2000000000"}},
        {"x <= 600000000", "", {above + "600000000 is above the limit 536870911 @ x <= 600000000"}},
        {"x - y < 600000000", "", {above + "600000000 is above the limit 536870911 @ x - y < 600000000"}},
        {"", "guard x == 600000000;", {above + "600000000 is above the limit 536870911 @ x == 600000000"}},
        // Negative lower bounds, also from a template constant.
        {"", "guard x >= -536870912;", {above + "-536870912 is below the limit -536870911 @ x >= -536870912"}},
        {"", "guard y > L;", {above + "-536870912 is below the limit -536870911 @ y > L"}},
        // Shifted constants and named ones.
        {"", "guard x > (1 << 29);", {above + "536870912 is above the limit 536870911 @ x > (1 << 29)"}},
        {"", "guard x > 1 << S;", {above + "536870912 is above the limit 536870911 @ x > 1 << S"}},
        {"x <= K", "", {above + "700000000 is above the limit 536870911 @ x <= K"}},
        // The bound as the compiler forms it: numbers move to the right.
        {"", "guard 2000000000 > x;", {above + "-2000000000 is below the limit -536870911 @ 2000000000 > x"}},
        {"", "guard x + 4 <= y + 536870916;", {above + "536870912 is above the limit 536870911 @ x + 4 <= y + 536870916"}},
        {"", "guard x + 5 <= y + 536870916;", {}},
        // Inside conjunctions and quantifiers; every one is found.
        {"", "guard n > 0 && x < K;", {above + "700000000 is above the limit 536870911 @ x < K"}},
        {"", "guard forall (i : int[0,2]) x < 2000000000;", {above + "2000000000 is above the limit 536870911 @ x < 2000000000"}},
        {"y <= 600000000 && x <= 700000000", "",
         {above + "600000000 is above the limit 536870911 @ y <= 600000000",
          above + "700000000 is above the limit 536870911 @ x <= 700000000"}},
        // The ends of the range pass.
        {"x <= 536870911 && y - x <= 536870911", "guard x >= -536870911 && y > (1 << 29) - 1;", {}},
        // What is not constant here: a parameter, a constant made of one, a
        // variable, a select and a quantifier variable. The bound of the
        // compiled code wraps, as the compiler's does.
        {"x <= p", "guard y < Q;", {}},
        {"x <= v", "select k : int[0,3]; guard x < k * 600000000;", {}},
        {"", "guard forall (i : int[1,2]) x < i * 600000000;", {}},
        {"", "guard x - 2147483647 < 2147483647;", {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(boundErrors(row.invariant, row.labels), row.errors) << row.invariant << " | " << row.labels;
    }
}

}  // namespace
}  // namespace typecheck_test
