// User functions compiled with the globals and called from compiled
// expressions, run on states: parameters, locals, statements, returns, and
// which functions assign clocks.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "lang/Declarations.h"
#include "lang/Statement.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/CompiledSystem.h"
#include "tests/compiler/ThrownBy.h"

using namespace model;
using namespace compiler;
using base::Bug;

namespace compiler_test {
namespace {

// Globals first (n, k, ar[4], b, c, gr, x, y), then the functions the rows call.
const std::string kFunctions =
    "clock x, y; int n, k; int[0,20] r; int ar[4]; bool b, c;\n"
    "typedef struct { int a; int b; } R; R gr;\n"
    "int sub(int a, int b) { return a - b; }\n"
    "int add3(int a, int b, int c) { return a + b + c; }\n"
    "int rd(const int &v) { return v; }\n"
    "R mk(int v) { R t = {v, v + 1}; return t; }\n"
    "int sumr(R q) { return q.a + q.b; }\n"
    "void inc(int &p) { p++; }\n"
    "int incTwice() { inc(n); inc(n); return n; }\n"
    "int bump(R &q) { q.a = 9; return 1; }\n"
    "int firstAnd(R q, int z) { return q.a * 100 + z; }\n"
    "bool f() { return 5; }\n"
    "bool g(bool q) { return q; }\n"
    "bool h() { bool t = c ? true : n; return t; }\n"
    "int twoToFour() { int s = 0; for (i : int[2,4]) { s = s * 10 + i; } return s; }\n"
    "int loopThenAssign() { int s = 0; for (i : int[0,2]) s = s + i; s = s * 10; return s; }\n"
    "int callsLoop() { int before = 1; int got = loopThenAssign(); return got + before; }\n"
    "void nothing() { n = 3; }\n"
    "int once() { int t; t++; return t; }\n"
    "int lowest() { int[3,5] d; d++; return d; }\n"
    "bool fromFive() { bool t = 5; return t; }\n"
    "int fromList() { int t[3] = {1, 2, 3}; return t[0] * 100 + t[1] * 10 + t[2]; }\n"
    "int fromRecord() { R t = {4, 7}; return t.a * 10 + t.b; }\n"
    "int loops(int m) { int s = 0; int j = 0; while (j < m) { j++; s += j; }\n"
    "  do { s = s * 2 + 1; } while (s < 100); for (j = 0; j < 3; j++) if (j == 1) s += 1000; else s -= 1;\n"
    "  return s; }\n"
    "int narrow(int[0,3] v) { return v; }\n";

using Values = std::vector<std::pair<std::string, int32_t>>;

struct CallRow {
    std::string expression;
    Values before;        // integers set before the run
    std::string outcome;  // "value <v>" or "error <message>"
    Values after = {};    // integers expected afterwards
};

std::string outcomeOf(CompiledModel& compiled, const std::string& text) {
    const ExpressionHandle code = compiled.compiler->makeExpression(compiled.parse(text));
    try {
        return "value " + std::to_string(code->evaluate(compiled.state));
    } catch (const CannotEvaluateExpression& failure) {
        return std::string("error ") + failure.what();
    }
}

TEST(Functions, CallsGiveTheseValues) {
    const CallRow rows[] = {
        // Every argument is evaluated before any parameter is written: a
        // call in an argument of the same function keeps its own values.
        {"sub(10, sub(2, 1))", {}, "value 9"},
        {"sub(sub(10, sub(4, 1)), sub(3, 2))", {}, "value 6"},
        {"add3(1, add3(2, 3, 4), add3(5, 6, 7))", {}, "value 28"},
        {"r = sub(10, sub(2, 1))", {}, "value 9", {{"r", 9}}},
        // Constant references to values, record results and copies.
        {"rd(3) + rd(rd(4))", {}, "value 7"},
        {"rd(n) + rd(ar[1])", {{"n", 5}, {"ar[1]", 6}}, "value 11"},
        {"sumr(mk(sumr(mk(1))))", {}, "value 7"},
        {"mk(4).b", {}, "value 5"},
        {"sumr(mk(1)) + sumr(mk(10))", {}, "value 24"},
        {"inc(ar[k])", {{"k", 2}, {"ar[2]", 5}}, "value 0", {{"ar[2]", 6}, {"ar[1]", 0}}},
        {"incTwice()", {{"n", 1}}, "value 3", {{"n", 3}}},
        // A record passed by value is taken before a later argument
        // changes it.
        {"firstAnd(gr, bump(gr))", {{"gr.a", 2}}, "value 201", {{"gr.a", 9}}},
        {"firstAnd(gr, 5)", {{"gr.a", 2}}, "value 205"},
        // What a bool function returns, and what a bool parameter or local
        // holds, is 0 or 1.
        {"b = f()", {}, "value 1", {{"b", 1}}},
        {"f() == 1", {}, "value 1"},
        {"b = g(n)", {{"n", 5}}, "value 1", {{"b", 1}}},
        {"g(n) + g(k)", {{"n", -3}}, "value 1"},
        {"h() + 0", {{"n", 5}}, "value 1"},
        {"h() + 0", {{"n", 0}}, "value 0"},
        {"h() + 0", {{"n", 0}, {"c", 1}}, "value 1"},
        // Statements.
        {"twoToFour()", {}, "value 234"},
        {"callsLoop()", {}, "value 31"},
        {"nothing()", {}, "value 0", {{"n", 3}}},
        {"once() + once() * 10", {}, "value 11"},
        {"lowest()", {}, "value 4"},
        {"fromFive() + 0", {}, "value 1"},
        {"fromList()", {}, "value 123"},
        {"fromRecord()", {}, "value 47"},
        {"loops(3)", {}, "value 1109"},
        {"loops(0)", {}, "value 1125"},
        // A parameter's range is checked when the argument is stored.
        {"narrow(n)", {{"n", 3}}, "value 3"},
        {"narrow(n)", {{"n", 4}}, "error Assignment is out of range"},
    };
    CompiledModel compiled(kFunctions);
    compiled.layOut();
    for (const CallRow& row : rows) {
        std::string trace = row.expression;
        for (const auto& [name, value] : row.before) trace += ", " + name + " = " + std::to_string(value);
        SCOPED_TRACE(trace);
        compiled.reset();
        for (const auto& [name, value] : row.before) compiled.integer(name) = value;
        EXPECT_EQ(outcomeOf(compiled, row.expression), row.outcome);
        for (const auto& [name, value] : row.after) EXPECT_EQ(compiled.integer(name), value) << name;
    }
}

// A call run again and again gives the same value: locals start afresh on
// every entry, and what one call leaves in its static slots does not leak
// into the next.
TEST(Functions, RepeatedCallsStartAfresh) {
    CompiledModel compiled(kFunctions);
    compiled.layOut();
    for (const char* text : {"once()", "twoToFour()", "sumr(mk(sumr(mk(1))))", "callsLoop()", "h() + 0"}) {
        SCOPED_TRACE(text);
        const ExpressionHandle code = compiled.compiler->makeProgramExpression(compiled.parse(text));
        const int32_t first = code->evaluate(compiled.state);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(code->evaluate(compiled.state), first);
    }
}

// Parameters and locals are static slots after the function's entry slot,
// named after the function; the entry slot holds where its code starts.
TEST(Functions, ParametersAndLocalsAreStaticSlotsNamedAfterTheFunction) {
    CompiledModel compiled("int[0,9] n; typedef struct { int a; bool f; } R;\n"
                           "int F(int[2,5] a, const int w, int &p, bool q, R s) { int t[2]; R u; return a; }\n"
                           "int G(int a) { for (i : int[0,1]) { a++; } return a; }\n");
    compiled.layOut();
    const int32_t entry = compiled.address("F");
    const VariableTable& table = *compiled.compiler->variables();
    EXPECT_TRUE(table.get(entry)->isConstant());
    struct Slot {
        const char* name;
        int32_t lower;
        int32_t upper;
    };
    // An int declared without range holds [-32767, 32767]; a constant
    // parameter whatever its argument gives.
    const Slot slots[] = {
        {"F.a", 2, 5},          {"F.w", INT32_MIN, INT32_MAX}, {"F.p", 0, INT32_MAX},
        {"F.q", 0, 1},          {"F.s.a", -32767, 32767},      {"F.s.f", 0, 1},
        {"F.t[0]", -32767, 32767}, {"F.t[1]", -32767, 32767},  {"F.u.a", -32767, 32767},
        {"F.u.f", 0, 1},
    };
    for (size_t k = 0; k < std::size(slots); ++k) {
        SCOPED_TRACE(slots[k].name);
        const auto* slot = dynamic_cast<const StaticVariable*>(table.get(entry + 1 + static_cast<int32_t>(k)));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->getName(), slots[k].name);
        EXPECT_EQ(slot->lower(), slots[k].lower);
        EXPECT_EQ(slot->upper(), slots[k].upper);
    }
    // G follows F's slots and the constants of F's default initialisers.
    const int32_t g = compiled.address("G");
    const auto* a = dynamic_cast<const StaticVariable*>(table.get(g + 1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getName(), "G.a");
    // The iteration variable keeps its own name and its range.
    bool iterator = false;
    for (int32_t address = g + 2; address < static_cast<int32_t>(table.size()); ++address) {
        const auto* slot = dynamic_cast<const StaticVariable*>(table.get(address));
        if (slot != nullptr && slot->getName() == "i") iterator = slot->lower() == 0 && slot->upper() == 1;
    }
    EXPECT_TRUE(iterator);
    EXPECT_EQ(compiled.evaluate("G(5)"), 7);
}

// A template's function is compiled once per process, with the process's
// own slots, entry and code, under the process's names, so that each sees
// its own process's N: a ranged iteration whose range is empty there runs
// nothing.
TEST(Functions, ATemplatesFunctionIsCompiledOncePerProcess) {
    CompiledSystem compiled("int g;\n"
                            "process P(const int N) { int k;\n"
                            "  int f(int a) { int s = a; for (i : int[0, N - 1]) { s += 10; } return s; }\n"
                            "  state A; init A; trans A -> A { assign k = f(1); }; }\n"
                            "P0 = P(0); P2 = P(2); system P0, P2;");
    const VariableTable& table = *compiled.compiler->variables();
    std::vector<int32_t> results;
    std::vector<int32_t> entries;
    for (const char* process : {"P0", "P2"}) {
        SCOPED_TRACE(process);
        compiled.edge(process, 0).applyUpdate(compiled.state);
        results.push_back(compiled.integer(std::string(process) + ".k"));
        for (int32_t address = 1; address < static_cast<int32_t>(table.size()); ++address) {
            const auto* parameter = dynamic_cast<const StaticVariable*>(table.get(address));
            // The entry slot comes right before the parameter's.
            if (parameter != nullptr && parameter->getName() == std::string(process) + ".f.a")
                entries.push_back(table.get(address - 1)->evaluate(nullptr));
        }
    }
    // With N = 0 the iteration runs nothing; with N = 2 twice.
    EXPECT_EQ(results, (std::vector<int32_t>{1, 21}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0], entries[1]);
}

// A run that fails inside a function points at the function's text; one
// that fails while storing an argument points at the call.
TEST(Functions, FailuresPointAtTheTextThatFailed) {
    CompiledModel compiled("const int N = 2; typedef struct { int a[N]; } RA; int n;\n"
                           "int divide(int d) { return 10 / d; }\n"
                           "RA fill(int[0,3] v) { RA t = {{v, v}}; return t; }\n");
    compiled.layOut();
    VORN::symbolref_t symbol;
    ASSERT_TRUE(compiled.model.getGlobals().frame.resolve("divide", symbol));
    const auto* divide = static_cast<const VORN::funcdecl_t*>(symbol.getData());
    const auto* returned = dynamic_cast<const VORN::ReturnStatement*>(divide->body->back());
    ASSERT_NE(returned, nullptr);
    const VORN::expression_t quotient = compiled.parse("n + divide(n)");
    const VORN::expression_t call = compiled.parse("fill(n).a[1]");
    compiled.integer("n") = 0;
    EXPECT_EQ(thrownBy([&] { compiled.compiler->makeExpression(quotient)->evaluate(compiled.state); }),
              "CannotEvaluateExpression: Division by zero at " + std::to_string(returned->value.getPosition().start));
    compiled.integer("n") = 4;
    EXPECT_EQ(thrownBy([&] { compiled.compiler->makeExpression(call)->evaluate(compiled.state); }),
              "CannotEvaluateExpression: Assignment is out of range at " + std::to_string(call.getPosition().start));
    compiled.integer("n") = 3;
    EXPECT_EQ(compiled.compiler->makeExpression(call)->evaluate(compiled.state), 3);
}

// Constants, sizes and ranges may call functions: they run at compile time,
// without a state, loops and locals included.
TEST(Functions, CompileTimeEvaluationRunsCalls) {
    CompiledModel compiled("int three() { int s = 0; for (i : int[1,3]) { s++; } return s; }\n"
                           "int twice(int v) { int t = v; while (t < 2 * v) t++; return t; }\n"
                           "const int K = three(); int a[K]; int[0, twice(K)] m = twice(K) - 1;");
    compiled.layOut();
    const VariableInfo& integers = VariableInfo::integers();
    ASSERT_EQ(integers.size(), 4);
    EXPECT_EQ(integers.at(2).name, "a[2]");
    EXPECT_EQ(integers.at(3).name, "m");
    EXPECT_EQ(integers.at(3).upper, 6);
    EXPECT_EQ(integers.at(3).initial, 5);
}

// Which functions assign a clock anything but 0, themselves or through the
// functions they call; calls to them are found in any expression.
TEST(Functions, FunctionsThatAssignClocksAreKnown) {
    CompiledModel compiled(
        "clock x, y; int n;\n"
        "void setc(clock &c) { c = 1; }\n"
        "void zero(clock &c) { c = 0; }\n"
        "void viaSetc(clock &c) { setc(c); }\n"
        "void viaZero() { zero(x); zero(y); }\n"
        "void fromInt(clock &c, int v) { c = v; }\n"
        "void onlyInts() { n = 1; }\n"
        "int plain(int v) { return v; }\n"
        "int inLoop() { for (i : int[0,1]) { if (n > i) setc(y); } return 0; }\n");
    compiled.layOut();
    const std::pair<const char*, bool> functions[] = {
        {"setc", true},  {"zero", false},     {"viaSetc", true}, {"viaZero", false},
        {"fromInt", true}, {"onlyInts", false}, {"inLoop", true},
    };
    for (const auto& [name, assigns] : functions) {
        SCOPED_TRACE(name);
        VORN::symbolref_t symbol;
        ASSERT_TRUE(compiled.model.getGlobals().frame.resolve(name, symbol));
        EXPECT_EQ(compiled.compiler->assignsClock(*compiled.compiler->root()->find(symbol)), assigns);
    }
    const std::pair<const char*, bool> calls[] = {
        {"setc(x)", true},       {"zero(x)", false},         {"viaSetc(y)", true},
        {"viaZero()", false},    {"x = 1", false},           {"n = plain(2)", false},
        {"n = plain(inLoop())", true}, {"n > 0 ? inLoop() : 0", true},
    };
    for (const auto& [text, calls] : calls) {
        SCOPED_TRACE(text);
        EXPECT_EQ(compiled.compiler->callsClockAssigningFunction(compiled.parse(text)), calls);
    }
}

// Locals count against the slot limit like any variable, and a model
// refused for them leaves the runtime tables empty.
TEST(Functions, LocalsBeyondTheSlotLimitAreRefused) {
    CompiledModel compiled("int n; clock x; int f() { int t[5000000]; return t[0]; }");
    EXPECT_EQ(thrownBy([&] { compiled.compiler->compileGlobals(); }),
              "RuntimeError: Too many variable slots (more than 4194304)");
    EXPECT_EQ(VariableInfo::integers().size(), 0);
    EXPECT_EQ(ClockInfo::size(), 0);
}

// Statements the language never produces, and locals of kinds without
// slots, are internal faults.
TEST(Functions, LayoutOfKindsWithoutSlotsIsAnInternalFault) {
    CompiledModel compiled("clock x; int n;");
    compiled.layOut();
    Symbol& root = *compiled.compiler->root();
    Symbol* clock = root.addChild("c", VORN::typedesc_t::CLOCK);
    EXPECT_EQ(thrownBy([&] { compiled.compiler->layoutParameters("F.", *clock); }), "Bug: Cannot add variable");
    VORN::BreakStatement stop;
    EXPECT_EQ(thrownBy([&] { stop.accept(*compiled.compiler); }), "Bug: Not implemented");
}

}  // namespace
}  // namespace compiler_test
