/*
 * Puts small models through the type checker and compares the complete, ordered list of errors
 * with an expected one. The table tests go from expectRows to callErrors, which places one call in
 * a function body behind the shared declarations of kFunctions. Each row builds its own model, so
 * errors of one row cannot show up in another. The remaining tests write out a whole model,
 * because they depend on template parameters, function bodies or return types.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

// Functions with every kind of parameter, and variables to pass them.
constexpr const char* kFunctions =
    "int[0,3] v3; int[2,9] v29; int[5,9] v59; int[0,4] v04; int[1,2] v12; int[1,5] v15; bool flag; int x;"
    " chan c; urgent chan uc; broadcast chan bc;"
    " int a4[4]; int a5[5]; typedef struct { int f; } R; R r; struct { int f; } other;"
    " typedef scalar[3] S; S s; typedef scalar[3] T; T u;"
    " void two(int p, int q) { }"
    " void byValue(int[0,3] p) { }"
    " void byReference(int[0,3] &p) { }"
    " void byConstReference(const int[0,3] &p) { }"
    " void toIntReference(int &p) { }"
    " void toPlain(chan &p) { } void toBroadcast(broadcast chan &p) { } void toUrgent(urgent chan &p) { }"
    " void toArray(int p[4]) { }"
    " void toRecord(R p) { }"
    " void toScalar(S p) { } void toScalarReference(S &p) { }"
    " void toBool(bool p) { }";

// The errors of one call, written as an expression statement of a function.
Findings callErrors(const std::string& call) {
    // The call is pasted in as text and gets its semicolon here, so rows leave it out:
    // "byValue(5)" becomes "void test() { byValue(5); }". The process and system line only
    // complete the model.
    CheckedModel model(std::string(kFunctions) + " void test() { " + call +
                       "; } process P() { state A; init A; } system P;");
    return model.errors();
}

// An empty list of errors means that the call must be accepted.
struct Row {
    const char* call;
    Findings errors;
};

// A row that fails does not stop the later ones, and the printed call tells which row it was.
void expectRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) EXPECT_EQ(callErrors(row.call), row.errors) << row.call;
}

// Both texts end in "@ " so that the argument's own text can be appended. The rows expect the
// first for value and constant reference parameters, the second for a writable reference.
constexpr const char* kOutside = "Range of argument is outside of the range of the formal parameter @ ";
constexpr const char* kMismatch = "Range of argument does not match range of formal parameter @ ";

std::string outside(const char* argument) { return std::string(kOutside) + argument; }
std::string mismatch(const char* argument) { return std::string(kMismatch) + argument; }

// Too few arguments give one finding for the whole call, too many give one for each surplus
// argument: four arguments for two parameters report 3 and 4.
TEST(CallArguments, ArityIsCheckedBeforeAnyArgument) {
    expectRows({
        {"two(1)", {"Too few arguments @ two(1)"}},
        {"two(1, 2, 3, 4)", {"Too many arguments @ 3", "Too many arguments @ 4"}},
        {"two(1, 2)", {}},
    });
}

// The three ways of passing to int[0,3] differ in strictness. By value an overlap is enough: v29
// shares 2 and 3 with it, v59 shares nothing. A constant reference needs containment, so v12
// passes while v15, reaching 5, does not. A writable reference refuses even the wider v04.
// Computed arguments are not judged by their range: v3 + 7 lies in 7 to 10 and still passes by
// value.
TEST(CallArguments, IntegerRanges) {
    expectRows({
        {"byValue(5)", {outside("5")}},
        {"byValue(2)", {}},
        {"byValue(true)", {}},
        {"byValue(v29)", {}},
        {"byValue(v59)", {outside("v59")}},
        {"byValue(x + 1)", {}},
        {"byValue(v3 + 7)", {}},
        {"byReference(v3)", {}},
        {"byReference(v04)", {mismatch("v04")}},
        {"byReference(2)", {"Reference parameter requires left value argument @ 2"}},
        {"byReference(flag)", {"Incompatible argument @ flag"}},
        {"byConstReference(v12)", {}},
        {"byConstReference(v15)", {outside("v15")}},
        {"byConstReference(3)", {}},
        {"byConstReference(7)", {outside("7")}},
        {"toIntReference(flag)", {"Incompatible argument @ flag"}},
        {"toBool(x)", {}},
    });
}

// Channels pass in one direction: a plain one to broadcast or urgent parameters, a broadcast one
// to urgent, and none of these the other way round. Records and scalars go by declaration, not by
// shape: other has the same field as R, and T has the same size as S, yet both are refused.
TEST(CallArguments, ChannelsArraysRecordsAndScalars) {
    expectRows({
        {"toPlain(uc)", {"Incompatible channel type @ uc"}},
        {"toPlain(bc)", {"Incompatible channel type @ bc"}},
        {"toBroadcast(c)", {}},
        {"toBroadcast(uc)", {"Incompatible channel type @ uc"}},
        {"toUrgent(c)", {}},
        {"toUrgent(bc)", {}},
        {"toPlain(x)", {"Incompatible argument @ x"}},
        {"toArray(a4)", {}},
        {"toArray(a5)", {"Incompatible type @ a5"}},
        {"toArray(x)", {"Incompatible type @ x"}},
        {"toRecord(r)", {}},
        {"toRecord(other)", {"Argument has incompatible type @ other"}},
        // A parameter's type is a copy carrying its reference flag, but still
        // the scalar set it was declared with.
        {"toScalar(s)", {}},
        {"toScalarReference(s)", {}},
        {"toScalar(u)", {"Argument has incompatible type @ u"}},
        {"toScalar(1)", {"Incompatible argument @ 1"}},
    });
}

// N has no value while the template body is checked, so array sizes are compared as expressions.
// The size of a matches p[N], but N + 0 is a different expression although it would give the same
// number.
TEST(CallArguments, ArraysSizedByTheSameParameterMatchWithoutAValue) {
    CheckedModel model(
        "process P(const int N) { int a[N]; int b[N + 0]; void f(int p[N]) { } void g() { f(a); f(b); }"
        " state A; init A; } I = P(2); system I;");
    EXPECT_EQ(model.errors(), Findings{"Incompatible type @ b"});
}

TEST(CallArguments, ScalarParametersAreTheirSetInsideTheFunction) {
    CheckedModel model(
        "typedef scalar[3] S; S s; bool same(S p) { s = p; return p == s; }"
        " process P() { state A; init A; } system P;");
    EXPECT_EQ(model.errors(), Findings{});
}

// Of the three loops the first is clean, the second gives three findings and the third one. Both
// operands of a comma are checked, so c is reported once as the left operand and once as the
// right. As a loop condition x > 3 gets a message of its own, since a clock comparison is no
// boolean here.
TEST(StatementExpressions, MustBeValuesClocksRecordsVoidOrScalars) {
    CheckedModel model(
        "clock x; int i; bool b; chan c; typedef struct { int f; } R; R r, q; typedef scalar[2] S; S s;"
        " void v() { }"
        " void test() { x > 3; c; v(); i = 1; x = 0; r = q; s;"
        " for (i = 1, b; i < 2; x, r) { } for (c, i; x > 3; i, c) { } for (x > 3, i; b; i++) { } }"
        " process P() { state A; init A; } system P;");
    EXPECT_EQ(model.errors(), (Findings{
                                  "Invalid expression in function @ x > 3",
                                  "Invalid expression in function @ c",
                                  "Incompatible type for comma expression @ c",
                                  "Boolean expected @ x > 3",
                                  "Incompatible type for comma expression @ c",
                                  "Incompatible type for comma expression @ x > 3",
                              }));
}

// Results follow the rules for passing by value and share their message. The literal 5 is outside
// of int[0,3], but p passes because int[0,9] overlaps it, and 2 is accepted as a bool.
TEST(StatementExpressions, ReturnValuesAreMatchedAgainstTheResultType) {
    CheckedModel model(
        "int[0,3] big() { return 5; } int[0,3] fine() { return 3; } bool flag() { return 2; }"
        " int[0,3] ranged(int[0,9] &p) { return p; }"
        " process P() { state A; init A; } system P;");
    EXPECT_EQ(model.errors(), Findings{outside("5")});
}

}  // namespace
}  // namespace typecheck_test
