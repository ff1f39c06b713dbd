// Models that type-check but cannot be compiled: each fails with the
// exception and message the server answers as an error reply, and leaves
// nothing behind. After a failed compile the runtime tables are empty and
// the next model compiles as on a fresh start; after a failed expression the
// program holds the code it held before and the compiler goes on.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/ThrownBy.h"

using namespace model;
using namespace compiler;
using base::Bug;

namespace compiler_test {
namespace {

std::string thrownWithoutPosition(const std::function<void()>& action) { return thrownBy(action, false); }

bool tablesEmpty() {
    return ClockInfo::size() == 0 && ChannelInfo::size() == 0 && VariableInfo::integers().size() == 0 &&
           VariableInfo::metas().size() == 0;
}

// What a compiled model shows of its layout: slots, clocks and channels.
std::string layoutOf(const Compiler& compiler) {
    std::ostringstream out;
    compiler.variables()->print(out);
    for (int index = 0; index < ClockInfo::size(); ++index) out << "clock " << ClockInfo::at(index).name << '\n';
    for (int position = 0; position < ChannelInfo::size(); ++position)
        out << "channel " << ChannelInfo::at(position).id << ' ' << ChannelInfo::at(position).name << '\n';
    return out.str();
}

const std::string kWithChannels = kGlobals + "chan go, stop;";

// A process whose array size divides by its parameter, which is 0.
const std::string kDividingByItsParameter =
    "process P(const int d) { int arr[4 / d]; state A; init A; } Q = P(0); system Q;";

// A process whose layout fails (one slot for d, one for A), then a second
// template R, laid out after it: the slots and edges of R are counted before
// any process is laid out, but never added.
const std::string kDividingFirst = "process P(const int d) { int arr[4 / d]; state A; init A; } ";
const std::string kThenR = " Q = P(0); system Q, R;";

// The layout of the common declarations, compiled into tables that are
// expected to be empty already: nothing here clears them first.
std::string layoutAfterFailure() {
    VORN::TimedAutomataSystem model;
    const std::string text = kWithChannels + kOneProcess;
    if (!VORN::loadTextBuffer(text.c_str(), model, true)) return "does not load";
    base::Handle<Compiler> compiler(new Compiler(&model));
    compiler->compileGlobals();
    const std::string layout = layoutOf(*compiler);
    clearGlobalTables();
    return layout;
}

std::string freshLayout() {
    CompiledModel compiled(kWithChannels);
    compiled.layOut();
    return layoutOf(*compiled.compiler);
}

// A table of 1000 records of 1100 constants: 1.1 million values, more than
// the evaluation stack holds, from a short text.
std::string initialValuesBeyondTheStack() {
    std::string row = "typedef struct { int v[1100]; } Row; const Row R = {{0";
    for (int k = 1; k < 1100; ++k) row += ", 0";
    std::string table = "}}; const Row A[1000] = {R";
    for (int k = 1; k < 1000; ++k) table += ", R";
    return row + table + "};";
}

struct FailureRow {
    std::string name;
    std::string declarations;
    std::string processes;
    std::string thrown;
};

TEST(CompileFailure, ModelsThatCannotBeCompiledLeaveCleanTables) {
    const std::string expectedLayout = freshLayout();
    const std::string tooManySlots = "RuntimeError: Too many variable slots (more than 4194304)";
    const std::string tooManyEdges = "RuntimeError: Too many edges (more than 1048576)";
    const std::string tooManyLocations = "RuntimeError: Cannot handle systems with more than 65535 locations";
    const FailureRow rows[] = {
        // The type checker refuses what it can evaluate; a size over a
        // template parameter is known only here.
        {"an array size divides by zero", "", kDividingByItsParameter, "CannotEvaluateExpression: Division by zero"},
        {"too many clocks", "clock cl[300];", kOneProcess,
         "RuntimeError: Cannot handle systems with more than 254 clocks"},
        {"a template set of 70001 processes", "",
         "process P(const int[0,70000] +id) { state A; init A; } system P;", tooManyLocations},
        {"a template set counted beyond int", "",
         "process P(const int[0,2147483646] +id) { state A; init A; } system P;", tooManyLocations},
        {"an array of five million slots", "int big[5000000];", kOneProcess, tooManySlots},
        // Counted over all processes before any is laid out: sizes and
        // selects as each process's indices and arguments make them.
        {"a template set of 10000 processes of 1000 slots", "",
         "process P(const int[0,9999] +id) { int buf[1000]; state A; init A; } system P;", tooManySlots},
        {"a template set whose sizes grow with the index", "",
         "process P(const int[0,9999] +id) { int buf[id + 1]; state A; init A; } system P;", tooManySlots},
        {"two instances whose arguments size them", "",
         "process P(const int n) { int b[n]; state A; init A; } Q1 = P(3000000); Q2 = P(3000000); system Q1, Q2;",
         tooManySlots},
        {"a function's locals in each of a template set's processes", "",
         "process P(const int[0,9999] +id) { int f() { int big[1000]; return 0; } state A; init A; } system P;",
         tooManySlots},
        {"a template set whose selects multiply its edges", "",
         "process P(const int[0,1999] +id) { state A; init A; trans A -> A { select k : int[0,999]; }; } system P;",
         tooManyEdges},
        {"selects that grow with the index", "",
         "process P(const int[0,1999] +id) { state A; init A; trans A -> A { select k : int[0,id]; }; } system P;",
         tooManyEdges},
        // Exactly at a limit the early count lets the model through: here to
        // the layout of Q, which fails on its own fault before R's slots or
        // edges are added. One more is refused at once.
        {"exactly the slot limit", "", kDividingFirst + "process R() { int buf[4194300]; state A; init A; }" + kThenR,
         "CannotEvaluateExpression: Division by zero"},
        {"one slot beyond the limit", "", kDividingFirst + "process R() { int buf[4194301]; state A; init A; }" + kThenR,
         tooManySlots},
        {"exactly the edge limit", "",
         kDividingFirst + "process R() { state A; init A; trans A -> A { select k : int[0,1048575]; }; }" + kThenR,
         "CannotEvaluateExpression: Division by zero"},
        {"one edge beyond the limit", "",
         kDividingFirst + "process R() { state A; init A; trans A -> A { select k : int[0,1048576]; }; }" + kThenR,
         tooManyEdges},
        {"an array whose size overflows 32 bits", "int m2[65536][65536];", kOneProcess, tooManySlots},
        {"an initial value longer than the evaluation stack", initialValuesBeyondTheStack(), kOneProcess,
         "CannotEvaluateExpression: Evaluation stack overflow"},
        {"a quantifier of 100001 instances in an initialiser", "bool all = forall (i : int[0,100000]) i >= 0;",
         kOneProcess, "RuntimeError: Quantifier range too large (more than 65536 instances)"},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        {
            CompiledModel compiled(row.declarations, row.processes);
            EXPECT_EQ(thrownWithoutPosition([&] { compiled.compiler->compile(); }), row.thrown);
            EXPECT_TRUE(tablesEmpty());
            EXPECT_FALSE(compiled.compiler->system());
            if (row.thrown == tooManySlots || row.thrown == tooManyEdges) {
                // Refused before a slot of it was added or a value collected.
                EXPECT_EQ(compiled.compiler->variables()->size(), 1u);
                EXPECT_LE(compiled.compiler->initialValues().size(), 1u);
            }
        }
        EXPECT_EQ(layoutAfterFailure(), expectedLayout);
    }
}

TEST(CompileFailure, AFailingEvaluationCarriesThePositionOfItsExpression) {
    CompiledModel compiled("", kDividingByItsParameter);
    try {
        compiled.compiler->compile();
        FAIL() << "compiled";
    } catch (const CannotEvaluateExpression& failure) {
        EXPECT_STREQ(failure.what(), "Division by zero");
        EXPECT_EQ(failure.getExpression(), compiled.text.find("4 / d"));
    }
}

TEST(CompileFailure, TablesHeldByAnotherModelAreAnInternalFault) {
    CompiledModel compiled(kGlobals);
    ClockInfo::add("held");
    EXPECT_EQ(thrownBy([&] { compiled.compiler->compile(); }), "Bug: The runtime tables still hold a compiled model");
    // The other model's tables are left alone.
    EXPECT_EQ(ClockInfo::size(), 1);
}

TEST(CompileFailure, AFailedExpressionLeavesTheProgramAsItWas) {
    // A call is evaluated only by the compiler.
    CompiledModel compiled(kGlobals + "int zero() { return 0; }");
    compiled.layOut();
    Compiler& compiler = *compiled.compiler;
    compiler.makeExpression(compiled.parse("n + m > 1"));
    const int32_t codeBefore = compiler.program()->size();
    std::ostringstream listingBefore;
    compiler.program()->print(listingBefore);

    const std::string failures[][2] = {
        {"forall (i : int[0, 1 / zero()]) b", "CannotEvaluateExpression: Division by zero"},
        {"forall (i : int[0,299]) forall (j : int[0,299]) i + j >= 0",
         "RuntimeError: Quantifier range too large (more than 65536 instances)"},
    };
    for (const auto& [text, thrown] : failures) {
        SCOPED_TRACE(text);
        const VORN::expression_t expression = compiled.parse(text);
        EXPECT_EQ(thrownWithoutPosition([&] { compiler.makeExpression(expression); }), thrown);
        EXPECT_EQ(compiler.program()->size(), codeBefore);
        EXPECT_EQ(compiler.currentSymbol(), compiler.root());
        EXPECT_EQ(compiler.analyser().currentSymbol(), compiler.root());
    }
    std::ostringstream listingAfter;
    compiler.program()->print(listingAfter);
    EXPECT_EQ(listingAfter.str(), listingBefore.str());

    compiled.integer("n") = 4;
    compiled.integer("m") = 3;
    EXPECT_EQ(compiled.evaluate("n > m"), 1);
    // 255 times 255 instances stay within the limit.
    EXPECT_EQ(compiled.evaluate("forall (i : int[0,254]) forall (j : int[0,254]) i + j >= 0"), 1);
}

}  // namespace
}  // namespace compiler_test
