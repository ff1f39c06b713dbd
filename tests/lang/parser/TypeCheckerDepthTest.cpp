#include <gtest/gtest.h>

#include <string>

#include "lang/Expression.h"
#include "tests/lang/parser/TypeCheckerFixture.h"

// The checker recurses over expression trees and statement trees; the
// grammar bounds both, and the checker must fit the stack at those bounds.
// Array types it walks in loops, as nothing bounds their depth.

namespace typecheck_test {
namespace {

// A left-deep sum of `terms` copies of i, compared with 3: terms - 1 sums
// and the comparison above leaves of depth 1.
std::string leftDeepGuard(int terms) {
    std::string text = "i";
    for (int k = 1; k < terms; ++k) text += " + i";
    return text + " < 3";
}

// `comparisons` comparisons joined to the right: (i < 3 && (i < 3 && ...)).
std::string rightNestedGuard(int comparisons) {
    std::string text;
    for (int k = 1; k < comparisons; ++k) text += "i < 3 && (";
    text += "i < 3";
    return text + std::string(static_cast<size_t>(comparisons - 1), ')');
}

std::string modelWithGuard(const std::string& guard) {
    return "int i; process P() { state A; init A; trans A -> A { guard " + guard + "; }; } system P;";
}

const VORN::transition_t& onlyEdge(CheckedModel& model) { return model.system.getTemplates().front().edges.front(); }

TEST(DepthLimit, GuardsAtTheGrammarsDepthLimitTypeCheck) {
    constexpr int kLimit = VORN::kExpressionNestingLimit;
    // The deepest node sits kLimit levels down: kLimit - 2 sums, or
    // kLimit - 2 conjunctions, over leaves of depth 1.
    for (const std::string& guard : {leftDeepGuard(kLimit - 1), rightNestedGuard(kLimit - 1)}) {
        CheckedModel model(modelWithGuard(guard));
        EXPECT_EQ(model.errors(), Findings{});
        EXPECT_EQ(kindName(onlyEdge(model).guard.getType()), "BOOL");
    }
    // One level more is refused by the grammar, so nothing deeper ever
    // reaches the checker.
    for (const std::string& guard : {leftDeepGuard(kLimit), rightNestedGuard(kLimit)}) {
        CheckedModel model(modelWithGuard(guard));
        ASSERT_FALSE(model.errors().empty());
        EXPECT_EQ(model.system.getErrors().front().message, "Expression nested too deeply (limit 1000)");
    }
}

// b[b[...b[0]...]] with `levels` accesses: the indexes alternate between 1
// and 0.
std::string nestedIndexes(int levels) {
    std::string text = "0";
    for (int k = 0; k < levels; ++k) text = "b[" + text + "]";
    return text;
}

TEST(DepthLimit, IndexesNestedInIndexesAreCheckedAtEveryLevel) {
    // Each access is the index of the next, so every level's check needs
    // the value of all the accesses inside it.
    const std::string deep = nestedIndexes(VORN::kExpressionNestingLimit - 4);
    CheckedModel model("const int b[2] = {1, 0}; const int c[2] = {1, 2}; int i; void f() { i = " + deep +
                       "; i = " + deep + "; i = c[c[c[0]]]; } process P() { state A; init A; } system P;");
    // c[c[0]] is 2: only the outermost access is out of range.
    EXPECT_EQ(model.errors(), Findings{"Array index out of range @ c[c[0]]"});
}

TEST(DepthLimit, DeeplyNestedFunctionBodiesTypeCheck) {
    // The parser's stack allows blocks 2497 deep and if statements 1997 deep.
    const int blocks = 2497;
    const int ifs = 1997;
    std::string body = std::string(static_cast<size_t>(blocks), '{') + " i = 1; " +
                       std::string(static_cast<size_t>(blocks), '}');
    std::string conditionals;
    for (int k = 0; k < ifs; ++k) conditionals += "if (i > 0) ";
    conditionals += "i = 2;";
    CheckedModel model("int i; void f() " + body + " void g() { " + conditionals +
                       " } process P() { state A; init A; } system P;");
    EXPECT_EQ(model.errors(), Findings{});
    EXPECT_EQ(model.warnings(), Findings{});
}

TEST(DepthLimit, ArraysOfManyDimensionsTypeCheck) {
    // Arrays at the grammar's dimension limit (998 here, plus the extra
    // dimensions written around them) type-check like flat ones.
    std::string dimensions;
    for (int k = 0; k < 998; ++k) dimensions += "[1]";
    CheckedModel model("bool b; int a" + dimensions + ", c" + dimensions + "; int d[2]" + dimensions +
                       "; int e[0]" + dimensions + "[-1];" + " void f(int p" + dimensions +
                       ") { } void g() { f(b ? a : c); f(d[1]); f(b ? a : d); }"
                       " process P() { state A; init A; } system P;");
    // The sizes of e are checked from the outermost level in, then their
    // cell counts from the innermost level out.
    EXPECT_EQ(model.errors(), (Findings{
                                  "Invalid integer range @ 0",
                                  "Invalid integer range @ -1",
                                  "Invalid array size @ -1",
                                  "Invalid array size @ 0",
                                  "Incompatible arguments to inline if @ b ? a : d",
                              }));
}

}  // namespace
}  // namespace typecheck_test
