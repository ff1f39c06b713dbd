/*
 * Loads small model texts and compares the checker's findings, written as message and spanned
 * text, with an exact list in record order, so an extra, missing or reordered finding fails a
 * test. The declaration tests go through expectDeclarationErrors, which appends a minimal template
 * and system line to each row and loads it into a fresh record. The function body tests use
 * CheckedModel directly: some compare findings, others read the change and read sets that checking
 * leaves in a function's data. The checker runs only when the parse left no error, so a text here
 * must parse even where its types are wrong.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

// A size is also checked as an integer range, which is why an empty array gives a range finding
// and then a size finding on the same text, while an empty scalar set gives the range finding
// alone. A declaration list checks its type once per variable, so r and q each report the bound v.
// A bool bound is refused for its type before the question of constancy comes up.
TEST(TypeDeclarations, BoundsAreConstantIntegersOfNonEmptyRanges) {
    expectDeclarationErrors({
        {"int[5,3] r;", {"Invalid integer range @ 3"}},
        {"int v; int[0,v] r;", {"Constant expression expected @ v"}},
        {"int w; int[w,5] r;", {"Constant expression expected @ w"}},
        {"int w; int[w,w] r;", {"Constant expression expected @ w"}},
        {"int v; int[0,v] r, q;", {"Constant expression expected @ v", "Constant expression expected @ v"}},
        {"bool f; int[0,f] r;", {"Integer expression expected @ f"}},
        {"clock x, y; int[0,x + y] r;", {"Invalid operands to binary operator @ x + y"}},
        {"int a[0];", {"Invalid integer range @ 0", "Invalid array size @ 0"}},
        {"int a[1]; int m[2][3]; bool f; clock x; chan c;", {}},
        {"const int c = 5; int[0,c] r; int a[c];", {}},
        {"const int c = -1; int a[c + 1];", {"Invalid integer range @ c + 1", "Invalid array size @ c + 1"}},
        {"typedef scalar[0] S; S s;", {"Invalid integer range @ 0"}},
        {"int a[2][0];", {"Invalid integer range @ 0", "Invalid array size @ 0"}},
        // A size whose count less one wraps around is as empty as 0.
        {"int a[-2147483647-1];", {"Invalid integer range @ -2147483647-1", "Invalid array size @ -2147483647-1"}},
        {"int a[1 << 31];", {"Invalid integer range @ 1 << 31", "Invalid array size @ 1 << 31"}},
        {"const int m = 2147483647; int a[2][m + 1];", {"Invalid integer range @ m + 1", "Invalid array size @ m + 1"}},
        {"int a[2147483647]; int[0,2147483647] b;", {}},
    });
}

// What the compiler evaluates before the model runs fails here already
// where its value is known: at the failing operation, once, with the
// compiled code's message. What depends on a template parameter, or runs
// with a function, is left to the compiler and to the run.
TEST(TypeDeclarations, EvaluationsTheCompilerMakesFailHereWhereTheirValuesAreKnown) {
    // In the K row, K[j - 1] reads index 1 and passes; K[j] reads index 2 of a two-element array
    // and is reported once in the initialiser of y and once in the size of a. A constant that
    // failed is not reported again where it is used: c appears in a size and in a bound, yet only
    // 2 % 0 is named. In n / 0 the variable n makes the expression non-constant, and that finding
    // takes the place of the division.
    expectDeclarationErrors({
        {"int a[1/0];", {"Division by zero @ 1/0"}},
        {"const int c = 2 % 0; int a[c]; int[0,c] r;", {"Division by zero @ 2 % 0"}},
        {"int[1 << -1, 5] r;", {"Left shift count is negative @ 1 << -1"}},
        {"int x = 8 >> -2;", {"Right shift count is negative @ 8 >> -2"}},
        {"const int K[2] = {1, 2}; const int j = 2; int y = K[j - 1] + K[j]; int a[K[j]];",
         {"Array index out of range @ j", "Array index out of range @ j"}},
        {"bool all = forall (i : int[0, 3 / 0]) i > 0;", {"Division by zero @ 3 / 0"}},
        {"process Q(const int N) { state A; init A; } I = Q(1 / 0);", {"Division by zero @ 1 / 0"}},
        {"process Q(const int N) { int a[10 / N]; state A; init A; } I = Q(0);", {}},
        {"void f() { int z = 1 / 0; }", {}},
        {"int n; int y = n / 0;", {"Constant expression expected @ n / 0"}},
    });
}

// N is refused as a lower bound, an upper bound, an array size, and inside a nested record, with
// the finding on N itself. The same types are accepted for plain template variables, as the first
// row shows. A global constant such as c may size a field, and ordinary range checks still reach
// nested records, as int[3,1] does.
TEST(TypeDeclarations, RecordsMustNotDependOnTemplateParameters) {
    expectDeclarationErrors({
        {"process Q(const int N) { int[0,N] v; int a[N]; state A; init A; } I = Q(2);", {}},
        {"process Q(const int N) { struct { int[0,N] f; } r; state A; init A; } I = Q(2);",
         {"Parameterised types not allowed in records @ N"}},
        {"process Q(const int N) { struct { int[N,3] f; } r; state A; init A; } I = Q(2);",
         {"Parameterised types not allowed in records @ N"}},
        {"process Q(const int N) { struct { int f[N]; } r; state A; init A; } I = Q(2);",
         {"Parameterised types not allowed in records @ N"}},
        {"process Q(const int N) { struct { struct { int[0,N] g; } f; } r; state A; init A; } I = Q(2);",
         {"Parameterised types not allowed in records @ N"}},
        // Only the record's own fields are inside it: an array of records is
        // sized outside.
        {"process Q(const int N) { struct { int f; } r[N]; state A; init A; } I = Q(2);", {}},
        {"const int c = 3; struct { int[0,c] f; int g[c]; struct { int[3,1] h; } n; } r;",
         {"Invalid integer range @ 1"}},
    });
}

TEST(FunctionBodies, ConditionsAreBooleans) {
    // f puts the clock x in the condition of an if, a while, a do and a for. g uses integers as
    // conditions and assigns clocks in its bodies, which must give no finding.
    CheckedModel model(
        "clock x; int i; chan c;"
        " void f() { if (x) { } while (x) { } do { } while (x); for (i = 0; x; i++) { } }"
        " void g() { while (i) { } if (i > 1) { i = 2; } else { x = 0; } for (i = 0; i < 5; i++) { x = 1; }"
        " do { i--; } while (i > 0); }"
        " void h() { if (x + x) { } c; }" +
        std::string(kMinimalSystem));
    // The four equal entries stand for the four conditions of f. In h the sum x + x fails to type
    // by itself, so no further Boolean finding follows it, and the channel c is refused as an
    // expression statement.
    EXPECT_EQ(model.errors(), (Findings{
                                  "Boolean expected @ x",
                                  "Boolean expected @ x",
                                  "Boolean expected @ x",
                                  "Boolean expected @ x",
                                  "Invalid operands to binary operator @ x + x",
                                  "Invalid expression in function @ c",
                              }));
}

TEST(FunctionBodies, LocalDeclarationsAreCheckedInEveryBlock) {
    // The expected order follows the text: a in the body, b in the inner block, c in the block
    // inside that, the range of k, then d in the loop's block. The empty array c accounts for two
    // entries, one for its range and one for its size.
    CheckedModel model(
        "int v; void f() { int[3,1] a; { int[0,v] b; { int c[0]; } } for (k : int[2,0]) { int[1,0] d; } }" +
        std::string(kMinimalSystem));
    EXPECT_EQ(model.errors(), (Findings{
                                  "Invalid integer range @ 1",
                                  "Constant expression expected @ v",
                                  "Invalid integer range @ 0",
                                  "Invalid array size @ 0",
                                  "Invalid integer range @ 0",
                                  "Invalid integer range @ 0",
                              }));
}

// No keyword produces switch, case or default, so their statements are added
// to a parsed body by hand.
TEST(FunctionBodies, SwitchAndCaseLabelsAreOnlyTypedAndTheirBlocksDeclareNothingOfTheirOwn) {
    CheckedModel model;
    // Only parsed, not checked: the body must be extended before the checker sees it, and the bad
    // range int[3,1] must stay unreported until then.
    model.parse("clock x; chan c; void f() { int[3,1] a; }" + std::string(kMinimalSystem));
    ASSERT_EQ(model.errors(), Findings{});
    const expression_t clock = model.expression("x");
    const expression_t channel = model.expression("c");
    // This has to be the last of the three expressions. Typing it leaves an error in the record,
    // and expression() types nothing while the record holds one.
    const expression_t sum = model.expression("x + x");
    model.system.getErrors().clear();  // typing the sum while parsing it reported it once already

    // The static_cast makes no run-time check, so the name looked up here must be that of a
    // function.
    VORN::funcdecl_t& f = *static_cast<VORN::funcdecl_t*>(model.global("f").getData());
    // Like the builder's, the blocks of the switch share the frame of the
    // body, whose declarations the body checks, once.
    const VORN::scope_t frame = f.body->frame;
    auto onChannel = std::make_unique<VORN::CaseStatement>(frame, channel);
    onChannel->push(std::make_unique<VORN::BreakStatement>());
    auto onSum = std::make_unique<VORN::CaseStatement>(frame, sum);
    auto otherwise = std::make_unique<VORN::DefaultStatement>(frame);
    // A clock as an if condition inside the default block shows that statements nested in a switch
    // are still checked.
    otherwise->push(std::make_unique<VORN::IfStatement>(clock, std::make_unique<VORN::EmptyStatement>(), nullptr));
    auto onClock = std::make_unique<VORN::SwitchStatement>(frame, clock);
    // Each block is moved into its parent once it is complete, so the local pointers are null
    // afterwards. The order of these pushes fixes the order of the findings expected below.
    onClock->push(std::move(onChannel));
    onClock->push(std::move(onSum));
    onClock->push(std::move(otherwise));
    f.body->push(std::move(onClock));

    VORN::TypeChecker checker(&model.system);
    model.system.traverse(checker);
    // The range of a is reported once although four blocks share its frame. The clock as switch
    // value and the channel as case label give no finding, because they only need to type; x + x
    // is reported because it does not.
    EXPECT_EQ(model.errors(), (Findings{
                                  "Invalid integer range @ 1",
                                  "Invalid operands to binary operator @ x + x",
                                  "Boolean expected @ x",
                              }));
}

// Sorting makes the comparison independent of the order in which the set keeps its symbols. Two
// different symbols with the same name would appear twice, as nothing is merged by name.
std::vector<std::string> names(const std::set<symbolref_t>& symbols) {
    std::vector<std::string> out;
    for (const symbolref_t& symbol : symbols) out.push_back(symbol.getName());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FunctionBodies, LeaveTheirChangeAndReadSets) {
    CheckedModel model(
        "int g, h, k; void set(int &r) { r = 1; } void f(int p) { int l = h; g = p; set(k); }"
        " void caller() { f(1); } int reader() { return h + k; }" +
        std::string(kMinimalSystem));
    // Stops here on any finding, since the sets compared below are filled by the check.
    ASSERT_EQ(model.errors(), Findings{});
    // The returned reference points into data held by the model, so it must not outlive it.
    auto function = [&](const char* name) -> const VORN::funcdecl_t& {
        return *static_cast<const VORN::funcdecl_t*>(model.global(name).getDataConst());
    };
    // g is assigned directly, k is passed by reference to set, and r comes from the body of set.
    // The local l is absent although its declaration initialises it.
    EXPECT_EQ(names(function("f").changes), (std::vector<std::string>{"g", "k", "r"}));
    // The read set also holds names that f only writes, such as g, and the called function set
    // itself.
    EXPECT_EQ(names(function("f").depends), (std::vector<std::string>{"g", "h", "k", "p", "r", "set"}));
    // A call brings the callee's sets along.
    EXPECT_EQ(names(function("caller").changes), (std::vector<std::string>{"g", "k", "r"}));
    EXPECT_EQ(names(function("reader").changes), std::vector<std::string>{});
    EXPECT_EQ(names(function("reader").depends), (std::vector<std::string>{"h", "k"}));
}

TEST(FunctionBodies, LocalInitialisersCountInTheSets) {
    // Both effects sit only in initialisers of locals: f changes g through g++, and r reads h. If
    // initialisers were skipped, f() would look free of side effects in the guard and r() would
    // look independent of variables in the bound.
    CheckedModel model(
        "int g, h; int f() { int l = g++; return l; } int r() { int l = h; return l; }"
        " int[0, r()] bounded; process P() { state A; init A; trans A -> A { guard f() > 0; }; } system P;");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Constant expression expected @ r()",
                                  "Guard must be side effect free @ f() > 0",
                              }));
}

TEST(FunctionBodies, ACallOfAFunctionThatChangesAGlobalIsASideEffectAfterItsVisitOnly) {
    CheckedModel model(
        "int g; int bump() { g++; return g; } int[0, bump()] r; process P() { state A; init A;"
        " trans A -> A { guard bump() > 0; assign bump(); }; } system P;");
    // The bound gives only the constancy finding and the guard only the side effect finding,
    // although both call the same function.
    EXPECT_EQ(model.errors(), (Findings{
                                  "Constant expression expected @ bump()",
                                  "Guard must be side effect free @ bump() > 0",
                              }));
    // An update without effect earns a warning, so an empty list shows that the call in the assign
    // label counts as having one.
    EXPECT_EQ(model.warnings(), Findings{});
}

}  // namespace
}  // namespace typecheck_test
