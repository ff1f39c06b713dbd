// Whole texts built into model records, compared with the structure they
// must give: templates, locations, edges, instances, functions with their
// statement trees, and declarations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lang/parser/SystemBuilderSupport.h"

namespace system_builder_test {
namespace {

using VORN::S_MODEL;

// Throws when the count is not one, because a function that returns a reference has nothing to
// return and cannot use ASSERT. GoogleTest reports the exception as a failure of the calling test.
const VORN::instantiation_t& onlyProcess(Model& model) {
    if (model.system.getProcesses().size() != 1) throw std::runtime_error("not one process");
    return model.system.getProcesses().front();
}

// Finds an argument by the name of its parameter. A missing one gives a text of its own, so the
// comparison at the caller fails with a readable value.
std::string argumentOf(const VORN::instantiation_t& process, const std::string& parameter) {
    for (const auto& [symbol, argument] : process.arguments) {
        if (symbol.getName() == parameter) return argument.toString();
    }
    return "(unbound)";
}

// Looks only among the parameters, not in the whole frame, so a local variable of the same name
// would not be taken. A failed lookup is reported with the name, and the caller still gets the
// default symbol.
symbolref_t parameter(const automaton_t& automaton, const std::string& name) {
    symbolref_t symbol;
    EXPECT_TRUE(automaton.parameters.resolve(name, symbol)) << name;
    return symbol;
}

TEST(SystemBuilderModels, NewSyntax) {
    Model model;
    // One text that uses most of the language together, so that the parts have to find each other:
    // the typedef serves the select, the function serves the update, and the global v is passed to
    // a reference parameter.
    ASSERT_EQ(model.parse("const int N = 2; int[0,N] v; clock x; chan c; typedef int[0,3] id_t;\n"
                          "int f(int a) { return a + 1; }\n"
                          "process T(int &p, const int q) { int w; state A { x <= 5 }, B; commit B; init A;\n"
                          "  trans A -> B { select i : id_t; guard x > 1 && i == q; sync c!; assign p = f(i), w = 0; "
                          "}, -> A { }; }\n"
                          "P1 = T(v, 1);\n"
                          "system P1;",
                          S_MODEL),
              0);
    EXPECT_TRUE(model.errors().empty());

    automaton_t& t = model.templateNamed("T");
    EXPECT_EQ(t.number, 0);
    EXPECT_EQ(namesOf(t.parameters), (std::vector<std::string>{"p", "q"}));
    // The ampersand alone makes p a reference. The const parameter q is passed by value and
    // carries the constant prefix only.
    EXPECT_TRUE(parameter(t, "p").getType().hasPrefix(prefix_t::REFERENCE));
    EXPECT_TRUE(parameter(t, "q").getType().hasPrefix(prefix_t::CONSTANT));
    EXPECT_FALSE(parameter(t, "q").getType().hasPrefix(prefix_t::REFERENCE));
    ASSERT_EQ(t.variables.size(), 1u);
    EXPECT_EQ(t.variables.front().symbol.getName(), "w");

    ASSERT_EQ(t.locations.size(), 2u);
    // These must stay references to the template's own entries. The edge checks below compare
    // addresses, which copies would never match.
    const VORN::location_t& a = t.locations.front();
    const VORN::location_t& b = t.locations.back();
    EXPECT_EQ(a.invariant.toString(), "x <= 5");
    // A location without an invariant holds an empty expression. This differs from an edge without
    // a guard, which gets the constant 1.
    EXPECT_TRUE(b.invariant.empty());
    EXPECT_TRUE(b.symbol.getType().hasPrefix(prefix_t::COMMITTED));
    EXPECT_EQ(t.initial, a.symbol);

    ASSERT_EQ(t.edges.size(), 2u);
    const VORN::transition_t& first = t.edges.front();
    EXPECT_EQ(first.number, 0);
    // An edge points straight at the location records of its template, so identity is checked and
    // not just the name.
    EXPECT_EQ(first.source, &a);
    EXPECT_EQ(first.target, &b);
    EXPECT_TRUE(first.controllable);
    EXPECT_EQ(namesOf(first.select), std::vector<std::string>{"i"});
    EXPECT_EQ(first.guard.toString(), "x > 1 && i == q");
    ASSERT_EQ(first.sync.getKind(), kind_t::SYNC);
    // The exclamation mark is stored as 1; the test that drives the builder by callbacks shows 0
    // for the question mark. The channel expression is the first operand.
    EXPECT_EQ(first.sync.getSync(), 1);
    EXPECT_EQ(first.sync[0].toString(), "c");
    // The two assignments are joined into a single expression with a comma at its root, so an edge
    // has one update however many assignments are written.
    EXPECT_EQ(first.update.getKind(), kind_t::COMMA);
    EXPECT_EQ(first.update.toString(), "p = f(i), w = 0");
    // The select variable is the one the guard names.
    EXPECT_EQ(first.guard[1][0].getSymbol(), first.select.getSymbol(0));

    // This edge is written as "-> A" with no source, and takes the source of the edge before it,
    // which is A. That makes it a loop from A to A.
    const VORN::transition_t& second = t.edges.back();
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(second.source, &a);
    EXPECT_EQ(second.target, &a);
    // Clauses that are not written get defaults: the guard and the update become the constant 1,
    // while the synchronisation stays empty. Code that reads edges can count on the first two
    // being there, but must test the third.
    EXPECT_EQ(second.guard.toString(), "1");
    EXPECT_EQ(second.update.toString(), "1");
    EXPECT_TRUE(second.sync.empty());

    const VORN::instantiation_t& p1 = onlyProcess(model);
    EXPECT_EQ(p1.symbol.getName(), "P1");
    EXPECT_EQ(p1.automaton, &t);
    // The arguments of "T(v, 1)" are bound in order, and the reference parameter p holds the
    // expression v itself.
    EXPECT_EQ(argumentOf(p1, "p"), "v");
    EXPECT_EQ(argumentOf(p1, "q"), "1");

    const funcdecl_t& f = model.function("f");
    const std::vector<VORN::Statement*> body = statementsOf(*f.body);
    ASSERT_EQ(body.size(), 1u);
    const auto* returned = dynamic_cast<const VORN::ReturnStatement*>(body[0]);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->value.toString(), "a + 1");

    // N is looked up by its symbol, so the entry among the constants must be the same one that the
    // global name leads to.
    EXPECT_EQ(model.system.getConstants().count(model.global("N")), 1u);
}

TEST(SystemBuilderModels, OldSyntax) {
    Model model;
    // The last argument of parse, false, turns the new syntax off. In the old one a constant is
    // written without an equals sign, semicolons separate parameter groups, and ":=" assigns.
    ASSERT_EQ(model.parse("clock x; chan ch; int v; const N 2; process P(int a; const c) { state A { x < N }, B; "
                          "commit B; init A; trans A -> B { guard x > 1, a == c; sync ch!; assign x := 0; }; } "
                          "Q = P(v, 1); system Q;",
                          S_MODEL, false),
              0);
    EXPECT_TRUE(model.errors().empty());
    automaton_t& p = model.templateNamed("P");
    // In the old syntax a parameter is a reference without any ampersand, unless it is const, as c
    // shows.
    EXPECT_TRUE(parameter(p, "a").getType().hasPrefix(prefix_t::REFERENCE));
    const typedesc_t c = parameter(p, "c").getType();
    EXPECT_TRUE(c.hasPrefix(prefix_t::CONSTANT));
    EXPECT_FALSE(c.hasPrefix(prefix_t::REFERENCE));

    ASSERT_EQ(p.edges.size(), 1u);
    const VORN::transition_t& edge = p.edges.front();
    // The comma between the two old-style guards means "and", so they come out as one expression
    // with AND at the root and print with "&&".
    EXPECT_EQ(edge.guard.getKind(), kind_t::AND);
    EXPECT_EQ(edge.guard.toString(), "x > 1 && a == c");
    // The argument true asks for the old notation, in which the assignment prints with ":=".
    EXPECT_EQ(edge.update.toString(true), "x := 0");
    EXPECT_EQ(p.locations.front().invariant.toString(), "x < N");
    EXPECT_TRUE(model.global("N").getType().hasPrefix(prefix_t::CONSTANT));

    const VORN::instantiation_t& q = onlyProcess(model);
    EXPECT_EQ(argumentOf(q, "a"), "v");
    EXPECT_EQ(argumentOf(q, "c"), "1");
}

TEST(SystemBuilderModels, ArraysAndInitialisers) {
    Model model;
    ASSERT_EQ(model.parse("int a[2][3]; const int k[2][2] = { { 1, 2 }, { 3, 4 } }; int y; int r[2] = { 1, y: 2 };"),
              0);
    EXPECT_TRUE(model.errors().empty());

    // The first size is the outer level.
    const typedesc_t a = model.global("a").getType();
    ASSERT_EQ(a.getBase(), typedesc_t::ARRAY);
    // The size is turned into the upper bound of an index range and kept as an unevaluated
    // expression. For "int a[2][3]" the outer level ends at "2 - 1" and the inner one at "3 - 1".
    EXPECT_EQ(upperBound(a.getArraySize()), "2 - 1");
    ASSERT_EQ(a.getSub().getBase(), typedesc_t::ARRAY);
    EXPECT_EQ(upperBound(a.getSub().getArraySize()), "3 - 1");
    EXPECT_EQ(a.getSub().getSub().getBase(), typedesc_t::INT);

    const symbolref_t k = model.global("k");
    EXPECT_TRUE(k.getType().hasPrefix(prefix_t::CONSTANT));
    // The constant prefix has to reach the element type as well as the array, so that an element
    // k[1] is constant too.
    EXPECT_TRUE(k.getType().getSub().hasPrefix(prefix_t::CONSTANT));
    const expression_t table = static_cast<const VORN::vardecl_t*>(k.getData())->initialiser;
    ASSERT_EQ(table.getKind(), kind_t::LIST);
    ASSERT_EQ(table.operandCount(), 2u);
    // Each inner pair of braces is a list of its own. The four numbers are not flattened, so the
    // outer list has two operands.
    EXPECT_EQ(table[0].getKind(), kind_t::LIST);
    EXPECT_EQ(table[1].getKind(), kind_t::LIST);
    EXPECT_EQ(table[1].toString(), "{ 3, 4 }");

    const expression_t list = static_cast<const VORN::vardecl_t*>(model.global("r").getData())->initialiser;
    ASSERT_EQ(list.getKind(), kind_t::LIST);
    ASSERT_EQ(list.operandCount(), 2u);
    // The type of a list is a record with one entry for each element, and the label before the
    // colon becomes the name of its entry. The second element "y: 2" is thus the field y, with 2
    // as its value.
    EXPECT_EQ(namesOf(list.getType().getRecordFields()), (std::vector<std::string>{"", "y"}));
    // Each element has its own type back.
    EXPECT_EQ(list[1].getType(), typedesc_t::INT);
    EXPECT_EQ(list.getType().getRecordFields().getSymbol(1).getType(), typedesc_t::INT);
}

TEST(SystemBuilderModels, ASelectNameHidesATemplateVariableInItsEdgeOnly) {
    Model model;
    ASSERT_EQ(model.parse("process P() { int i; state A; init A; trans A -> A { select i : int[0,3]; guard i > 0; "
                          "}, -> A { guard i > 0; }; } system P;",
                          S_MODEL),
              0);
    EXPECT_TRUE(model.errors().empty());
    const automaton_t& p = model.templateNamed("P");
    ASSERT_EQ(p.edges.size(), 2u);
    // Both variables are called i and both guards print as "i > 0", so only comparing symbols can
    // tell them apart. The left operand of the first guard must be the select variable.
    EXPECT_EQ(p.edges.front().guard[0].getSymbol(), p.edges.front().select.getSymbol(0));
    // The second edge sees the template's variable again, which proves that the scope of the first
    // edge was closed with it.
    EXPECT_EQ(p.edges.back().guard[0].getSymbol(), p.variables.front().symbol);
}

TEST(SystemBuilderModels, StatementTrees) {
    Model model;
    const int result = model.parse(
        "int x;\n"
        "void f() {\n"
        "  int i;\n"
        "  for (i = 0; i < 3; i++) x++;\n"
        "  while (x > 0) { int t = 1; x -= t; }\n"
        "  do x++; while (x < 3);\n"
        "  if (x == 1) x = 2; else { x = 3; }\n"
        "  ;\n"
        "}");
    // The messages are compared before the result is asserted, so that a syntax error in this text
    // shows its message before the test stops.
    EXPECT_EQ(model.errors(), std::vector<std::string>{});
    ASSERT_EQ(result, 0);
    const funcdecl_t& f = model.function("f");
    // The variable t of the inner block is listed with the locals of the whole function, after i.
    EXPECT_EQ(localsOf(f), (std::vector<std::string>{"i", "t"}));
    const std::vector<VORN::Statement*> body = statementsOf(*f.body);
    // The declaration of i is no statement. The five are the for, while, do and if statements and
    // the lone semicolon.
    ASSERT_EQ(body.size(), 5u);

    const auto* loop = dynamic_cast<const VORN::ForStatement*>(body[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->initialisation.toString() + "; " + loop->condition.toString() + "; " + loop->step.toString(),
              "i = 0; i < 3; i++");
    EXPECT_EQ(expressionOf(loop->body.get()), "x++");

    const auto* whileLoop = dynamic_cast<const VORN::WhileStatement*>(body[1]);
    ASSERT_NE(whileLoop, nullptr);
    EXPECT_EQ(whileLoop->condition.toString(), "x > 0");
    const auto* block = dynamic_cast<const VORN::BlockStatement*>(whileLoop->body.get());
    ASSERT_NE(block, nullptr);
    // The block has a frame of its own that holds t and hangs below the frame of the function
    // body, so names not found in the block are looked up outwards.
    EXPECT_NE(block->frame.getIndexOf("t"), -1);
    EXPECT_EQ(block->frame.getParent(), f.body->frame);
    // Only the assignment counts: the declaration of t went into the frame.
    ASSERT_EQ(statementsOf(*block).size(), 1u);

    const auto* doLoop = dynamic_cast<const VORN::DoWhileStatement*>(body[2]);
    ASSERT_NE(doLoop, nullptr);
    EXPECT_EQ(doLoop->condition.toString(), "x < 3");
    EXPECT_EQ(expressionOf(doLoop->body.get()), "x++");

    const auto* choice = dynamic_cast<const VORN::IfStatement*>(body[3]);
    ASSERT_NE(choice, nullptr);
    // The branch without braces is the bare expression statement. The one with braces keeps a
    // block around its single statement.
    EXPECT_EQ(expressionOf(choice->thenStatement.get()), "x = 2");
    EXPECT_NE(dynamic_cast<const VORN::BlockStatement*>(choice->elseStatement.get()), nullptr);

    EXPECT_NE(dynamic_cast<const VORN::EmptyStatement*>(body[4]), nullptr);
}

// The language has no words for these yet; the readers' callbacks do.
TEST(SystemBuilderModels, SwitchCaseAndDefaultBlocks) {
    Model model;
    ASSERT_EQ(model.parse("int x;"), 0);
    // Each entry names a callback, followed by its arguments. The order matters: the switch value
    // and the case label must lie on the expression stack before switchStatement and caseBegin
    // take them. The text parsed first declares x, so that exprId can find it.
    model.play(
        "typeName 0 void 0; declFuncBegin f; exprId x; switchStatement; exprNar 1; caseBegin; exprId x; exprNar 0; "
        "exprAssignment 40; exprStatement; breakStatement; caseEnd; defaultBegin; continueStatement; defaultEnd; "
        "switchEnd; declFuncEnd");
    EXPECT_TRUE(model.errors().empty());
    const std::vector<VORN::Statement*> body = statementsOf(*model.function("f").body);
    ASSERT_EQ(body.size(), 1u);
    const auto* cases = dynamic_cast<const VORN::SwitchStatement*>(body[0]);
    ASSERT_NE(cases, nullptr);
    EXPECT_EQ(cases->condition.toString(), "x");
    const std::vector<VORN::Statement*> arms = statementsOf(*cases);
    // The case and the default are statements inside the switch's own block, in the order in which
    // they were opened.
    ASSERT_EQ(arms.size(), 2u);
    const auto* one = dynamic_cast<const VORN::CaseStatement*>(arms[0]);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->condition.toString(), "1");
    const std::vector<VORN::Statement*> oneBody = statementsOf(*one);
    // The assignment and the break both belong to the case. The caseEnd callback closes it, so the
    // continue that follows goes to the default and not here.
    ASSERT_EQ(oneBody.size(), 2u);
    EXPECT_NE(dynamic_cast<const VORN::BreakStatement*>(oneBody[1]), nullptr);
    const auto* otherwise = dynamic_cast<const VORN::DefaultStatement*>(arms[1]);
    ASSERT_NE(otherwise, nullptr);
    ASSERT_EQ(statementsOf(*otherwise).size(), 1u);
    EXPECT_NE(dynamic_cast<const VORN::ContinueStatement*>(statementsOf(*otherwise)[0]), nullptr);

    EXPECT_EQ(model.builder->scopeDepth(), 1u);
}

// The XML model reader drives the builder this way: template, location and
// edge callbacks of its own around the texts of parameters, declarations
// and labels.
TEST(SystemBuilderModels, TheReaderDrivesOneTemplateThroughManyTexts) {
    Model model;
    ASSERT_EQ(model.parse("int g; chan c[2];"), 0);
    // The parameters are parsed before the template is opened. The builder has to hold them until
    // procBegin, which puts them in the new frame; the frame checked below starts with r and k for
    // this reason.
    ASSERT_EQ(model.parse("int &r, const int k", VORN::S_PARAMETERS), 0);
    model.play("procBegin T");
    ASSERT_EQ(model.parse("int w; void reset() { w = 0; }", VORN::S_LOCAL_DECL), 0);
    // The invariant also comes ahead of its location. It waits on the expression stack, and the 1
    // in "procState A 1" says that there is one to take; B is given 0 and takes none.
    ASSERT_EQ(model.parse("w < 3", VORN::S_INVARIANT), 0);
    model.play("procState A 1; procState B 0; procStateUrgent B; procStateInit A; procEdgeBegin A B 0");
    // From here to procEdgeEnd the edge stays open across several texts. The end of a text must
    // not close it, or the labels after it would have no edge to go to and the guard could not see
    // i.
    ASSERT_EQ(model.parse("i : int[0,1]", VORN::S_SELECT), 0);
    // A later label of the same kind replaces the earlier one.
    ASSERT_EQ(model.parse("true", VORN::S_GUARD), 0);
    ASSERT_EQ(model.parse("w < k && i == 0", VORN::S_GUARD), 0);
    ASSERT_EQ(model.parse("c[i]?", VORN::S_SYNC), 0);
    ASSERT_EQ(model.parse("r = i, reset()", VORN::S_ASSIGN), 0);
    model.play("procEdgeEnd A B; procEnd");
    ASSERT_EQ(model.parse("P = T(g, 1);", VORN::S_INST), 0);
    ASSERT_EQ(model.parse("system P;", VORN::S_SYSTEM), 0);
    EXPECT_TRUE(model.errors().empty());

    automaton_t& t = model.templateNamed("T");
    // The frame records the order of the steps: parameters, then local declarations, then
    // locations. The select variable i is missing, since it lives in the frame of its edge.
    EXPECT_EQ(namesOf(t.frame), (std::vector<std::string>{"r", "k", "w", "reset", "A", "B"}));
    EXPECT_EQ(t.functions.size(), 1u);
    EXPECT_EQ(t.locations.front().invariant.toString(), "w < 3");
    EXPECT_TRUE(t.locations.back().symbol.getType().hasPrefix(prefix_t::URGENT));
    ASSERT_EQ(t.edges.size(), 1u);
    const VORN::transition_t& edge = t.edges.front();
    // The final 0 of procEdgeBegin makes the edge uncontrollable. The edges in the textual model
    // above, written with a plain arrow, are controllable.
    EXPECT_FALSE(edge.controllable);
    EXPECT_EQ(namesOf(edge.select), std::vector<std::string>{"i"});
    EXPECT_EQ(edge.guard.toString(), "w < k && i == 0");
    EXPECT_EQ(edge.sync.getSync(), 0);
    EXPECT_EQ(edge.update.toString(), "r = i, reset()");
    EXPECT_EQ(argumentOf(onlyProcess(model), "r"), "g");
    EXPECT_EQ(model.builder->scopeDepth(), 1u);
    EXPECT_TRUE(model.builder->getExpressions().empty());
}

TEST(SystemBuilderModels, ProgressMeasuresAndUpdates) {
    Model model;
    ASSERT_EQ(model.parse("int x; after_update { x = 0 } process P() { int y; state A; init A; } "
                          "system P; progress { x > 0 : x; x; }",
                          S_MODEL),
              0);
    EXPECT_TRUE(model.errors().empty());
    EXPECT_EQ(model.system.getAfterUpdate().toString(), "x = 0");
    const auto& progress = model.system.getGlobals().progress;
    // The measure "x > 0 : x" has a guard before its colon. The second one has no colon, and its
    // guard stays empty; it does not become the constant 1 as on an edge.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.front().guard.toString(), "x > 0");
    EXPECT_EQ(progress.front().measure.toString(), "x");
    EXPECT_TRUE(progress.back().guard.empty());
}

}  // namespace
}  // namespace system_builder_test
