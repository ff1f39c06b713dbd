/*
 * Pins down which builder callbacks the grammar makes for a text, in what order and with which
 * arguments. Most tests hand a table to expectCalls, which parses each row with a new
 * RecordingBuilder and compares the whole log. Operands are logged before the operator or
 * construct that uses them, so a log reads like postfix notation and shows grouping without a
 * syntax tree. The last two tests go through the raw log entries instead, to check when type names
 * are looked up and which span a callback carries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lang/parser/ParseSupport.h"

namespace {

using testing_support::parse;
using testing_support::RecordingBuilder;
using testing_support::Syntax;

// There is no result field, because expectCalls requires 0 for each row. A row may still contain
// an error the parser recovers from, which then shows up in its calls.
struct CallCase {
    Syntax syntax;
    int part;
    std::string text;
    std::string calls;  // the builder's log, errors included
};

// Parses each row on its own builder and compares result and log. The EXPECT checks let later rows
// run after a mismatch, and the streamed text tells which row failed.
void expectCalls(const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases) {
        RecordingBuilder builder;
        // Must come before parse: whether a word is a type name is asked of the builder while
        // parsing. Without it "j : id_t" and "exists (i : id_t)" would meet a plain name where a
        // type is needed.
        builder.addTypeName("id_t");
        // Zero does not exclude errors. The row "c d!" reports the unexpected d, goes on to
        // procSync(1) and still returns 0.
        EXPECT_EQ(parse(c.syntax, c.part, c.text, builder), 0)
            << syntaxName(c.syntax) << " part " << c.part << ": " << c.text;
        EXPECT_EQ(builder.calls(), c.calls)
            << syntaxName(c.syntax) << " part " << c.part << ": " << c.text;
    }
}

constexpr int kDecl = VORN::S_DECLARATION;
constexpr int kExpr = VORN::S_EXPRESSION;

// The first argument of typeName carries the prefixes in one number: const gives 1, meta 8, and
// "urgent broadcast" 6. The last is 2 for a type with a range such as int[0,5], whose bounds are
// logged first, and 0 for a plain type. declVar takes the name, the number of dimensions and
// whether there is an initialiser, so "a[3] = {1, 2, 3}" becomes declVar(a,1,1).
TEST(Grammar, DeclarationsTypesInstancesAndTheSystemLine) {
    // Nested initialisers close from the inside out. For "{x: 1, {2}}" the inner list is logged
    // with one entry, then becomes an unnamed field of the outer list, which closes with two. In
    // parameters the second argument follows the mark, 2 for "&", 1 for "+" and 0 for none, and
    // the third counts dimensions: "int &a[2]" gives declParameter(a,2,1). In a progress block
    // declProgress(1) marks an entry with a guard before the colon.
    expectCalls({
        {Syntax::New, kDecl, "int[0,5] a[3] = {1, 2, 3}, b;",
         "exprNar(0); exprNar(5); typeName(0,int,2); exprNar(3); exprNar(1); declFieldInit(); "
         "exprNar(2); declFieldInit(); exprNar(3); declFieldInit(); declInitialieserList(3); "
         "declVar(a,1,1); declVar(b,0,0); declVarEnd"},
        {Syntax::New, kDecl, "int a[2][3];",
         "typeName(0,int,0); exprNar(2); exprNar(3); declVar(a,2,0); declVarEnd"},
        {Syntax::New, kDecl, "typedef int[0,7] id_t, pair[2];",
         "exprNar(0); exprNar(7); typeName(0,int,2); declTypeDef(id_t,0); exprNar(2); "
         "declTypeDef(pair,1); declTypeDefEnd"},
        {Syntax::New, kDecl, "struct { int a; bool b[2]; } r;",
         "typeName(0,int,0); structField(a,0); structFieldEnd; typeName(0,bool,0); exprNar(2); "
         "structField(b,1); structFieldEnd; typeStruct(0,2); declVar(r,0,0); declVarEnd"},
        {Syntax::New, kDecl, "int int;", "typeName(0,int,0); declVar(int,0,0); declVarEnd"},
        {Syntax::New, kDecl, "urgent broadcast chan c; const int k = 1; meta int m;",
         "typeName(6,chan,0); declVar(c,0,0); declVarEnd; typeName(1,int,0); exprNar(1); "
         "declVar(k,0,1); declVarEnd; typeName(8,int,0); declVar(m,0,0); declVarEnd"},
        {Syntax::New, kDecl, "int a = {x: 1, {2}};",
         "typeName(0,int,0); exprNar(1); declFieldInit(x); exprNar(2); declFieldInit(); "
         "declInitialieserList(1); declFieldInit(); declInitialieserList(2); declVar(a,0,1); "
         "declVarEnd"},
        {Syntax::New, kDecl, "P1 = P(1, 2);",
         "instantiationBegin(P1,P); exprNar(1); exprArg(0); exprNar(2); exprArg(1); "
         "instantiationEnd(P1,P,2)"},
        {Syntax::New, VORN::S_SYSTEM, "system P1, P2; progress { x > 0 : y; z; }",
         "process(P1); process(P2); exprId(x); exprNar(0); exprBinary(25); exprId(y); "
         "declProgress(1); exprId(z); declProgress(0)"},
        {Syntax::New, VORN::S_SYSTEM, "system P; chan_priority a < b == c; proc_priority P;",
         "process(P); priorityFirst(a); priorityLess(b); priorityEqual(c); priorityFirst(P)"},
        {Syntax::New, VORN::S_MODEL, "before_update { x = 1 } after_update { y } system P;",
         "exprId(x); exprNar(1); exprAssignment(40); beforeUpdate; exprId(y); afterUpdate; "
         "process(P); finish"},
        {Syntax::New, VORN::S_PARAMETERS, "int &a[2], bool +b, chan c",
         "typeName(0,int,0); exprNar(2); declParameter(a,2,1); declParameterEnd; "
         "typeName(0,bool,0); declParameter(b,1,0); declParameterEnd; typeName(0,chan,0); "
         "declParameter(c,0,0); declParameterEnd"},
    });
}

// An edge written without a source takes that of the edge before it: after "A -> B", the edge "->
// A" is logged as procEdgeBegin(A,A,1). The last argument is 1 for "->" and 0 for "-u->". A
// location's invariant is logged ahead of its procState, whose second argument says whether there
// was one.
TEST(Grammar, TemplatesLocationsAndEdges) {
    // The parser does not check that a named location exists: "urgent C" passes although the
    // template declares just A and B. Parsed as separate parts, a guard, a sync and an update end
    // in the same callback as inside an edge, while an invariant leaves nothing but its
    // expression. procSync gets 1 for "!" and 0 for "?".
    expectCalls({
        {Syntax::New, kDecl,
         "process P() { state A, B { x < 3 }; init A; trans A -> B { guard y == 1; sync c!; "
         "assign y = 0; }, -> A { }; }",
         "procBegin(P); procState(A,0); exprId(x); exprNar(3); exprBinary(20); procState(B,1); "
         "procStateInit(A); procEdgeBegin(A,B,1); exprId(y); exprNar(1); exprBinary(22); "
         "procGuard; exprId(c); procSync(1); exprId(y); exprNar(0); exprAssignment(40); "
         "procUpdate; procEdgeEnd(A,B); procEdgeBegin(A,A,1); procEdgeEnd(A,A); procEnd"},
        {Syntax::New, kDecl,
         "process P(int n) { int v; state A, B; commit A, B; urgent C; winning A; losing B; "
         "init A; trans A -u-> B { select i : int[0,3]; }; }",
         "typeName(0,int,0); declParameter(n,0,0); declParameterEnd; procBegin(P); "
         "typeName(0,int,0); declVar(v,0,0); declVarEnd; procState(A,0); procState(B,0); "
         "procStateCommit(A); procStateCommit(B); procStateUrgent(C); procStateWinning(A); "
         "procStateLosing(B); procStateInit(A); procEdgeBegin(A,B,0); exprNar(0); exprNar(3); "
         "typeName(0,int,2); procSelect(i); procEdgeEnd(A,B)"
         "; procEnd"},
        {Syntax::New, kDecl, "process P() { state A; init A; }",
         "procBegin(P); procState(A,0); procStateInit(A); procEnd"},
        {Syntax::New, VORN::S_SYNC, "c?", "exprId(c); procSync(0)"},
        {Syntax::New, VORN::S_SYNC, "c d!",
         "exprId(c); error(syntax error, unexpected T_ID); procSync(1)"},
        {Syntax::New, VORN::S_SELECT, "i : int[0,3], j : id_t",
         "exprNar(0); exprNar(3); typeName(0,int,2); procSelect(i); typeName(0,id_t,0); "
         "procSelect(j)"},
        {Syntax::New, VORN::S_GUARD, "x > 1", "exprId(x); exprNar(1); exprBinary(25); procGuard"},
        {Syntax::New, VORN::S_ASSIGN, "x = 1, y++",
         "exprId(x); exprNar(1); exprAssignment(40); exprId(y); exprPostIncrement; exprComma; "
         "procUpdate"},
        {Syntax::New, VORN::S_INVARIANT, "x <= 5", "exprId(x); exprNar(5); exprBinary(21)"},
        {Syntax::New, VORN::S_LOCAL_DECL, "clock x; void f() { }",
         "typeName(0,clock,0); declVar(x,0,0); declVarEnd; typeName(0,void,0); "
         "declFuncBegin(f); declFuncEnd"},
    });
}

// The order of opening calls differs between statements and a builder has to follow it. ifBegin
// and whileBegin come before their condition, but forBegin comes after all three header
// expressions. A do loop logs its condition after the body, just before doWhileEnd. For a
// function, the return type and the parameters precede declFuncBegin.
TEST(Grammar, FunctionsAndStatements) {
    // Wraps statements into a complete function, since they are parsed here as part of a
    // declaration.
    const auto body = [](const std::string& statements) {
        return "void f() { " + statements + " }";
    };
    // The calls made by the opening of that wrapper. The closing declFuncEnd is not included, so
    // the rows spell it out themselves.
    const std::string begin = "typeName(0,void,0); declFuncBegin(f); ";
    // In "if (a) if (b) x = 1; else x = 2;" the else belongs to the inner if. The log shows it by
    // ifEnd(1), with an else, coming before ifEnd(0), without one.
    expectCalls({
        {Syntax::New, kDecl, "int f(int a) { return a + 1; }",
         "typeName(0,int,0); typeName(0,int,0); declParameter(a,0,0); declParameterEnd; "
         "declFuncBegin(f); exprId(a); exprNar(1); exprBinary(0); returnStatement(1); "
         "declFuncEnd"},
        {Syntax::New, kDecl, "void g() { }", "typeName(0,void,0); declFuncBegin(g); declFuncEnd"},
        {Syntax::New, kDecl, body("{ int x; x = 1; } return;"),
         begin + "blockOpen; typeName(0,int,0); declVar(x,0,0); declVarEnd; exprId(x); "
                 "exprNar(1); exprAssignment(40); exprStatement; blockClose; "
                 "returnStatement(0); declFuncEnd"},
        {Syntax::New, kDecl, body("if (a) if (b) x = 1; else x = 2;"),
         begin + "ifBegin; exprId(a); ifBegin; exprId(b); exprId(x); exprNar(1); "
                 "exprAssignment(40); exprStatement; ifElse; exprId(x); exprNar(2); "
                 "exprAssignment(40); exprStatement; ifEnd(1); ifEnd(0); declFuncEnd"},
        {Syntax::New, kDecl, body("for (i = 0; i < 3; i++) ;"),
         begin + "exprId(i); exprNar(0); exprAssignment(40); exprId(i); exprNar(3); "
                 "exprBinary(20); exprId(i); exprPostIncrement; forBegin; emptyStatement; "
                 "forEnd; declFuncEnd"},
        {Syntax::New, kDecl, body("for (i : int[0,3]) x += i;"),
         begin + "exprNar(0); exprNar(3); typeName(0,int,2); iterationBegin(i); exprId(x); "
                 "exprId(i); exprAssignment(41); exprStatement; iterationEnd(i); declFuncEnd"},
        {Syntax::New, kDecl, body("while (c) x--; do --x; while (c);"),
         begin + "whileBegin; exprId(c); exprId(x); exprPostDecrement; exprStatement; "
                 "whileEnd; doWhileBegin; exprId(x); exprPreDecrement; exprStatement; "
                 "exprId(c); doWhileEnd; declFuncEnd"},
        // No lexeme makes the break keyword: the word is a name.
        {Syntax::New, kDecl, body("break;"), begin + "exprId(break); exprStatement; declFuncEnd"},
    });
}

// "a imply b" has no callback of its own and is logged as "not a or b": exprUnary(30) on a, then
// exprBinary(11), the code that "||" and "or" share. An empty argument is dropped and not counted,
// so in "f(, x)" the x has index 0 and the call ends with one argument.
TEST(Grammar, ExpressionsAndProperties) {
    // A chain of assignments is resolved from the right, so the log of the long row starts with
    // the code of ">>=" and ends with that of "+=". The word "deadlock" depends on the syntax: in
    // a plain expression it is the name _deadlock, in a property it becomes exprDeadlock.
    // Properties are separated by line ends, blank lines between them are skipped, and an empty
    // text logs nothing.
    expectCalls({
        {Syntax::New, kExpr, "a + b * c",
         "exprId(a); exprId(b); exprId(c); exprBinary(2); exprBinary(0)"},
        {Syntax::New, kExpr, "f(x, y + 1) + f()",
         "exprId(f); exprCallBegin; exprId(x); exprArg(0); exprId(y); exprNar(1); "
         "exprBinary(0); exprArg(1); exprCallEnd(2); exprId(f); exprCallBegin; exprCallEnd(0); "
         "exprBinary(0)"},
        {Syntax::New, kExpr, "f(, x)", "exprId(f); exprCallBegin; exprId(x); exprArg(0); exprCallEnd(1)"},
        {Syntax::New, kExpr, "a imply b", "exprId(a); exprUnary(30); exprId(b); exprBinary(11)"},
        {Syntax::New, kExpr, "-x + +x + !x + not x",
         "exprId(x); exprUnary(1); exprId(x); exprUnary(0); exprBinary(0); exprId(x); "
         "exprUnary(30); exprBinary(0); exprId(x); exprUnary(30); exprBinary(0)"},
        {Syntax::New, kExpr, "r.f[2]'",
         "exprId(r); exprDot(f); exprNar(2); exprArray; exprUnary(14)"},
        {Syntax::New, kExpr, "x = y = 0",
         "exprId(x); exprId(y); exprNar(0); exprAssignment(40); exprAssignment(40)"},
        {Syntax::New, kExpr, "a += b -= c *= d /= e %= f &= g |= h ^= i <<= j >>= k",
         "exprId(a); exprId(b); exprId(c); exprId(d); exprId(e); exprId(f); exprId(g); "
         "exprId(h); exprId(i); exprId(j); exprId(k); exprAssignment(50); exprAssignment(49); "
         "exprAssignment(48); exprAssignment(47); exprAssignment(46); exprAssignment(44); "
         "exprAssignment(43); exprAssignment(45); exprAssignment(42); exprAssignment(41)"},
        {Syntax::New, kExpr, "a & b | c ^ d << e >> f <? g >? h",
         "exprId(a); exprId(b); exprBinary(5); exprId(c); exprId(d); exprId(e); exprBinary(8); "
         "exprId(f); exprBinary(9); exprId(g); exprBinary(12); exprId(h); exprBinary(13); "
         "exprBinary(7); exprBinary(6)"},
        {Syntax::New, kExpr, "a % b / c != d || e and f or g >= h",
         "exprId(a); exprId(b); exprBinary(4); exprId(c); exprBinary(3); exprId(d); "
         "exprBinary(23); exprId(e); exprBinary(11); exprId(f); exprBinary(10); exprId(g); "
         "exprId(h); exprBinary(24); exprBinary(11)"},
        {Syntax::New, kExpr, "forall (i : int[0,3]) a[i] > 0",
         "exprNar(0); exprNar(3); typeName(0,int,2); exprForAllBegin(i); exprId(a); exprId(i); "
         "exprArray; exprNar(0); exprBinary(25); exprForAllEnd(i)"},
        {Syntax::New, kExpr, "exists (i : id_t) true || false",
         "typeName(0,id_t,0); exprExistsBegin(i); exprTrue; exprFalse; exprBinary(11); "
         "exprExistsEnd(i)"},
        {Syntax::New, kExpr, "deadlock", "exprId(_deadlock)"},
        {Syntax::Property, 0, "E<> p\nA[] not deadlock",
         "exprId(p); property(60); exprDeadlock; exprUnary(30); property(63)"},
        {Syntax::Property, 0, "E[] p\n\nA<> q\n",
         "exprId(p); property(61); exprId(q); property(62)"},
        {Syntax::Property, 0, "p --> q", "exprId(p); exprId(q); property(64)"},
        {Syntax::Property, 0, "", ""},
    });
}

// The earlier an operator appears in the log, the tighter it binds. For "a - b - c" the first
// exprBinary(1) comes before exprId(c), so the grouping is (a - b) - c. For "a = b = c" both
// assignments follow the three names, so it is a = (b = c).
TEST(Grammar, PrecedenceAndAssociativity) {
    // The word operators bind more loosely than their symbols suggest. "not a == b" negates the
    // comparison, and "a = b and c" is (a = b) and c, although "and" has the same code as "&&".
    // The body of a forall reaches over "&&", so exprForAllEnd comes after it. In "++a++" the
    // postfix step is applied first.
    expectCalls({
        {Syntax::New, kExpr, "not a == b", "exprId(a); exprId(b); exprBinary(22); exprUnary(30)"},
        {Syntax::New, kExpr, "a = b and c",
         "exprId(a); exprId(b); exprAssignment(40); exprId(c); exprBinary(10)"},
        {Syntax::New, kExpr, "a imply b = c",
         "exprId(a); exprUnary(30); exprId(b); exprId(c); exprAssignment(40); exprBinary(11)"},
        {Syntax::New, kExpr, "a && b ? c : d",
         "exprId(a); exprId(b); exprBinary(10); exprId(c); exprId(d); exprInlineIf"},
        {Syntax::New, kExpr, "-a * b", "exprId(a); exprUnary(1); exprId(b); exprBinary(2)"},
        {Syntax::New, kExpr, "a - b - c", "exprId(a); exprId(b); exprBinary(1); exprId(c); exprBinary(1)"},
        {Syntax::New, kExpr, "a = b = c",
         "exprId(a); exprId(b); exprId(c); exprAssignment(40); exprAssignment(40)"},
        {Syntax::New, kExpr, "forall (i : int[0,3]) a && b",
         "exprNar(0); exprNar(3); typeName(0,int,2); exprForAllBegin(i); exprId(a); exprId(b); "
         "exprBinary(10); exprForAllEnd(i)"},
        {Syntax::New, kExpr, "++a++", "exprId(a); exprPostIncrement; exprPreIncrement"},
    });
}

// The old syntax has its own spellings but reports through the same callbacks. A constant takes
// its value without "=", and a comma in a guard or invariant joins conditions with exprBinary(10),
// just as "&&" does. "=<" and "=>" give the codes of "<=" and ">=". "select" is no keyword here
// and comes out as the name _select.
TEST(Grammar, OldSyntax) {
    // An unmarked "int a" parameter gets 2 as its second argument, the value that "&" gives in the
    // new syntax, while the array b[2] and the constant c get 0. A "const" without a type is
    // logged as int.
    expectCalls({
        {Syntax::Old, kDecl, "const N 5, M 3;",
         "typeName(1,int,0); exprNar(5); declVar(N,0,1); exprNar(3); declVar(M,0,1); declVarEnd"},
        {Syntax::Old, kDecl,
         "process P(int a, b[2]; const c) { state A, B { x < 3, y > 2 }; init A; "
         "trans A -> B { guard x, y; }, -> A { }; }",
         "typeName(0,int,0); declParameter(a,2,0); exprNar(2); declParameter(b,0,1); "
         "declParameterEnd; typeName(1,int,0); declParameter(c,0,0); declParameterEnd; "
         "procBegin(P); procState(A,0); exprId(x); exprNar(3); exprBinary(20); exprId(y); "
         "exprNar(2); exprBinary(25); exprBinary(10); procState(B,1); procStateInit(A); "
         "procEdgeBegin(A,B,1); exprId(x); exprId(y); exprBinary(10); procGuard; "
         "procEdgeEnd(A,B); procEdgeBegin(A,A,1); procEdgeEnd(A,A); procEnd"},
        {Syntax::Old, VORN::S_INVARIANT, "x < 3, y =< 2",
         "exprId(x); exprNar(3); exprBinary(20); exprId(y); exprNar(2); exprBinary(21); "
         "exprBinary(10)"},
        {Syntax::Old, VORN::S_GUARD, "x, y => 1",
         "exprId(x); exprId(y); exprNar(1); exprBinary(24); exprBinary(10); procGuard"},
        {Syntax::Old, VORN::S_INST, "P1 = P(x);",
         "instantiationBegin(P1,P); exprId(x); exprArg(0); instantiationEnd(P1,P,1)"},
        {Syntax::Old, VORN::S_PARAMETERS, "int a; const b", 
         "typeName(0,int,0); declParameter(a,2,0); declParameterEnd; typeName(1,int,0); "
         "declParameter(b,0,0); declParameterEnd"},
        {Syntax::Old, VORN::S_MODEL, "int x; process P { state A; init A; } Q = P(); system Q;",
         "typeName(0,int,0); declVar(x,0,0); declVarEnd; procBegin(P); procState(A,0); "
         "procStateInit(A); procEnd; instantiationBegin(Q,P); instantiationEnd(Q,P,0); "
         "process(Q); finish"},
        {Syntax::Old, kExpr, "select", "exprId(_select)"},
    });
}

// A typedef has to reach the builder before the next use of its name is read. Were T classified
// too early, "T x;" would start with a plain name and fail to parse.
TEST(Grammar, ATypeNameDefinedInTheTextIsATypeNameRightAfter) {
    RecordingBuilder builder;
    ASSERT_EQ(parse(Syntax::New, kDecl, "typedef int T; T x;", builder), 0);
    // The raw log also holds the isTypeName queries, which calls() leaves out, so the order is
    // checked on the entries themselves.
    std::vector<std::string> log;
    for (const auto& entry : builder.log()) log.push_back(entry.call);
    auto defined = std::find(log.begin(), log.end(), "declTypeDef(T,0)");
    ASSERT_NE(defined, log.end());
    // Counting starts at the definition, so the one query found is the one for T in "T x;", asked
    // after the name became known.
    EXPECT_EQ(std::count(defined, log.end(), "isTypeName(T)"), 1);
    EXPECT_EQ(builder.calls(),
              "typeName(0,int,0); declTypeDef(T,0); declTypeDefEnd; typeName(0,T,0); "
              "declVar(x,0,0); declVarEnd");
}

// Spans are character offsets with an exclusive end. They differ in what they take in, so a change
// to a grammar rule can move them without altering the calls.
TEST(Grammar, ActionsMarkTheSpansOfTheirConstructs) {
    RecordingBuilder builder;
    // 0         1         2         3         4
    // 0123456789012345678901234567890123456789012345
    // process P() { state A; init A; trans A -> B { guard x; sync c!; }; }
    ASSERT_EQ(parse(Syntax::New, kDecl,
                    "process P() { state A; init A; trans A -> B { guard x; sync c!; }; }",
                    builder),
              0);
    // Returns the span of the first entry whose text equals the call, so it suits calls that occur
    // once. A call that was not logged yields "missing", which shows up plainly in the failed
    // comparison.
    const auto spanOf = [&](const std::string& call) {
        for (const auto& e : builder.log()) {
            if (e.call == call) return std::to_string(e.span.start) + "-" + std::to_string(e.span.end);
        }
        return std::string("missing");
    };
    // The head runs up to and including the opening brace at offset 12, and the end of the
    // template below starts at 13.
    EXPECT_EQ(spanOf("procBegin(P)"), "0-13");
    // This span takes in the keyword and the semicolon, from "init" at 23 to the ';' at 29.
    EXPECT_EQ(spanOf("procStateInit(A)"), "23-30");
    EXPECT_EQ(spanOf("procEdgeBegin(A,B,1)"), "37-43");
    // Here just the expression counts: the x at 52, without the "guard" keyword or the semicolon.
    // The sync below likewise covers only "c!".
    EXPECT_EQ(spanOf("procGuard"), "52-53");
    EXPECT_EQ(spanOf("procSync(1)"), "60-62");
    // An edge's end reaches to its Sync clause; the template's end runs from
    // its body to the closing brace.
    EXPECT_EQ(spanOf("procEdgeEnd(A,B)"), "37-63");
    EXPECT_EQ(spanOf("procEnd"), "13-68");

    RecordingBuilder ifs;
    ASSERT_EQ(parse(Syntax::New, kDecl, "void f() { if (a) ; }", ifs), 0);
    // ifEnd carries the empty span 0-0 although the statement starts at offset 11, so it cannot be
    // used to locate the if.
    EXPECT_EQ(ifs.entries("ifEnd(0)").at(0).span.start, 0);
    EXPECT_EQ(ifs.entries("ifEnd(0)").at(0).span.end, 0);

    RecordingBuilder imply;
    ASSERT_EQ(parse(Syntax::New, kExpr, "a imply b", imply), 0);
    // The negation made from "imply" covers its left operand alone, the a at offset 0.
    EXPECT_EQ(imply.entries("exprUnary(30)").at(0).span.end, 1);
    // The or made from "imply" does not span the whole expression. It has an empty span at offset
    // 7, right behind the word "imply", which occupies 2 to 6.
    EXPECT_EQ(imply.entries("exprBinary(11)").at(0).span.start, 7);
    EXPECT_EQ(imply.entries("exprBinary(11)").at(0).span.end, 7);
}

}  // namespace
