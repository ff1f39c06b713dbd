/*
 * Checks whole models given as text and compares their errors, and in places their warnings, with
 * complete lists in which the order counts. Two tests go further and create a TypeChecker of their
 * own over the model's system: one asks it for the persistent variables, the other hands it an
 * instance assembled by hand. Such a checker reports into the same system, so model.errors() also
 * returns what it finds.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

// Models whose faults would reach the compiler unchecked: progress measures,
// template sets, select and quantifier variables, bounds over names without
// a value at compile time, and the order of instance findings.

namespace typecheck_test {
namespace {

// An entry is a measure with an optional guard and colon before it. The entry b : i is the clean
// one, while x > 1 compares a clock and so does not count as a boolean guard.
TEST(ProgressMeasures, EachMeasureIsAValueAndEachGuardABooleanFreeOfSideEffects) {
    CheckedModel model(
        "int i; bool b; clock x; process P() { state A; init A; } system P;"
        " progress { x; b : i; x > 1 : i; i++; }");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Progress measure must evaluate to a value @ x",
                                  "Progress measure must evaluate to a boolean @ x > 1",
                                  "Progress measure must be side effect free @ i++",
                              }));
    EXPECT_EQ(model.warnings(), Findings{});
}

// One expression can give two findings: x = 1 is neither a value nor free of side effects.
TEST(ProgressMeasures, AGuardWithASideEffectIsRefusedAndMeasuresAreTyped) {
    CheckedModel model(
        "int i; clock x; process P() { state A; init A; } system P;"
        " progress { (i = 2) > 0 : i; x = 1; i >= 0 : i + 1; }");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Progress measure must be side effect free @ (i = 2) > 0",
                                  "Progress measure must evaluate to a value @ x = 1",
                                  "Progress measure must be side effect free @ x = 1",
                              }));
    const auto& measures = model.system.getGlobals().progress;
    // Refused entries stay in the list, so all three are expected. This has to hold before back()
    // is used, which picks the last and only clean entry.
    ASSERT_EQ(measures.size(), 3u);
    EXPECT_EQ(kindName(measures.back().guard.getType()), "BOOL");
    EXPECT_EQ(kindName(measures.back().measure.getType()), "INT");
}

// A parameter marked with + takes no argument, so the 2 in Q(2) goes to p. The range int[2,1] is
// empty, which puts even 2 outside of it. That finding comes last, after those about the bounds of
// both templates.
TEST(TemplateSets, TheirBoundsAreCheckedBeforeTheParameters) {
    CheckedModel model(
        "int v; process P(const int[5,3] +id) { state A; init A; }"
        " process Q(const int[0,v] +id, const int[2,1] p) { state A; init A; } I = Q(2); system P, I;");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Invalid integer range @ 3",
                                  "Constant expression expected @ v",
                                  "Invalid integer range @ 1",
                                  "Range of argument is outside of the range of the formal parameter @ 2",
                              }));
}

// Without const, id + 1 cannot size an array, but id++ is a proper assignment, so the guard is
// refused only for its side effect.
TEST(TemplateSets, AParameterWithoutConstIsAStateVariable) {
    CheckedModel model(
        "process P(int[0,2] +id) { int a[id + 1]; state A; init A; trans A -> A { guard id++ == 0; }; }"
        " system P;");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Constant expression expected @ id + 1",
                                  "Guard must be side effect free @ id++ == 0",
                              }));
}

// With const the outcome is reversed: the array size is accepted and id++ fails for want of a left
// value, with no further finding about the side effect.
TEST(TemplateSets, AConstantParameterSizesArraysAndCannotBeAssigned) {
    CheckedModel model(
        "process P(const int[0,2] +id) { int a[id + 1]; state A; init A; trans A -> A { guard id++ == 0; }; }"
        " system P;");
    EXPECT_EQ(model.errors(), Findings{"Left hand side value expected @ id"});
}

// Left out are the constants K, lc, cs and c as well as fp and fl, which live only during a call
// of f. The constant reference cr is included, unlike the constant c passed by value. The name
// t(0) appears nowhere in the model text.
TEST(PersistentVariables, HoldTheVariablesAndParametersWhoseAssignmentsOutliveTheirExpression) {
    CheckedModel model(
        "int g; const int K = 1; clock x;"
        " process P(const int[0,1] +cs, int[0,1] +vs, int v, const int c, int &r, const int &cr) {"
        " int l; const int lc = 2; int f(int fp) { int fl; return fp + fl; } state A; init A; }"
        " I = P(1, 1, g, g); system I;");
    VORN::TypeChecker checker(&model.system);
    std::vector<std::string> names;
    for (const symbolref_t& symbol : checker.getPersistentVariables()) names.push_back(symbol.getName());
    // Sorting keeps the order in which the checker hands out the symbols from affecting the
    // result.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cr", "g", "l", "r", "t(0)", "v", "vs", "x"}));
}

// Each edge tries another way to write to a bound variable: assignment, a writable reference,
// assignment inside a quantifier, and increment.
TEST(SelectAndQuantifierVariables, AreConstantsOfTheirExpressions) {
    CheckedModel model(
        "void f(int &r) { r = 1; } process P() { state A; init A; trans"
        " A -> A { select i : int[0,3]; assign i = 2; },"
        " -> A { select j : int[0,3]; assign f(j); },"
        " -> A { guard forall (k : int[0,3]) (k = 2) == 2; },"
        " -> A { select m : int[0,3]; assign m++; }; } system P;");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Left hand side value expected @ i",
                                  "Reference parameter requires left value argument @ j",
                                  "Left hand side value expected @ k",
                                  "Left hand side value expected @ m",
                              }));
    // The body of f writes nothing but its reference parameter, so with j bound to it the call
    // also counts as having no effect.
    EXPECT_EQ(model.warnings(), Findings{"Expression does not have any effect @ f(j)"});
}

// The counterpart to the refused f(j): h takes its parameter by constant reference, so i may be
// passed, and it may also be read inside a quantifier and in an assignment.
TEST(SelectAndQuantifierVariables, MayBePassedToConstantReferencesAndReadAnywhere) {
    CheckedModel model(
        "int g; int h(const int &r) { return r; } process P() { state A; init A; trans"
        " A -> A { select i : int[0,3]; guard h(i) > 0 && exists (k : int[0,3]) k == i; assign g = i; }; }"
        " system P;");
    EXPECT_EQ(model.errors(), Findings{});
    EXPECT_EQ(model.warnings(), Findings{});
}

// The template parameter N is accepted as a bound, both in the function u and in a select. Refused
// are select and quantifier variables, function parameters, and even the function's own constant
// K, although its initializer is 3.
TEST(BoundNames, BoundsMustNotUseNamesWithoutAValueAtCompileTime) {
    CheckedModel model(
        "process P(const int N) {"
        " void u() { for (q : int[0,N]) { } }"
        " state A; init A; trans"
        " A -> A { select i : int[0,3], j : int[0,i]; },"
        " -> A { guard forall (k : int[0,3]) exists (m : int[0,k]) m < 2; },"
        " -> A { select h : int[0,N]; }; }"
        " void f(int n) { for (q : int[0,n]) { } }"
        " int g(int n) { int[0,n] t = 0; return t; }"
        " int h() { const int K = 3; int a[K]; a[0] = 1; return a[0]; }"
        " P1 = P(2); system P1;");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Constant expression expected @ i",
                                  "Constant expression expected @ k",
                                  "Constant expression expected @ n",
                                  "Constant expression expected @ n",
                                  "Constant expression expected @ K",
                              }));
}

// The bounds of a, b and c would be refused, as in the test above, if a binding outlasted its
// edge, quantifier or function.
TEST(BoundNames, ANameIsFreeAgainOutsideTheEdgeQuantifierOrFunctionThatBindsIt) {
    // The same names, once bound above, are global constants below.
    CheckedModel model(
        "process P() { state A; init A; trans A -> A { select i : int[0,3]; guard forall (k : int[0,3]) k < i; }; }"
        " void f(int n) { n = 1; }"
        " const int i = 2; const int k = 3; const int n = 4;"
        " int[0,i] a; int[0,k] b; int[0,n] c; system P;");
    EXPECT_EQ(model.errors(), Findings{});
}

TEST(InstanceArguments, FindingsFollowTheParameterOrder) {
    CheckedModel model("int v, w; process T(int p, int q) { state A; init A; } I = T(v, w); system I;");
    EXPECT_EQ(model.errors(), (Findings{"Constant expected @ v", "Constant expected @ w"}));
}

TEST(InstanceArguments, FindingsFollowTheParameterOrderNotTheOrderOfTheMapping) {
    // The mapping of an instance is ordered by symbol identity, which no
    // model text controls; here the template's parameters are laid out
    // against that order, from the parameters of two one-parameter templates.
    CheckedModel model;
    model.parse(
        "int v, w; process T(int p) { state A; init A; } process U(int q) { state A; init A; }"
        " I = T(v); J = U(w); system I, J;");
    // Parsing alone reports nothing here, although v and w are not constants. The list must be
    // empty because the final comparison covers all errors of the model.
    ASSERT_EQ(model.errors(), Findings{});
    // The cast is unchecked, so the name must be that of an instance. The lambda returns a copy of
    // the arguments, which leaves the model's own instances unchanged.
    auto argumentsOf = [&](const char* name) {
        return static_cast<const VORN::instantiation_t*>(model.global(name).getDataConst())->arguments;
    };
    VORN::automaton_t& first = model.system.getTemplates().front();
    VORN::automaton_t& second = model.system.getTemplates().back();
    VORN::instantiation_t instance;
    instance.arguments = argumentsOf("I");
    // The temporary copy of J's arguments lives until the end of this statement, long enough for
    // its first entry to be inserted.
    instance.arguments.insert(*argumentsOf("J").begin());
    ASSERT_EQ(instance.arguments.size(), 2u);
    // The symbol p belongs to the first template. Whichever of p and q comes first in the mapping
    // is placed second in the parameters below, so walking the mapping would give the findings in
    // the wrong order.
    const bool pFirstInMapping = instance.arguments.begin()->first == first.parameters.getSymbol(0);
    VORN::scope_t parameters = VORN::scope_t::create();
    parameters.add(pFirstInMapping ? second.parameters : first.parameters);
    parameters.add(pFirstInMapping ? first.parameters : second.parameters);
    // The first template takes over both parameters, so that each argument of the assembled
    // instance belongs to a parameter of its template.
    first.parameters = parameters;
    instance.automaton = &first;

    VORN::TypeChecker checker(&model.system);
    checker.onInstance(instance);
    // If p comes first in the mapping, the parameters are q, p, and the argument w of q must be
    // reported before v.
    const Findings declarationOrder = pFirstInMapping ? Findings{"Constant expected @ w", "Constant expected @ v"}
                                                      : Findings{"Constant expected @ v", "Constant expected @ w"};
    EXPECT_EQ(model.errors(), declarationOrder);
}

}  // namespace
}  // namespace typecheck_test
