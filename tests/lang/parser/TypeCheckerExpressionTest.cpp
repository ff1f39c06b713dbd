/*
 * Types single expressions over a fixed set of declarations and compares each outcome as one
 * string. typeRow builds a fresh model, parses and types the text, and writes the resulting kind
 * or "failed", followed by the errors with their columns. The tables run it row by row, so a row
 * shows both whether typing succeeded and what was reported, which are separate matters: some
 * expressions report an error and still receive a type. The last tests use the model directly to
 * look at the types left on nodes and at repeated typing.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

// Every declaration kind the typing rules distinguish.
constexpr const char* kDeclarations =
    "clock x, y; int i; int[0,5] r5; int[0,9] r9; bool b; const int N = 4; int a[5];\n"
    "typedef scalar[3] S; S s, t; chan c; urgent chan uc; broadcast chan bc; urgent broadcast chan ubc;\n"
    "struct { int f; int g; } rec, rec2;\n"
    "process P() { state A; init A; } system P;\n";

// The outcome of typing one expression over a fresh record of the
// declarations: the kind it was typed with, or "failed", then each error
// with its columns in the expression text.
std::string typeRow(const std::string& text, bool withCost = false) {
    CheckedModel model(kDeclarations);
    // The declarations must load without an error, because expression() skips typing when the
    // record already holds one.
    EXPECT_EQ(model.errors(), Findings{});
    // No model text can declare a cost; the symbol is added by hand.
    if (withCost) model.system.getGlobals().frame.addSymbol("cost", typedesc_t::COST, nullptr);
    // Stays false when expression() returns without typing, for instance after a syntax error, so
    // such a row reads "failed" or "no expression".
    bool typed = false;
    const expression_t expression = model.expression(text, &typed);
    // The kind is read only after success, since a node that failed still carries a provisional
    // type that would be misleading here.
    std::string row = expression.empty() ? "no expression" : typed ? kindName(expression.getType()) : "failed";
    for (const VORN::diagnostic_t& error : model.system.getErrors()) {
        // Columns are turned from zero-based to one-based, and the end lies one past the last
        // character: x + y has five characters and is written 1-6.
        row += " | " + error.message + "@" + std::to_string(error.startColumn() + 1) + "-" +
               std::to_string(error.endColumn() + 1);
    }
    return row;
}

struct Row {
    const char* text;
    const char* expected;
};

// The cost symbol is switched on for a whole table, not for single rows.
void expectRows(std::initializer_list<Row> rows, bool withCost = false) {
    for (const Row& row : rows) EXPECT_EQ(typeRow(row.text, withCost), row.expected) << row.text;
}

// Some faults are reported but leave a type, others fail the node: N += 1 reports N and is still
// INT, whereas N *= 2 fails. Constant indexes are checked against the five elements of a: a[N]
// reads index 4 and passes, a[N + 1] would read 5 and fails, and a[i] passes because the value of
// i is unknown. A forall keeps the clock kind of its body, while an exists turns it into
// CONSTRAINT.
TEST(ExpressionTyping, NodeRules) {
    expectRows({
        {"!b", "BOOL"},
        {"!(x < 3)", "CONSTRAINT"},
        {"!(x - y)", "failed | Invalid operation for type@1-9"},
        {"i + 1", "INT"},
        {"i << 2", "INT"},
        {"i >? 2", "INT"},
        {"x + y", "failed | Invalid operands to binary operator@1-6"},
        {"i + 1 < 3", "BOOL"},
        {"b && i > 2", "BOOL"},
        {"rec == rec2", "BOOL"},
        {"rec != 1", "failed | Invalid operands to binary operator@1-9"},
        {"s == t", "BOOL"},
        {"s == 1", "failed | Scalars can only be compared to scalars of the same scalarset@1-7"},
        {"-i", "INT"},
        {"-x", "failed | Invalid operation for type@1-3"},
        {"i++", "INT"},
        {"--r5", "INT"},
        {"b++", "failed | Integer expected@1-4"},
        {"5++", "failed | Left hand side value expected@1-2"},
        {"N--", "failed | Left hand side value expected@1-2"},
        {"i = 2", "INT"},
        {"x = 0", "CLOCK"},
        {"rec = rec2", "RECORD"},
        {"s = t", "SCALAR"},
        {"c = 1", "failed | Incompatible types@1-6"},
        {"a = a", "failed | Incompatible types@1-6"},
        {"N = 1", "failed | Left hand side value expected@1-2"},
        {"i += 2", "INT"},
        {"N += 1", "INT | Left hand side value expected@1-2"},
        {"x += 1", "CLOCK | Increment operator can only be used for integer and cost variables.@1-7"},
        {"i += x", "INT | Increment operator can only be used for integer and cost variables.@1-7"},
        {"i -= 1", "INT"},
        {"i <<= b", "INT"},
        {"x -= 1", "failed | Non-integer types must use regular assignment operator@1-7"},
        {"N *= 2", "failed | Left hand side value expected@1-2"},
        {"forall (k : int[0,3]) k < 2", "BOOL"},
        {"forall (k : int[0,3]) x < k", "INVARIANT"},
        {"forall (k : int[0,3]) x > k", "GUARD"},
        {"forall (k : int[0,3]) x != k", "CONSTRAINT"},
        {"forall (k : int[0,3]) x", "failed | Boolean expected@23-24"},
        {"forall (k : int[0,3]) i++ > k", "BOOL | Expression must be side effect free@23-30"},
        {"forall (k : int[0,3]) x - (i = 1)", "failed | Boolean expected@23-34 | Expression must be side effect free@23-34"},
        {"forall (k : int[3,0]) k < 2", "BOOL | Invalid integer range@19-20"},
        {"exists (k : int[0,3]) k < 2", "BOOL"},
        {"exists (k : int[0,3]) x < k", "CONSTRAINT"},
        {"exists (k : int[0,3]) x > k", "CONSTRAINT"},
        {"a[2]", "INT"},
        {"a[i]", "INT"},
        {"a[b]", "INT"},
        {"a[true]", "INT"},
        {"a[N]", "INT"},
        {"a[7]", "failed | Array index out of range@3-4"},
        {"a[-1]", "failed | Array index out of range@3-5"},
        {"a[N + 1]", "failed | Array index out of range@3-8"},
        {"a[x]", "INT | Incompatible type@3-4"},
        {"a[s]", "failed | Incompatible type@3-4"},
        {"i[2]", "failed | Array expected@1-2"},
        {"b ? i : r5", "INT"},
        {"b ? rec : rec2", "RECORD"},
        {"x ? 1 : 2", "failed | First argument of inline if must be an integer@1-10"},
        {"b ? x : 3", "failed | Incompatible arguments to inline if@1-10"},
        {"b ? s : i", "failed | Incompatible arguments to inline if@1-10"},
        {"b ? c : uc", "failed | Incompatible arguments to inline if@1-11"},
        {"b ? c : c", "CHANNEL"},
        {"i(1)", "failed | Function name expected@1-2"},
        {"rec.f", "INT"},
    });
}

// Operand order matters in several rows. b || x < 3 keeps INVARIANT, but x < 3 || b becomes
// CONSTRAINT; 1 - (x - y) is a DIFF, but 5 - x has no rule. A conjunction takes the weaker kind of
// its sides, so an INVARIANT with a GUARD gives a GUARD. Comparisons are uneven too: x >= y is an
// INVARIANT while x >= 3 is a GUARD, and x >= b is accepted where x < b is not.
TEST(ExpressionTyping, ClockOperatorTable) {
    expectRows({
        {"1 + x", "CLOCK"},
        {"x + 1", "CLOCK"},
        {"(x - y) + 1", "DIFF"},
        {"1 + (x - y)", "DIFF"},
        {"x - 1", "CLOCK"},
        {"x - y - 1", "DIFF"},
        {"1 - (x - y)", "DIFF"},
        {"x - y", "DIFF"},
        {"5 - x", "failed | Invalid operands to binary operator@1-6"},
        {"x * 2", "failed | Invalid operands to binary operator@1-6"},
        {"x < 3 && y < 2", "INVARIANT"},
        {"x < 3 && y > 2", "GUARD"},
        {"i && x > 1", "GUARD"},
        {"x != 1 && y < 2", "CONSTRAINT"},
        {"x - y && b", "failed | Invalid operands to binary operator@1-11"},
        {"b || x < 3", "INVARIANT"},
        {"b || x > 3", "GUARD"},
        {"b || x != 3", "CONSTRAINT"},
        {"x < 3 || b", "CONSTRAINT"},
        {"x < 3 || y < 4", "CONSTRAINT"},
        {"x < y", "INVARIANT"},
        {"x <= 3", "INVARIANT"},
        {"x - y < 3", "INVARIANT"},
        {"3 <= x - y", "INVARIANT"},
        {"3 < x", "GUARD"},
        {"x < b", "failed | Invalid operands to binary operator@1-6"},
        {"x == y", "GUARD"},
        {"x == 1", "GUARD"},
        {"1 == x", "GUARD"},
        {"x - y == 1", "GUARD"},
        {"1 == x - y", "GUARD"},
        {"x != y", "CONSTRAINT"},
        {"x != 1", "CONSTRAINT"},
        {"1 != x", "CONSTRAINT"},
        {"x - y != 1", "CONSTRAINT"},
        {"1 != x - y", "CONSTRAINT"},
        {"x >= y", "INVARIANT"},
        {"3 >= x", "INVARIANT"},
        {"x - y >= 1", "INVARIANT"},
        {"1 > x - y", "INVARIANT"},
        {"x > 3", "GUARD"},
        {"x >= 3", "GUARD"},
        {"x > true", "GUARD"},
        {"x >= b", "GUARD"},
        // A clock formula on the right has no rule: it is no clock term.
        {"x >= (y < 3)", "failed | Invalid operands to binary operator@1-13"},
        {"x > (y > 3)", "failed | Invalid operands to binary operator@1-12"},
        {"x > y - x", "failed | Invalid operands to binary operator@1-10"},
    });
}

// A rate may only be compared by equality, and only a cost has one. A conjunction with a rate
// accepts an INVARIANT beside it but not a GUARD. A cost can be increased but not assigned; adding
// a clock to it is reported, yet the expression keeps the type COST.
TEST(ExpressionTyping, RatesAndCosts) {
    expectRows(
        {
            {"cost' == 2", "INVARIANT_WITH_RATE"},
            {"2 == cost'", "INVARIANT_WITH_RATE"},
            {"x < 3 && cost' == 2", "INVARIANT_WITH_RATE"},
            {"cost' == 2 && x > 3", "failed | Invalid operands to binary operator@1-20"},
            {"cost' < 2", "failed | Invalid operands to binary operator@1-10"},
            {"y' == 2", "failed | Can only apply rate to cost variables@1-3"},
            {"cost = 1", "failed | Incompatible types@1-9"},
            {"cost += 2", "COST"},
            {"cost += x", "COST | Increment operator can only be used for integer and cost variables.@1-10"},
        },
        true);
}

// Both operands of the sum are typed even though the first fails, so 5 and N are each reported.
// The sum and the comparison above them fail without adding a finding.
TEST(ExpressionTyping, AFailingOperandFailsItsParentsSilentlyWhileItsSiblingsStillReport) {
    EXPECT_EQ(typeRow("(5++) + (N = 1) < 3"),
              "failed | Left hand side value expected@2-3 | Left hand side value expected@10-11");
}

TEST(ExpressionTyping, ANodeThatFailsKeepsItsProvisionalType) {
    CheckedModel model(kDeclarations);
    // Starts as true so that the false expected below can only come from the typing call.
    bool typed = true;
    const expression_t sum = model.expression("x + y", &typed);
    EXPECT_FALSE(typed);
    EXPECT_EQ(sum.getType(), typedesc_t::UNKNOWN);
    // Its operands were typed all the same.
    EXPECT_EQ(kindName(sum[0].getType()), "CLOCK");
}

TEST(ExpressionTyping, AnInlineIfTakesTheTypeOfItsFirstBranch) {
    CheckedModel model(kDeclarations);
    // The two branches have the ranges 0 to 5 and 0 to 9; the result keeps the first and is not
    // widened to cover both.
    const expression_t choice = model.expression("b ? r5 : r9");
    EXPECT_EQ(choice.getType().toString(), "int(0,5)");
    EXPECT_EQ(model.errors(), Findings{});
}

TEST(ExpressionTyping, TypingATreeTwiceReportsItsFindingsTwiceAndAnEmptyExpressionIsTyped) {
    CheckedModel model(kDeclarations);
    // This call already types the expression once and leaves the first of the two findings
    // expected at the end.
    const expression_t parsed = model.expression("5++");
    // An empty expression counts as typed, so a failed parse has to be ruled out before the
    // failure below means anything.
    ASSERT_FALSE(parsed.empty());
    // Works on the same record, so its finding is added to the earlier one. Neither the checker
    // nor the node remembers that the tree was reported before.
    VORN::TypeChecker checker(&model.system);
    EXPECT_TRUE(checker.typeExpression(expression_t()));
    EXPECT_FALSE(checker.typeExpression(parsed));
    EXPECT_EQ(model.errors(), (Findings{"Left hand side value expected @ 5", "Left hand side value expected @ 5"}));
}

}  // namespace
}  // namespace typecheck_test
