// What each fault of a model text makes the system builder say, and what it
// builds all the same: a message that is recorded leaves the thing built, a
// message that is raised stops the callback.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/lang/parser/SystemBuilderSupport.h"

namespace system_builder_test {
namespace {

using VORN::S_DECLARATION;
using VORN::S_MODEL;

// One case of a table test. The messages are compared as a whole list, so both their order and
// their number matter. A row that has nothing to say about the built record leaves out check and
// gets the lambda that does nothing.
struct Row {
    std::string text;
    std::vector<std::string> messages;
    std::function<void(Model&)> check = [](Model&) {};
};

// Parses each row into a fresh record: a whole model when it has a system
// line, declarations otherwise. Every row parses without a syntax error, so
// each must also leave the type and scope stacks as it found them.
void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Model model;
        // The choice rests on the word "system" with a space after it, so a row such as "system
        // Z;" goes in as a model. A row that has a process but no system line goes in as
        // declarations and builds its template all the same.
        const bool wholeModel = row.text.find("system ") != std::string::npos;
        EXPECT_EQ(model.parse(row.text, wholeModel ? S_MODEL : S_DECLARATION), 0);
        // The comparison does not stop the row: when the messages differ, the stack checks and the
        // row's own check still run and report too. An ASSERT inside a check returns from that
        // lambda alone, so the rows after it are still tried.
        EXPECT_EQ(model.errors(), row.messages);
        EXPECT_EQ(model.builder->typesLeftByText, 0u);
        // One scope is left because the global one stays open for the life of the builder. A
        // higher number would mean that a function, block, iteration, quantifier or edge in the
        // row did not close its own.
        EXPECT_EQ(model.builder->scopesLeftByText, 1u);
        EXPECT_EQ(model.builder->getCurrentTemplate(), nullptr);
        EXPECT_EQ(model.builder->getCurrentFunction(), nullptr);
        row.check(model);
    }
}

// Reaches the declaration record behind a symbol. The cast is unchecked, so the symbol must come
// from a variable or constant declaration; one that carries other data, or none, must not be
// passed.
const VORN::vardecl_t& variable(const symbolref_t& symbol) {
    return *static_cast<const VORN::vardecl_t*>(symbol.getData());
}

TEST(SystemBuilderMessages, Declarations) {
    expectRows({
        {"const int N;", {"Constants must have an initialiser"},
         [](Model& m) { EXPECT_TRUE(m.declaredGlobally("N")); }},
        {"const int[0,3] N = 2;", {"Constant must not have a range specification"},
         [](Model& m) {
             const symbolref_t n = m.global("N");
             // The refused range is dropped and the rest of the declaration survives: N is a plain
             // constant int with an empty range, keeps its initialiser 2, and is still entered
             // among the constants of the system.
             EXPECT_EQ(n.getType().getBase(), typedesc_t::INT);
             EXPECT_TRUE(n.getType().hasPrefix(prefix_t::CONSTANT));
             EXPECT_TRUE(n.getType().getRange().first.empty());
             EXPECT_EQ(variable(n).initialiser.toString(), "2");
             EXPECT_EQ(m.system.getConstants().count(n), 1u);
         }},
        {"void f() { clock x; }", {"Clock declarations are not allowed inside functions"},
         [](Model& m) { EXPECT_EQ(localsOf(m.function("f")), std::vector<std::string>{"x"}); }},
        {"clock x = 1; chan c = 1;", {"Clocks cannot have initialisers", "Channels cannot have initialisers"},
         [](Model& m) {
             // Two faults in one text give two messages in text order, since the first is only
             // recorded and the parser goes on to the channel. Both names end up declared.
             EXPECT_TRUE(m.declaredGlobally("x"));
             EXPECT_TRUE(m.declaredGlobally("c"));
         }},
        {"void f() { chan c; }", {"Channel declarations are not allowed inside functions"}},
        {"scalar[3] s = 1;", {"Scalars cannot yet have initialisers"}},
        {"void v; int w = v;", {"Cannot declare variable of this type", "Unknown identifier: v"},
         [](Model& m) {
             // The refused v gets no symbol, and this is what makes the use of v in the next
             // declaration the second message. The fault in its initialiser does not keep w itself
             // from being declared.
             EXPECT_FALSE(m.declaredGlobally("v"));
             EXPECT_TRUE(m.declaredGlobally("w"));
         }},
        {"int a; int a;", {"Duplicate definition of identifier a"},
         [](Model& m) {
             // The reference clock comes first.
             ASSERT_EQ(m.system.getGlobals().variables.size(), 3u);
             // Both variables called a are kept, which with the reference clock makes three. A
             // lookup by name gives the later one, hence the comparison with the last entry.
             EXPECT_EQ(m.global("a"), m.system.getGlobals().variables.back().symbol);
         }},
        {"struct { clock c; } r;", {"Invalid type in structure"},
         [](Model& m) {
             // The message does not remove the field: the record still lists c although a clock is
             // not accepted there.
             EXPECT_EQ(namesOf(m.global("r").getType().getRecordFields()), std::vector<std::string>{"c"});
         }},
        {"struct { int a; bool a; } r;", {},
         [](Model& m) {
             // Two fields of one name bring no message. Both stay in the record, and resolving a
             // gives the second, so its type is bool and not int.
             const scope_t fields = m.global("r").getType().getRecordFields();
             EXPECT_EQ(namesOf(fields), (std::vector<std::string>{"a", "a"}));
             symbolref_t a;
             ASSERT_TRUE(fields.resolve("a", a));
             EXPECT_EQ(a.getType().getBase(), typedesc_t::BOOL);
         }},
        {"typedef int T; typedef bool T; T b;", {},
         [](Model& m) { EXPECT_EQ(m.global("b").getType().getBase(), typedesc_t::BOOL); }},
        {"int x; before_update { x = 1 } before_update { x = 2 }", {},
         [](Model& m) { EXPECT_EQ(m.system.getBeforeUpdate().toString(), "x = 2"); }},
        {"process P() { state A; init A; } system P; chan_priority a < b;",
         {"Priority syntax disabled", "Priority syntax disabled"}},
    });
}

// Looks the parameter up in the type of the function, not in its body. An unknown name gives
// false, because the prefix is read only once resolve has filled in the symbol.
bool isReferenceParameter(Model& m, const std::string& function, const std::string& parameter) {
    const scope_t parameters = m.global(function).getType().getParameters();
    symbolref_t symbol;
    return parameters.resolve(parameter, symbol) && symbol.getType().hasPrefix(prefix_t::REFERENCE);
}

TEST(SystemBuilderMessages, Parameters) {
    expectRows({
        {"void f(int a[3]) { }", {}, [](Model& m) { EXPECT_TRUE(isReferenceParameter(m, "f", "a")); }},
        {"void f(int &a[3]) { }", {"declaration of array of references"},
         [](Model& m) { EXPECT_TRUE(isReferenceParameter(m, "f", "a")); }},
        {"void f(chan c) { }", {"Value parameters of this type are not allowed"},
         [](Model& m) {
             // The refused channel parameter keeps its place in the parameter list, and the return
             // type is still void, so the function's type has not been mixed up with that of its
             // parameter.
             const typedesc_t type = m.global("f").getType();
             EXPECT_EQ(namesOf(type.getParameters()), std::vector<std::string>{"c"});
             EXPECT_EQ(type.getReturnType().getBase(), typedesc_t::VOID);
         }},
        {"process P(int a, int[0,3] +i) { state A; init A; }", {"Template set declaration must be first"}},
        {"process P(const int +i) { state A; init A; }", {"Range expected"}},
        {"process P(bool +b) { state A; init A; }", {"Scalar type expected"}},
        {"process P(int[0,3] +i[2]) { state A; init A; }", {"Cannot define template set over arrays"},
         [](Model& m) { EXPECT_TRUE(m.builder->getExpressions().empty()); }},
        {"process P(int[0,3] +i, int a) { state A; init A; }", {},
         [](Model& m) {
             // The plus sign sends i to the template set and leaves a as the one ordinary
             // parameter, so the two lists share no name although both are written between the
             // same parentheses.
             const automaton_t& p = m.templateNamed("P");
             EXPECT_EQ(namesOf(p.templateSet), std::vector<std::string>{"i"});
             EXPECT_EQ(namesOf(p.parameters), std::vector<std::string>{"a"});
             // The template's frame holds the template set, then the parameters.
             EXPECT_EQ(namesOf(p.frame), (std::vector<std::string>{"i", "a", "A"}));
         }},
    });
}

// Lends the last statement of the body, which still owns it. It is meant for functions that have
// at least one statement; the callers find out its kind with a dynamic_cast and check the result
// before they use it.
const VORN::Statement* lastStatementOf(const funcdecl_t& function) { return function.body->back(); }

TEST(SystemBuilderMessages, FunctionsAndStatements) {
    // The rows on missing returns show how paths are judged. A while loop may run zero times, so
    // even "while (true) return 1;" needs a return after it. A do loop runs its body at least once
    // and needs none. An if counts only when both of its branches return.
    expectRows({
        {"int f(int[0,3] +i) { return 1; } process P() { state A; init A; }",
         {"Functions must not have template set declarations"},
         [](Model& m) {
             // The refused parameter must vanish completely. The row declares a process after the
             // function because a template set entry left waiting would turn up in the next
             // template, P.
             EXPECT_EQ(m.global("f").getType().getParameters().getSize(), 0u);
             EXPECT_EQ(m.templateNamed("P").templateSet.getSize(), 0u);
         }},
        {"const int f() { return 1; }", {"Invalid return type"}},
        {"clock f() { }", {"Invalid return type", "Return statement expected"}},
        {"int f() { return 1; } int f() { return 2; }", {"Duplicate definition"},
         [](Model& m) {
             // The second f is recorded next to the first, and the name then leads to the later
             // one, as with variables.
             ASSERT_EQ(m.system.getGlobals().functions.size(), 2u);
             EXPECT_EQ(&m.function("f"), &m.system.getGlobals().functions.back());
         }},
        {"int f() { while (true) return 1; }", {"Return statement expected"}},
        {"int f() { if (true) return 1; }", {"Return statement expected"}},
        {"int f() { if (true) return 1; else return 2; }", {}},
        {"int f() { do return 1; while (true); }", {}},
        {"void f() { }", {}},
        {"void f() { return 1; }", {"'return' with a value, in function returning void"},
         [](Model& m) {
             // The return statement is built with its value even though the function is void, so
             // the body keeps the shape of the text.
             const auto* returned = dynamic_cast<const VORN::ReturnStatement*>(lastStatementOf(m.function("f")));
             ASSERT_NE(returned, nullptr);
             EXPECT_EQ(returned->value.toString(), "1");
         }},
        {"int f() { return; }", {"`return' with no value, in function returning non-void"}},
        {"int f() { return f(); }", {"recursion is not allowed"}},
        {"int g() { return 1; } int f() { return g(); }", {}},
        {"void f() { for (i : bool) ; }", {"Scalar type expected"},
         [](Model& m) {
             // Refusing bool as the range does not drop the loop: an iteration statement is still
             // built, and the lone semicolon becomes its empty body.
             const auto* iteration = dynamic_cast<const VORN::IterationStatement*>(lastStatementOf(m.function("f")));
             ASSERT_NE(iteration, nullptr);
             EXPECT_NE(dynamic_cast<const VORN::EmptyStatement*>(iteration->body.get()), nullptr);
         }},
        {"void f() { for (i : int[0,3]) ; }", {},
         [](Model& m) {
             // The loop variable appears in two places that must agree: among the locals of the
             // function, and in the iteration's own frame. The statement refers to the very symbol
             // that the locals hold.
             const funcdecl_t& f = m.function("f");
             EXPECT_EQ(localsOf(f), std::vector<std::string>{"i"});
             const auto* iteration = dynamic_cast<const VORN::IterationStatement*>(lastStatementOf(f));
             ASSERT_NE(iteration, nullptr);
             EXPECT_EQ(iteration->symbol, f.locals.front().symbol);
             EXPECT_EQ(namesOf(iteration->frame), std::vector<std::string>{"i"});
             // The iteration's scope is its own, not the body's.
             EXPECT_EQ(f.body->frame.getIndexOf("i"), -1);
         }},
        {"void f() { for (i : int) ; }", {},
         [](Model& m) {
             // A plain int has no written range, so the iteration falls back to the default bounds
             // of int, from -32767 to 32767.
             const typedesc_t type = m.function("f").locals.front().symbol.getType();
             EXPECT_EQ(lowerBound(type), "-32767");
             EXPECT_EQ(upperBound(type), "32767");
         }},
        {"void f() { int y; { int z; } z = 1; }", {"Unknown identifier: z"},
         [](Model& m) { EXPECT_EQ(localsOf(m.function("f")), (std::vector<std::string>{"y", "z"})); }},
        {"int x = forall (b : bool) b; typedef int U;", {"Quantifier must range over scalar type"},
         [](Model& m) {
             // The quantifier is built in spite of its message. The typedef after it tests that
             // the quantifier's scope was closed: had it stayed open, U would have landed there
             // and not among the globals.
             EXPECT_EQ(variable(m.global("x")).initialiser.getKind(), kind_t::FORALL);
             EXPECT_EQ(m.global("U").getType().getBase(), typedesc_t::TYPEDEF);
             EXPECT_TRUE(m.declaredGlobally("U"));
         }},
    });
}

TEST(SystemBuilderMessages, TemplatesLocationsAndEdges) {
    expectRows({
        {"process P() { state A; init A; } process P() { state B; init B; } system P;",
         {"Identifier defined multiple times"},
         [](Model& m) {
             // Both templates called P are kept, and the system line picks the later one. The
             // addresses are compared because the names could not tell the two apart.
             ASSERT_EQ(m.system.getTemplates().size(), 2u);
             ASSERT_EQ(m.system.getProcesses().size(), 1u);
             EXPECT_EQ(m.system.getProcesses().front().automaton, &m.system.getTemplates().back());
         }},
        {"process P() { state A, A; init A; }", {"Duplicate definition of A"},
         [](Model& m) { EXPECT_EQ(m.templateNamed("P").locations.size(), 2u); }},
        {"process P() { state A, B; commit A; urgent A; winning B; losing B; init A; }",
         {"States cannot be committed and urgent at the same time",
          "States cannot be winning and losing at the same time"},
         [](Model& m) {
             // The mark that comes first in the text wins. A was committed before it was called
             // urgent and stays committed; B was winning before it was called losing and stays
             // winning. The mark refused leaves no prefix behind.
             const auto& locations = m.templateNamed("P").locations;
             const typedesc_t a = locations.front().symbol.getType();
             const typedesc_t b = locations.back().symbol.getType();
             EXPECT_TRUE(a.hasPrefix(prefix_t::COMMITTED));
             EXPECT_FALSE(a.hasPrefix(prefix_t::URGENT));
             EXPECT_TRUE(b.hasPrefix(prefix_t::WINNING));
             EXPECT_FALSE(b.hasPrefix(prefix_t::LOSING));
         }},
        {"process P() { state A; commit A, A; init A; }", {},
         [](Model& m) {
             // Repeating the same mark is no conflict, so A stays committed and no message is
             // given.
             EXPECT_TRUE(m.templateNamed("P").locations.front().symbol.getType().hasPrefix(prefix_t::COMMITTED));
         }},
        {"int v; process P() { state A; commit v, Z; init A; }", {"Location expected", "Location expected"}},
        {"process P() { int v; state A; init v; }", {"Location expected"},
         [](Model& m) { EXPECT_TRUE(m.templateNamed("P").initial.empty()); }},
        {"process P() { state A; init A; trans A -> Z { }; }", {"No such location (destination)"},
         [](Model& m) { EXPECT_TRUE(m.templateNamed("P").edges.empty()); }},
        {"process P() { state A; init A; trans Z -> A { }; }", {"No such location (source)"},
         [](Model& m) { EXPECT_TRUE(m.templateNamed("P").edges.empty()); }},
        {"process P() { state A; init A; trans A -> A { select i : const int; }; }", {"Range expected"},
         [](Model& m) { EXPECT_EQ(m.templateNamed("P").edges.front().select.getSize(), 0u); }},
        {"process P() { state A; init A; trans A -> A { select b : bool; }; }", {"Scalar type expected"},
         [](Model& m) { EXPECT_EQ(m.templateNamed("P").edges.front().select.getSize(), 0u); }},
    });
}

// Lists what a process passes to its template, in the order of the parameters and not in that of
// the argument map. A parameter without an argument shows as a dash: T(1, 2) for parameters a, b
// and c gives "a=1", "b=2", "c=-". Surplus arguments cannot appear here, so the messages must
// report them.
std::vector<std::string> bindingsOf(const VORN::instantiation_t& process) {
    std::vector<std::string> bindings;
    const scope_t parameters = process.automaton->parameters;
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        const auto found = process.arguments.find(parameters.getSymbol(i));
        bindings.push_back(parameters.getSymbol(i).getName() + "=" +
                           (found == process.arguments.end() ? "-" : found->second.toString()));
    }
    return bindings;
}

TEST(SystemBuilderMessages, InstancesAndTheSystemLine) {
    expectRows({
        {"process T(int a, int b, int c) { state S; init S; } P1 = T(1, 2); P2 = T(1, 2, 3, 4); system P1, P2;",
         {"Too few arguments", "Too many arguments"},
         [](Model& m) {
             const auto& processes = m.system.getProcesses();
             ASSERT_EQ(processes.size(), 2u);
             // Arguments are matched from the left. With two of three given, c stays unbound; with
             // four, the last one is dropped and the other three keep their places.
             EXPECT_EQ(bindingsOf(processes.front()), (std::vector<std::string>{"a=1", "b=2", "c=-"}));
             EXPECT_EQ(bindingsOf(processes.back()), (std::vector<std::string>{"a=1", "b=2", "c=3"}));
             // The dropped fourth argument must also leave the expression stack, or a later
             // callback would take it for its own operand.
             EXPECT_TRUE(m.builder->getExpressions().empty());
         }},
        {"int v; P1 = v();", {"Not a template: v"}, [](Model& m) { EXPECT_FALSE(m.declaredGlobally("P1")); }},
        {"P1 = Q();", {"Unknown identifier"}, [](Model& m) { EXPECT_FALSE(m.declaredGlobally("P1")); }},
        {"process T(int a) { state S; init S; } system T;", {"Invalid use of parameterised template: T"},
         [](Model& m) { EXPECT_TRUE(m.system.getProcesses().empty()); }},
        {"system Z;", {"No such process: Z"}},
        {"process T(int[0,2] +i, int a) { state S; init S; } P = T(1); system P;", {},
         [](Model& m) { EXPECT_EQ(bindingsOf(m.system.getProcesses().front()), std::vector<std::string>{"a=1"}); }},
        {"process T() { state S; init S; } T1 = T(); T1 = T(); system T1;", {"Identifier defined multiple times"},
         [](Model& m) { EXPECT_EQ(m.system.getProcesses().size(), 1u); }},
    });
}

// Properties are another builder's business; a whole model ends in a
// `finish` that changes nothing.
TEST(SystemBuilderMessages, PropertiesAreNotSupported) {
    Model model;
    EXPECT_THROW(model.builder->property(kind_t::EF), VORN::NotSupportedException);
    EXPECT_NO_THROW(model.builder->finish());
}

}  // namespace
}  // namespace system_builder_test
