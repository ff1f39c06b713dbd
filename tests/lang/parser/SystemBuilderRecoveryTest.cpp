// One builder serves every text of a document: what a broken text leaves
// open must be closed at its end, and what error recovery skips must not
// spoil the rest. These run under the address, leak and undefined-behaviour
// sanitizers, which catch what the expectations cannot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lang/parser/SystemBuilderSupport.h"

namespace system_builder_test {
namespace {

using VORN::S_DECLARATION;
using VORN::S_LOCAL_DECL;
using VORN::S_MODEL;

// Looks for one exact message among others. It serves the tests with a syntax error, whose full
// list of messages is not fixed here.
bool hasMessage(const std::vector<std::string>& messages, const std::string& message) {
    for (const std::string& m : messages) {
        if (m == message) return true;
    }
    return false;
}

// ---- frames a syntax error leaves open ----------------------------------------

TEST(SystemBuilderRecovery, AFunctionLeftOpenIsClosedByTheNextOne) {
    Model model;
    // The missing value after "int x =" is a syntax error, so the normal end of f is never
    // reached. The result of parse is not checked, as only the state left for g matters.
    model.parse("void f() { int x = ; } int z; int g() { return 1; }");
    const funcdecl_t& g = model.function("g");
    ASSERT_NE(g.body, nullptr);
    const std::vector<VORN::Statement*> statements = statementsOf(*g.body);
    // The single return shows that nothing of the broken f ended up in the body of g.
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NE(dynamic_cast<VORN::ReturnStatement*>(statements[0]), nullptr);
    // Had the return been credited to f, g would have ended without one and given this message.
    EXPECT_FALSE(hasMessage(model.errors(), "Return statement expected"));
    EXPECT_EQ(model.builder->getCurrentFunction(), nullptr);
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
}

TEST(SystemBuilderRecovery, AFunctionLeftOpenIsClosedAtTheEndOfItsText) {
    Model model;
    model.parse("void f() { int x = ; }");
    EXPECT_EQ(model.builder->getCurrentFunction(), nullptr);
    // As the XML model reader opens a template and parses its declarations.
    model.play("procBegin P");
    EXPECT_EQ(model.parse("int h() { return 1; }", S_LOCAL_DECL), 0);
    automaton_t& p = model.templateNamed("P");
    // If f were still open, h would be entered in the frame of f or be lost. It has to be found in
    // the frame of the template.
    EXPECT_NO_THROW(Model::functionIn(p.frame, "h"));
    ASSERT_EQ(p.functions.size(), 1u);
    EXPECT_EQ(p.functions.front().symbol.getName(), "h");
    // The template was opened by a direct call before the text and procEnd has not been played.
    // The end of a text closes only what that text opened, so P must still be current.
    EXPECT_EQ(model.builder->getCurrentTemplate(), &p);
}

TEST(SystemBuilderRecovery, AFunctionClosedInsideANestedBlockLeavesNoScopeBehind) {
    Model model;
    model.parse("int f() { { int x = ; } return 1; }");
    // The error lies two levels deep, in a block within the body. Both scopes have to go, not just
    // the innermost.
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    // Later texts show where names go now. T must land among the globals, and P in the next text
    // must be able to use it for y.
    model.parse("typedef int T;");
    EXPECT_TRUE(model.declaredGlobally("T"));
    EXPECT_EQ(model.parse("process P() { T y; state A; init A; }"), 0);
    automaton_t& p = model.templateNamed("P");
    ASSERT_EQ(p.variables.size(), 1u);
    EXPECT_EQ(p.variables.front().symbol.getName(), "y");
    EXPECT_EQ(p.variables.front().symbol.getType(), model.global("T").getType().getSub());
}

TEST(SystemBuilderRecovery, ATemplateLeftOpenIsClosedAtTheEndOfItsText) {
    Model model;
    // A process body needs its states before init, so this is a syntax error and parse returns -1.
    // The template has been recorded by then; it stays in the system but is no longer the current
    // one.
    EXPECT_EQ(model.parse("process P() { init A; }"), -1);
    EXPECT_EQ(model.system.getTemplates().size(), 1u);
    EXPECT_EQ(model.builder->getCurrentTemplate(), nullptr);
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    model.parse("typedef int U;");
    EXPECT_TRUE(model.declaredGlobally("U"));
}

TEST(SystemBuilderRecovery, ATextualTemplateNestsInsideAnOpenOne) {
    Model model;
    model.play("procBegin T");
    // Q is opened and closed by a text while T, opened by a direct call, is still waiting.
    EXPECT_EQ(model.parse("process Q() { state S; init S; }"), 0);
    // After Q the builder has to return to T. If it had only cleared the current template,
    // location A would have nowhere to go.
    model.play("procState A 0; procEnd");
    const automaton_t& t = model.templateNamed("T");
    const automaton_t& q = model.templateNamed("Q");
    ASSERT_EQ(t.locations.size(), 1u);
    EXPECT_EQ(t.locations.front().symbol.getName(), "A");
    ASSERT_EQ(q.locations.size(), 1u);
    EXPECT_EQ(q.locations.front().symbol.getName(), "S");
    EXPECT_EQ(q.initial, q.locations.front().symbol);
    EXPECT_EQ(model.builder->getCurrentTemplate(), nullptr);
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    EXPECT_TRUE(model.errors().empty());
}

TEST(SystemBuilderRecovery, ATextEndingInsideNestedBlocksLeaksNothing) {
    Model model;
    model.parse("int a, b, x; void f() { if (a) { while (b) { x = 1;");
    EXPECT_EQ(model.builder->getCurrentFunction(), nullptr);
    // Destroying the builder while the model lives on lets the sanitizers see whether an
    // unfinished block was lost or deleted twice.
    model.builder.reset();
}

TEST(SystemBuilderRecovery, TheBuilderDeletesBlocksLeftOpenByDirectCalls) {
    Model model;
    model.parse("int x;");
    model.play(
        "typeName 0 void 0; declFuncBegin f; blockOpen; exprId x; exprStatement; blockOpen; "
        "typeName 0 int 0; declVar y 0 0; declVarEnd; switchStatement; exprNar 1; caseBegin; "
        "typeName 0 int 0; iterationBegin i");
    // The calls came without a text, so no end of text has closed anything and the function is
    // still open. Its nested blocks belong to the builder at this point.
    EXPECT_NE(model.builder->getCurrentFunction(), nullptr);
    model.builder.reset();
    // The locals y and i were recorded in the system as they were declared, and they outlive the
    // builder that held the open blocks.
    EXPECT_EQ(model.function("f").locals.size(), 2u);
}

TEST(SystemBuilderRecovery, EndsAfterErrorRecoveryInNestedIterationsLeaveNothingBehind) {
    Model model;
    // The failed declaration drops the inner block and its iteration without
    // their Ends; the Ends that follow must cope with what they left open.
    model.parse("int y; void f() { for (i : int[0,3]) { for (j : int[0,3]) { int x = ; } } y = 2; }");
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    EXPECT_EQ(model.builder->getCurrentFunction(), nullptr);
    // A second text shows what the first left behind. If a stray block had survived, the
    // assignment could be lost in it, or g could hold more than the one statement checked below.
    model.parse("void g() { y = 3; }");
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    EXPECT_EQ(model.builder->getCurrentFunction(), nullptr);
    const std::vector<VORN::Statement*> g = statementsOf(*model.function("g").body);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(expressionOf(g[0]), "y = 3");
}

// A quantifier whose body fails leaves its scope open until the end of the
// text; a function or an edge made meanwhile must still hang off the frame
// of its template or of the model, which outlive the text.
TEST(SystemBuilderRecovery, FunctionsAndEdgesIgnoreScopesLeftOpenByAQuantifier) {
    Model model;
    model.parse(
        "int x = forall (i : int[0,3]) ; int f() { return 1; }\n"
        "process P() { state A { exists (j : int[0,3]) }; init A; trans A -> A { }; }\n"
        "int y = forall (k : int[0,3]) ; typedef int T;");
    // The scope of i is still open when f begins. A frame hung below it would refer to something
    // that goes away at the end of the text, so the parent must be the global frame.
    EXPECT_EQ(model.function("f").body->frame.getParent(), model.system.getGlobals().frame);
    EXPECT_TRUE(model.declaredGlobally("T"));
    const automaton_t& p = model.templateNamed("P");
    ASSERT_EQ(p.edges.size(), 1u);
    // The same holds for an edge made while the scope of j is open: its select frame hangs
    // directly below the frame of the template.
    EXPECT_EQ(p.edges.front().select.getParent(), p.frame);
}

// ---- a failed edge --------------------------------------------------------------

TEST(SystemBuilderRecovery, TheClausesOfAFailedEdgeTouchNoOtherEdge) {
    Model model;
    // An unknown location is no syntax error, so parse returns 0 and the clauses of the failed
    // edge are still read. Their callbacks must use up their operands without an edge to store
    // them in.
    EXPECT_EQ(model.parse("int x; chan c; process P() { state A, B; init A; trans A -> C { select i : int[0,3]; "
                          "guard x > 0; sync c!; assign x = 1; }, A -> B { }, -> A { }; } "
                          "process Q() { state S; init S; trans S -> S { guard x > 1; }; } system P, Q;",
                          S_MODEL),
              0);
    // The list holds this one message, so the clauses still find i, x and c although their edge
    // was refused.
    EXPECT_EQ(model.errors(), std::vector<std::string>{"No such location (destination)"});

    const automaton_t& p = model.templateNamed("P");
    ASSERT_EQ(p.edges.size(), 2u);
    const std::vector<std::string> ends = {"A->B", "A->A"};
    size_t n = 0;
    for (const VORN::transition_t& edge : p.edges) {
        SCOPED_TRACE(ends[n]);
        // The failed edge uses up no number: "A->B" is 0 and "A->A" is 1.
        EXPECT_EQ(edge.number, static_cast<int32_t>(n));
        EXPECT_EQ(edge.source->symbol.getName() + "->" + edge.target->symbol.getName(), ends[n]);
        // These are the defaults of an edge with no clauses. Finding "x > 0" or "x = 1" here would
        // mean that a clause of the failed edge had been stored in its neighbour.
        EXPECT_EQ(edge.guard.toString(), "1");
        EXPECT_EQ(edge.update.toString(), "1");
        EXPECT_TRUE(edge.sync.empty());
        EXPECT_EQ(edge.select.getSize(), 0u);
        ++n;
    }
    const automaton_t& q = model.templateNamed("Q");
    ASSERT_EQ(q.edges.size(), 1u);
    EXPECT_EQ(q.edges.front().guard.toString(), "x > 1");

    const auto& processes = model.system.getProcesses();
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes.front().automaton, &p);
    EXPECT_EQ(processes.back().automaton, &q);
    EXPECT_TRUE(model.builder->getExpressions().empty());
    EXPECT_EQ(model.builder->typeHeight(), 0u);
}

TEST(SystemBuilderRecovery, ClausesWithoutAnOpenEdgeOnlyDropTheirFragments) {
    Model model;
    model.parse("int x; chan c;");
    // No procEdgeBegin is played, so each clause finds no open edge. It must still take its type
    // or expression off the stack, and the unmatched procEdgeEnd must not close the scope of the
    // template.
    model.play(
        "procBegin P; typeName 0 int 0; procSelect i; exprId x; procGuard; exprId c; procSync 1; "
        "exprNar 1; procUpdate; procEdgeEnd A B; procState A 0; procEnd");
    EXPECT_TRUE(model.errors().empty());
    EXPECT_TRUE(model.templateNamed("P").edges.empty());
    EXPECT_EQ(model.templateNamed("P").locations.size(), 1u);
    EXPECT_TRUE(model.builder->getExpressions().empty());
    EXPECT_EQ(model.builder->typeHeight(), 0u);
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
}

// ---- a constant record field ----------------------------------------------------

TEST(SystemBuilderRecovery, AConstantFieldKeepsTheFieldCountInStep) {
    struct Case {
        std::string text;
        std::string record;
        std::vector<std::string> fields;
    };
    // The second case puts the constant field in an inner record. If it were counted but not
    // stored, or the other way round, the outer record would take the wrong entries from the type
    // stack and b or s would be lost.
    for (const Case& c : std::vector<Case>{
             {"struct { const int a; } r;", "r", {"a"}},
             {"typedef struct { int b; struct { const int a; } s; } T; T t;", "t", {"b", "s"}},
         }) {
        SCOPED_TRACE(c.text);
        Model model;
        EXPECT_EQ(model.parse(c.text), 0);
        EXPECT_EQ(model.errors(), std::vector<std::string>{"Constant fields not allowed in struct"});
        const typedesc_t type = model.global(c.record).getType();
        EXPECT_EQ(namesOf(type.getRecordFields()), c.fields);
        EXPECT_EQ(model.builder->typesLeftByText, 0u);
    }
    Model nested;
    nested.parse("typedef struct { int b; struct { const int a; } s; } T;");
    symbolref_t s;
    // The outer list names only b and s, so the inner record is reached through the type of s to
    // see that a is still in it.
    ASSERT_TRUE(nested.global("T").getType().getSub().getRecordFields().resolve("s", s));
    EXPECT_EQ(namesOf(s.getType().getRecordFields()), std::vector<std::string>{"a"});
}

TEST(SystemBuilderRecovery, ARecordNeverTakesMoreEntriesThanTheTypeStackHolds) {
    Model model;
    model.parse("int x;");
    // The callback asks for a record of five fields while the stack holds one. The record must
    // take that one and stop, leaving the stack empty and r with the single field a.
    model.play("typeName 0 int 0; structField a 0; structFieldEnd; typeStruct 0 5; declVar r 0 0; declVarEnd");
    EXPECT_TRUE(model.errors().empty());
    EXPECT_EQ(namesOf(model.global("r").getType().getRecordFields()), std::vector<std::string>{"a"});
    EXPECT_EQ(model.builder->typeHeight(), 0u);
}

// ---- an iteration over a refused type -------------------------------------------

TEST(SystemBuilderRecovery, AnIterationOverARefusedTypeIsBuiltOverAPlaceholder) {
    Model model;
    EXPECT_EQ(model.parse("void f() { int y; y = 1; for (i : void) y = 2; y = 3; }"), 0);
    EXPECT_EQ(model.errors(), std::vector<std::string>{"Cannot declare variable of this type"});
    const funcdecl_t& f = model.function("f");
    EXPECT_EQ(localsOf(f), std::vector<std::string>{"y"});
    const std::vector<VORN::Statement*> body = statementsOf(*f.body);
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(expressionOf(body[0]), "y = 1");
    const auto* iteration = dynamic_cast<const VORN::IterationStatement*>(body[1]);
    ASSERT_NE(iteration, nullptr);
    EXPECT_EQ(iteration->symbol.getName(), "i");
    // The placeholder has no declaration behind it, so its data is null. Code that walks
    // iterations must test this before reading a variable record from the symbol.
    EXPECT_EQ(iteration->symbol.getData(), nullptr);
    // The loop keeps its own body, and the statements before and after it stay in order. The
    // refused type therefore costs the loop variable but no statement.
    EXPECT_EQ(expressionOf(iteration->body.get()), "y = 2");
    EXPECT_EQ(expressionOf(body[2]), "y = 3");
    EXPECT_FALSE(model.declaredGlobally("i"));
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
}

TEST(SystemBuilderRecovery, AnIterationOverARefusedTypeUsesAVisibleVariable) {
    Model model;
    EXPECT_EQ(model.parse("int i; void f() { for (i : void) ; }"), 0);
    EXPECT_EQ(model.errors(), std::vector<std::string>{"Cannot declare variable of this type"});
    const auto* iteration = dynamic_cast<const VORN::IterationStatement*>(model.function("f").body->back());
    ASSERT_NE(iteration, nullptr);
    // Since no new i is declared, looking up the name finds the global one, and the iteration uses
    // that symbol in place of a placeholder.
    EXPECT_EQ(iteration->symbol, model.global("i"));
}

TEST(SystemBuilderRecovery, StatementCallbacksOutsideAFunctionTakeNothing) {
    Model model;
    model.parse("int x;");
    // First come the closing callbacks, with no matching opening one, then the opening callbacks,
    // with no function to hold their blocks. The expressions and the type pushed in between must
    // be used up all the same, and no scope may stay open.
    model.play(
        "blockClose; switchEnd; caseEnd; defaultEnd; iterationEnd i; exprNar 1; whileEnd; exprNar 1; "
        "ifEnd 1; exprNar 1; exprStatement; exprNar 1; returnStatement 1; declFuncEnd; procEnd; "
        "blockOpen; exprNar 1; switchStatement; exprNar 1; caseBegin; defaultBegin; typeName 0 int 0; "
        "iterationBegin i");
    EXPECT_EQ(model.errors(), std::vector<std::string>{"Cannot return outside of function declaration"});
    EXPECT_TRUE(model.builder->getExpressions().empty());
    EXPECT_EQ(model.builder->typeHeight(), 0u);
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    EXPECT_FALSE(model.declaredGlobally("i"));
    // A function after them starts from a clean slate.
    model.parse("int f() { return 1; }");
    EXPECT_EQ(statementsOf(*model.function("f").body).size(), 1u);
    // The messages add up over the texts of one model, so the count is still the one from the
    // stray return and the good function adds none.
    EXPECT_EQ(model.errors().size(), 1u);
}

}  // namespace
}  // namespace system_builder_test
