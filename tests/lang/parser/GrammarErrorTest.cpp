/*
 * Runs the parser over malformed and oversized texts and checks what it reports and how far it
 * gets. Each table row is parsed with a fresh RecordingBuilder, which logs the parser's callbacks
 * and its errors in one ordered list. The return value and that log are then compared with the
 * row, so a test pins down both the message and the callbacks around it. The remaining tests look
 * at single errors and check the span they are marked with. Generated inputs probe the nesting,
 * dimension and parser stack limits from both sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lang/parser/ParseSupport.h"

namespace {

using testing_support::parse;
using testing_support::RecordingBuilder;
using testing_support::Syntax;

// One input with its expected outcome. The outcome needs both a result and a log, because a text
// can contain errors and still parse to its end.
struct ErrorCase {
    Syntax syntax;
    // The start code handed to parse, which selects the construct the text must form. The Property
    // row passes 0.
    int part;
    std::string text;
    // Zero means the parser got to the end, possibly after recovering, so it does not mean
    // error-free: "int x y; int z;" logs an error and still gives 0. -1 means it gave up, as for
    // "int x", where the text ends before a ';' to resume at.
    int result;
    std::string calls;  // the builder's log, errors included
};

constexpr int kDecl = VORN::S_DECLARATION;

// Callbacks made before an error are not taken back, so a builder must cope with sequences that
// are left open. In "int x y; int z;" the log has declVar(x,0,0) without a declVarEnd, and then
// goes straight on with the type of z.
TEST(SyntaxErrors, AreReportedAndRecoveredFrom) {
    // Where the grammar can recover, a substitute often keeps the builder's operands complete. The
    // missing size in "int a[];" is replaced by exprNar(1), so declVar still gets one dimension. A
    // broken parenthesis or index becomes exprFalse. The broken range in "int[0,] a" falls back to
    // typeName(0,int,0), where a sound range would end in 2, although exprNar(0) has already been
    // logged.
    const std::vector<ErrorCase> cases = {
        {Syntax::New, kDecl, "int x", -1,
         "typeName(0,int,0); declVar(x,0,0); "
         "error(syntax error, unexpected $end, expecting ';' or ',')"},
        {Syntax::New, VORN::S_SELECT, "i :", -1,
         "error(syntax error, unexpected $end, expecting T_STRUCT or T_TYPENAME)"},
        // No construct of a guard can take an error...
        {Syntax::New, VORN::S_GUARD, "x = = 1", -1,
         "exprId(x); error(syntax error, unexpected T_ASSIGNMENT)"},
        // ...except a parenthesised one, which becomes false.
        {Syntax::New, VORN::S_GUARD, "(x = = 1) && y", 0,
         "exprId(x); error(syntax error, unexpected T_ASSIGNMENT); exprFalse; exprId(y); "
         "exprBinary(10); procGuard"},
        {Syntax::New, VORN::S_GUARD, "", -1, "error(syntax error, unexpected $end)"},
        {Syntax::New, kDecl, "", 0, ""},
        {Syntax::New, kDecl, "int x y; int z;", 0,
         "typeName(0,int,0); declVar(x,0,0); "
         "error(syntax error, unexpected T_ID, expecting ';' or ','); typeName(0,int,0); "
         "declVar(z,0,0); declVarEnd"},
        // The second error comes three tokens after the first, so it is
        // reported too.
        {Syntax::New, kDecl, "int x y z; int a b;", 0,
         "typeName(0,int,0); declVar(x,0,0); "
         "error(syntax error, unexpected T_ID, expecting ';' or ','); typeName(0,int,0); "
         "declVar(a,0,0); error(syntax error, unexpected T_ID, expecting ';' or ',')"},
        {Syntax::New, kDecl, "broadcast urgent chan c; int d;", 0,
         "error(syntax error, unexpected T_URGENT, expecting T_STRUCT or T_TYPENAME); "
         "typeName(0,int,0); declVar(d,0,0); declVarEnd"},
        {Syntax::New, kDecl, "int a[];", 0,
         "typeName(0,int,0); error(syntax error, unexpected ']'); exprNar(1); declVar(a,1,0); "
         "declVarEnd"},
        {Syntax::New, kDecl, "int[0,] a; typedef ; struct { int x } r;", 0,
         "exprNar(0); error(syntax error, unexpected ']'); typeName(0,int,0); declVar(a,0,0); "
         "declVarEnd; error(syntax error, unexpected ';'); typeName(0,int,0); "
         "structField(x,0); error(syntax error, unexpected '}', expecting ';' or ','); "
         "typeStruct(0,0); declVar(r,0,0); declVarEnd"},
        // A guard stays with the builder when the error comes after it.
        {Syntax::New, VORN::S_GUARD, "x =< 3", -1,
         "exprId(x); error(Unknown symbol); procGuard; "
         "error(syntax error, unexpected T_ERROR, expecting $end)"},
        {Syntax::New, kDecl, "process P() { state A; init A; commit A; }", -1,
         "procBegin(P); procState(A,0); procStateInit(A); "
         "error(syntax error, unexpected T_COMMIT, expecting '}')"},
        // A missing init line swallows the edges.
        {Syntax::New, kDecl, "process P() { state A; trans A -> B { }; }", 0,
         "procBegin(P); procState(A,0); error(syntax error, unexpected T_TRANS); procEnd"},
        {Syntax::New, kDecl, "process P() { init A; }", -1,
         "procBegin(P); error(syntax error, unexpected T_INIT)"},
        {Syntax::New, kDecl, "process P() { init A; trans A -> B { }; }", 0,
         "procBegin(P); error(syntax error, unexpected T_INIT); procEnd"},
        {Syntax::New, kDecl, "process P() { state A, B; init A; trans -> B { }; }", 0,
         "procBegin(P); procState(A,0); procState(B,0); procStateInit(A); "
         "error(syntax error, unexpected T_ARROW, expecting T_ID); procEnd"},
        {Syntax::New, kDecl, "process P() { state A; init A; trans A -> B { guard x y; }; }", 0,
         "procBegin(P); procState(A,0); procStateInit(A); procEdgeBegin(A,B,1); exprId(x); "
         "error(syntax error, unexpected T_ID); procGuard; procEdgeEnd(A,B); procEnd"},
        {Syntax::New, kDecl, "process P() { state A { x y }; init A; }", 0,
         "procBegin(P); exprId(x); error(syntax error, unexpected T_ID); procState(A,0); "
         "procStateInit(A); procEnd"},
        {Syntax::New, kDecl, "void f() { x = ; y = 1; }", 0,
         "typeName(0,void,0); declFuncBegin(f); exprId(x); error(syntax error, unexpected ';'); "
         "exprId(y); exprNar(1); exprAssignment(40); exprStatement; declFuncEnd"},
        {Syntax::New, kDecl, "void f() { for (;;) ; }", 0,
         "typeName(0,void,0); declFuncBegin(f); error(syntax error, unexpected ';'); "
         "emptyStatement; declFuncEnd"},
        {Syntax::New, kDecl, "void f() { while () ; }", 0,
         "typeName(0,void,0); declFuncBegin(f); error(syntax error, unexpected ')'); "
         "emptyStatement; declFuncEnd"},
        // "-->" is one token, also in a model.
        {Syntax::New, kDecl, "void f() { while (i-->0) ; }", 0,
         "typeName(0,void,0); declFuncBegin(f); whileBegin; exprId(i); "
         "error(syntax error, unexpected T_LEADSTO, expecting ')' or ','); emptyStatement; "
         "declFuncEnd"},
        // A quantified formula cannot take a leads-to.
        {Syntax::Property, 0, "E<> p --> q", -1,
         "exprId(p); property(60); error(syntax error, unexpected T_LEADSTO, expecting $end)"},
        {Syntax::Old, kDecl, "const N = 5;", 0,
         "typeName(1,int,0); error(syntax error, unexpected T_ASSIGNMENT)"},
        {Syntax::Old, kDecl, "process P() { state A, B; init A; trans A -u-> B { }; }", 0,
         "procBegin(P); procState(A,0); procState(B,0); procStateInit(A); "
         "error(syntax error, unexpected T_UNCONTROL_ARROW, expecting T_ARROW); procEnd"},
        {Syntax::Old, kDecl, "process { state A; init A; }", 0,
         "error(syntax error, unexpected '{', expecting T_ID or T_TYPENAME); procBegin(_); "
         "procState(A,0); procStateInit(A); procEnd"},
        // A template's local declarations have no error alternative.
        {Syntax::New, VORN::S_LOCAL_DECL, "int x y; int z;", -1,
         "typeName(0,int,0); declVar(x,0,0); "
         "error(syntax error, unexpected T_ID, expecting ';' or ',')"},
        // A part code outside the parts selects no start token.
        {Syntax::New, 13, "x", -1, "error(syntax error, unexpected T_ID)"},
        {Syntax::New, VORN::S_EXPRESSION, "f(=) + 1", 0,
         "exprId(f); exprCallBegin; error(syntax error, unexpected T_ASSIGNMENT); exprCallEnd(0); "
         "exprNar(1); exprBinary(0)"},
        // Three tokens after the first error, the second one is reported.
        {Syntax::New, VORN::S_EXPRESSION, "a[=] + (=)", 0,
         "exprId(a); error(syntax error, unexpected T_ASSIGNMENT); exprFalse; "
         "error(syntax error, unexpected T_ASSIGNMENT); exprFalse; exprBinary(0)"},
    };
    // The builder is created inside the loop so that neither log entries nor type names pass from
    // one row to the next.
    for (const ErrorCase& c : cases) {
        RecordingBuilder builder;
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The streamed
        // syntax, part and text identify the row, which has no name of its own.
        EXPECT_EQ(parse(c.syntax, c.part, c.text, builder), c.result)
            << syntaxName(c.syntax) << " part " << c.part << ": " << c.text;
        // Errors sit in the same string as the callbacks, so this also fixes the point at which an
        // error is raised relative to them.
        EXPECT_EQ(builder.calls(), c.calls)
            << syntaxName(c.syntax) << " part " << c.part << ": " << c.text;
    }
}

// The result is not checked here because the table above already holds this text and its result.
TEST(SyntaxErrors, AreMarkedAtTheOffendingToken) {
    RecordingBuilder builder;
    parse(Syntax::New, kDecl, "int x y; int z;", builder);
    const auto errors = builder.entries("error(");
    // An ASSERT, since the lines below index the first element and must not run on an empty list.
    ASSERT_EQ(errors.size(), 1u);
    // In "int x y; int z;" the unexpected y is the character at offset 6. The end is exclusive, so
    // a one-letter token spans 6 to 7.
    EXPECT_EQ(errors[0].span.start, 6);
    EXPECT_EQ(errors[0].span.end, 7);
}

// Builds the long inputs of the limit tests. A count of zero gives an empty string; a negative one
// must not be passed, because the cast below would turn it into a huge size.
std::string repeated(const std::string& piece, int count) {
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Like ErrorCase, but it compares just the errors, since a full log would run to thousands of
// callbacks. The name stands in for the text in failure messages, as a text can be 20001
// characters long.
struct LimitCase {
    std::string name;
    int part;
    std::string text;
    int result;
    // Bare messages without the "error(...)" wrapping of the log. An empty list demands that
    // nothing is reported.
    std::vector<std::string> errors;
};

// Rows come mostly in pairs just inside and just outside a limit, so a bound that shifts by one
// fails a row.
TEST(ParseLimits, NestingIsBoundedAndReportedAsAnError) {
    const std::string tooDeep = "Expression nested too deeply (limit 1000)";
    // A leaf counts as one level and an operator adds one: "x" with 999 additions is 1000 deep and
    // passes, one more is refused. A call around such a sum is also one too many. Each "imply"
    // adds two levels, a negation and an or, so 500 of them on one x give 1 + 2 * 500 = 1001.
    // Parentheses add no level, which is why 9000 pass; 10000 exhaust the parser's own stack
    // instead. A broken array size still counts as a dimension, so the last row reports two
    // errors.
    const std::vector<LimitCase> cases = {
        {"9000 parentheses", VORN::S_EXPRESSION,
         repeated("(", 9000) + "x" + repeated(")", 9000), 0, {}},
        {"10000 parentheses", VORN::S_EXPRESSION,
         repeated("(", 10000) + "x" + repeated(")", 10000), -1, {"parser stack overflow"}},
        {"500 else-if", kDecl, "void f() { if (x) ; " + repeated("else if (x) ; ", 500) + "}", 0,
         {}},
        {"sum of 1000", VORN::S_EXPRESSION, "x" + repeated("+x", 999), 0, {}},
        {"sum of 1001", VORN::S_EXPRESSION, "x" + repeated("+x", 1000), -1, {tooDeep}},
        {"999 minus signs", VORN::S_EXPRESSION, repeated("- ", 999) + "x", 0, {}},
        {"1000 minus signs", VORN::S_EXPRESSION, repeated("- ", 1000) + "x", -1, {tooDeep}},
        {"call of a sum of 1000", VORN::S_EXPRESSION, "f(x" + repeated("+x", 999) + ")", -1,
         {tooDeep}},
        {"braces of 999", kDecl, "int a = " + repeated("{", 999) + "1" + repeated("}", 999) + ";",
         0, {}},
        {"braces of 1000", kDecl,
         "int a = " + repeated("{", 1000) + "1" + repeated("}", 1000) + ";", -1, {tooDeep}},
        {"update list of 1001", VORN::S_ASSIGN, "x" + repeated(", x", 1000), -1, {tooDeep}},
        {"imply chain", VORN::S_EXPRESSION, "x" + repeated(" imply x", 500), -1, {tooDeep}},
        {"1000 dimensions", kDecl, "int a" + repeated("[1]", 1000) + ";", 0, {}},
        {"1001 dimensions", kDecl, "int a" + repeated("[1]", 1001) + ";", -1,
         {"Array has too many dimensions (limit 1000)"}},
        {"1001 dimensions with a broken size", kDecl,
         "typedef int t" + repeated("[1]", 1000) + "[+];", -1,
         {"syntax error, unexpected ']'", "Array has too many dimensions (limit 1000)"}},
    };
    for (const LimitCase& c : cases) {
        RecordingBuilder builder;
        EXPECT_EQ(parse(Syntax::New, c.part, c.text, builder), c.result) << c.name;
        // Comparing the whole list also shows that a refused node does not set off a series of
        // further messages.
        EXPECT_EQ(builder.errors(), c.errors) << c.name;
    }
}

// The sum groups to the left, so its outermost addition is completed last and is the one that
// exceeds the limit.
TEST(ParseLimits, ATooDeepNodeIsRefusedAtItsOwnSpanWithoutCallback) {
    RecordingBuilder builder;
    const std::string text = "x" + repeated("+x", 1000);
    ASSERT_EQ(parse(Syntax::New, VORN::S_EXPRESSION, text, builder), -1);
    // The text holds 1000 additions. The first 999 reach the builder, and the refused one leaves
    // an error in place of its callback.
    EXPECT_EQ(builder.entries("exprBinary(0)").size(), 999u);
    const auto errors = builder.entries("error(");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].span.start, 0);
    // The refused node is the whole sum, so its span covers the full text of 1 + 2 * 1000 = 2001
    // characters.
    EXPECT_EQ(errors[0].span.end, static_cast<int32_t>(text.size()));
}

}  // namespace
