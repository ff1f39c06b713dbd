// Processes, their members and locations, as the compiler builds them from
// the system line: one runtime process per index combination of a template
// set, in order, each with its own slots, locations and edges, parameter
// pairs for the client, and names that are never cut.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/Variable.h"
#include "compiler/VariableTable.h"
#include "model/ClockExpr.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "model/TCTLExpressionAdaptor.h"
#include "tests/compiler/CompiledSystem.h"
#include "tests/compiler/SenderReceiver.h"
#include "tests/compiler/ThrownBy.h"
#include "zones/Dbm.h"

using namespace model;
using namespace compiler;
using base::Bug;

namespace compiler_test {
namespace {

// Processes as the client sees them, one line each: name, template,
// parameter pairs, locations (their global index; "!" urgent, "*"
// committed) and edges (number: source -> target), then the integer
// table with ranges and initial values.
std::string describe(const System& system) {
    std::ostringstream out;
    for (const base::Handle<Process>& process : system.processes()) {
        out << process->name() << " (" << process->templateName() << ")";
        for (const auto& [parameter, value] : process->parameters()) out << ' ' << parameter << '=' << value;
        out << " |";
        for (int local = 0; local < process->locationCount(); ++local) {
            const ControlState* location = process->location(local);
            out << ' ' << location->name() << '@' << location->index() << (location->isUrgent() ? "!" : "")
                << (location->isCommitted() ? "*" : "");
        }
        out << " |";
        for (const base::Handle<Edge>& edge : process->getEdges())
            out << ' ' << edge->number() << ':' << edge->source()->index() << "->" << edge->target()->index();
        out << " | initial " << process->initial()->name() << '\n';
    }
    out << "reserved " << system.locations().capacity() << '\n';
    for (int index = 0; index < VariableInfo::integers().size(); ++index) {
        const VariableRecord& record = VariableInfo::integers().at(index);
        out << record.name << '[' << record.lower << ',' << record.upper << "]=" << record.initial << '\n';
    }
    return out.str();
}

std::string listing(const Compiler& compiler) {
    std::ostringstream out;
    compiler.variables()->print(out);
    return out.str();
}

TEST(Processes, TheSenderAndReceiverModel) {
    CompiledSystem compiled(kSenderReceiver);
    EXPECT_EQ(describe(*compiled.system),
              "S (Sender) limit=2 | Idle@0 Sent@1 | 0:0->1 1:1->0 | initial Idle\n"
              "Receiver (Receiver) | Wait@2 Got@3! | 0:2->3 1:3->2 1:3->2 | initial Wait\n"
              "reserved 4\n"
              "n[0,5]=0\n"
              "Receiver.got[0,10]=0\n");
    ASSERT_EQ(ClockInfo::size(), 2);
    EXPECT_EQ(ClockInfo::at(0).name, "t(0)");
    EXPECT_EQ(ClockInfo::at(1).name, "x");
    ASSERT_EQ(ChannelInfo::size(), 1);
    EXPECT_EQ(ChannelInfo::at(0).id, 1);
    EXPECT_EQ(ChannelInfo::at(0).name, "go");

    // Invariants: x - t(0) <= 3, and the always-true formula for none.
    const Process& sender = compiled.process("S");
    const auto* invariant = dynamic_cast<const ClockExpr*>(sender.location(0)->invariant().get());
    ASSERT_NE(invariant, nullptr);
    ASSERT_EQ(invariant->constraints().size(), 1u);
    const ClockConstraint& bound = invariant->constraints()[0];
    EXPECT_EQ(bound.i->evaluate(compiled.state), 1);
    EXPECT_EQ(bound.j->evaluate(compiled.state), 0);
    EXPECT_EQ(bound.bound->evaluate(compiled.state), 3);
    EXPECT_FALSE(bound.strict);
    EXPECT_EQ(sender.location(0)->invariantText(), "x <= 3");
    const auto* none = dynamic_cast<const TCTLExpressionAdaptor*>(sender.location(1)->invariant().get());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->expression().get(), Compiler::getConstant(1).get());
    EXPECT_EQ(sender.location(1)->invariantText(), "");

    // The sender's first edge: t(0) - x <= -1 with a run-time negated
    // bound, a send on go with the shared constant, n written.
    const Edge& send = compiled.edge("S", 0);
    const auto* guard = dynamic_cast<const ClockExpr*>(send.clockGuard().get());
    ASSERT_NE(guard, nullptr);
    ASSERT_EQ(guard->constraints().size(), 1u);
    const ClockConstraint& lower = guard->constraints()[0];
    EXPECT_EQ(lower.i->evaluate(compiled.state), 0);
    EXPECT_EQ(lower.j->evaluate(compiled.state), 1);
    EXPECT_NE(dynamic_cast<const Product*>(lower.bound.get()), nullptr);
    EXPECT_EQ(lower.bound->evaluate(compiled.state), -1);
    EXPECT_FALSE(lower.strict);
    EXPECT_EQ(send.guardText(), "x >= 1 && n < limit");
    EXPECT_EQ(send.sync().get(), Compiler::getConstant(1).get());
    EXPECT_EQ(send.channels(), (std::set<int>{1}));
    EXPECT_EQ(send.syncText(), "go!");
    EXPECT_EQ(send.updateText(), "n := n + 1");
    EXPECT_TRUE(send.resetClocks().empty());
    EXPECT_EQ(send.writtenVariables(), (std::set<int>{0}));

    const Edge& back = compiled.edge("S", 1);
    EXPECT_EQ(back.updateText(), "x := 0");
    EXPECT_EQ(back.resetClocks(), (std::set<int>{1}));
    EXPECT_EQ(back.syncText(), "tau");

    const Edge& receive = compiled.edge("Receiver", 0);
    EXPECT_EQ(receive.sync().get(), Compiler::getConstant(-1).get());
    EXPECT_EQ(receive.channels(), (std::set<int>{-1}));
    EXPECT_EQ(receive.syncText(), "go?");
    EXPECT_EQ(receive.updateText(), "got++");
    EXPECT_EQ(compiled.edge("Receiver", 1).updateText(), "got := got + 0");
    EXPECT_EQ(compiled.edge("Receiver", 2).updateText(), "got := got + 1");

    // Taking the send with x in [1, 3].
    GlobalState& state = *compiled.state;
    state.delay();
    const zones::constraint_t window[] = {{1, 0, zones::nonStrictBound(3)}, {0, 1, zones::nonStrictBound(-1)}};
    ASSERT_TRUE(state.constrain(window, 2));
    EXPECT_TRUE(send.evaluateGuard(&state));
    EXPECT_TRUE(send.applyClockGuard(&state));
    send.applyUpdate(&state);
    EXPECT_EQ(compiled.integer("n"), 1);
}

TEST(Processes, TemplateSetsParametersAndMembers) {
    const std::string longName(300, 'L');
    const struct {
        std::string name;
        std::string model;
        std::string expected;
    } rows[] = {
        {"a template set", "process P(const int[0,2] +id) { int k; state A, B; init A; trans A -> B { }; } system P;",
         "P[0] (P) id=0 | A@0 B@1 | 0:0->1 | initial A\n"
         "P[1] (P) id=1 | A@2 B@3 | 0:2->3 | initial A\n"
         "P[2] (P) id=2 | A@4 B@5 | 0:4->5 | initial A\n"
         "reserved 6\n"
         "P[0].k[-32767,32767]=0\nP[1].k[-32767,32767]=0\nP[2].k[-32767,32767]=0\n"},
        {"a negative index", "process P(const int[-1,0] +id) { state A; init A; } system P;",
         "P[-1] (P) id=-1 | A@0 | | initial A\n"
         "P[0] (P) id=0 | A@1 | | initial A\n"
         "reserved 2\n"},
        {"two template-set symbols, the first outermost",
         "process Q(const int[0,1] +i, const int[0,2] +j) { state A; init A; } system Q;",
         "Q[0][0] (Q) i=0 j=0 | A@0 | | initial A\n"
         "Q[0][1] (Q) i=0 j=1 | A@1 | | initial A\n"
         "Q[0][2] (Q) i=0 j=2 | A@2 | | initial A\n"
         "Q[1][0] (Q) i=1 j=0 | A@3 | | initial A\n"
         "Q[1][1] (Q) i=1 j=1 | A@4 | | initial A\n"
         "Q[1][2] (Q) i=1 j=2 | A@5 | | initial A\n"
         "reserved 6\n"},
        {"a template-set symbol that is not constant is a state variable",
         "process P(int[0,1] +id) { state A; init A; trans A -> A { guard id == 1; }; } system P;",
         "P[0] (P) id=0 | A@0 | 0:0->0 | initial A\n"
         "P[1] (P) id=1 | A@1 | 0:1->1 | initial A\n"
         "reserved 2\n"
         "P[0].id[0,1]=0\nP[1].id[0,1]=1\n"},
        {"names of 300 letters stay whole",
         "process " + longName + "(const int[0,1] +id) { int[0,1] k; state A; init A; } system " + longName + ";",
         longName + "[0] (" + longName + ") id=0 | A@0 | | initial A\n" + longName + "[1] (" + longName +
             ") id=1 | A@1 | | initial A\n" + "reserved 2\n" + longName + "[0].k[0,1]=0\n" + longName +
             "[1].k[0,1]=0\n"},
        {"processes in the order of the system line",
         "process P() { state A; init A; } process R(int v) { state B, C; init C; } R1 = R(1); R2 = R(2);"
         " system R2, P, R1;",
         "R2 (R) v=2 | B@0 C@1 | | initial C\n"
         "P (P) | A@2 | | initial A\n"
         "R1 (R) v=1 | B@3 C@4 | | initial C\n"
         "reserved 5\n"
         "R2.v[-32767,32767]=2\nR1.v[-32767,32767]=1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CompiledSystem compiled(row.model);
        EXPECT_EQ(describe(*compiled.system), row.expected);
    }
}

TEST(Processes, ParametersTakeTheirArguments) {
    CompiledSystem compiled(
        "process R(int[0,10] v, const int w, int &r, const int &cr) { int[0, w] lim = 9; int[3, w] odd;"
        " state A; init A; } int g; R1 = R(3, 1, g, 7); system R1;");
    EXPECT_EQ(describe(*compiled.system),
              "R1 (R) v=3 w=1 r=g cr=7 | A@0 | | initial A\n"
              "reserved 1\n"
              "g[-32767,32767]=0\n"
              "R1.v[0,10]=3\n"
              "R1.lim[0,1]=1\n"
              "R1.odd[3,3]=3\n");
    // r holds g's address; cr the address of a constant holding 7.
    EXPECT_EQ(listing(*compiled.compiler),
              "0: t(0)\n1: g\n2: R1.v\n3: const  = 1\n4: const  = 1\n5: const  = 7\n6: const  = 5\n"
              "7: R1.lim\n8: R1.odd\n9: A\n");
}

// A template's function is compiled once per process, with its own entry
// and slots under the process's name: one process's update touches only
// its own members.
TEST(Processes, EachProcessRunsItsOwnCopyOfItsTemplatesFunctions) {
    CompiledSystem compiled("process P(const int[0,2] +id) { int k; int twice(int a) { return 2 * a; }"
                            " state A, B; init A; trans A -> B { assign k = twice(4); }; } system P;");
    const VariableTable& table = *compiled.compiler->variables();
    std::set<int32_t> entries;
    for (int32_t address = 0; address < static_cast<int32_t>(table.size()); ++address) {
        const auto* parameter = dynamic_cast<const StaticVariable*>(table.get(address));
        // The entry slot comes right before the parameter's.
        if (parameter != nullptr && parameter->getName().ends_with(".twice.a"))
            entries.insert(table.get(address - 1)->evaluate(nullptr));
    }
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_NE(listing(*compiled.compiler).find("P[1].twice.a"), std::string::npos);
    compiled.edge("P[1]", 0).applyUpdate(compiled.state);
    EXPECT_EQ(compiled.integer("P[0].k"), 0);
    EXPECT_EQ(compiled.integer("P[1].k"), 8);
    EXPECT_EQ(compiled.integer("P[2].k"), 0);
}

// From outside (a property) an element of a process array is found by index
// arithmetic when its processes laid out alike, and through its own layout
// when they did not; then the index must be constant, a quantified one
// included, since no code can find the element of a variable index.
TEST(Processes, ArraysWhoseProcessesLayOutDifferentlyAreIndexedByConstants) {
    const std::string differs = "RuntimeError: Elements of process array P differ in layout";
    const struct {
        std::string members;
        std::string element;  // a member element of P[1] that P[0] may not have
        bool alike;
    } rows[] = {
        {"int buf[id + 1]; int[0, id + 5] z;", "buf[1]", false},
        // Same size, another shape: a[1][0] lies elsewhere in each.
        {"int a[id + 1][2 - id]; int[0, id + 5] z;", "a[1][0]", false},
        {"int buf[2]; int[0, id + 5] z;", "buf[1]", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.members);
        CompiledSystem compiled("int[0,1] k; process P(const int[0,1] +id) { " + row.members +
                                " state A, B; init A; } system P;");
        Compiler& compiler = *compiled.compiler;
        auto holds = [&](const std::string& text) {
            return compiler.compileTCTLExpression(compiled.parse(text))->evaluate(compiled.state) != 0;
        };
        compiled.integer("P[0].z") = 3;
        compiled.integer("P[1].z") = 4;
        compiled.integer("P[1]." + row.element) = 7;
        EXPECT_TRUE(holds("P[0].z == 3 && P[1].z == 4"));
        EXPECT_TRUE(holds("P[1]." + row.element + " == 7"));
        EXPECT_TRUE(holds("P[1].A && !P[0].B"));
        EXPECT_TRUE(holds("forall (i : int[0,1]) P[i].z == 3 + i"));
        // The slots the analyser finds for a member are the member's own.
        const PossibleIndex z = compiler.analyser().uniquePossibleIndex(compiled.parse("P[1].z"));
        ASSERT_NE(z.node, nullptr);
        EXPECT_EQ(compiler.variables()->get(static_cast<int32_t>(z.address))->evaluate(compiled.state), 4);
        EXPECT_EQ(compiler.analyser().getRange(compiled.parse("P[1].z")), VORN::intrange_t(0, 6));
        EXPECT_EQ(compiler.analyser().getRange(compiled.parse("P[0].z")), VORN::intrange_t(0, 5));
        const std::string variableIndex = thrownBy([&] { compiler.compileTCTLExpression(compiled.parse("P[k].z == 3")); });
        EXPECT_EQ(variableIndex, row.alike ? "nothing" : differs);
    }
}

// A property names members from outside their process. Their types may
// name the process's parameters, and the processes of an array share one
// scope node holding the last process's values: each process's range is the
// one it was laid out with. A bound whose range missed values would make
// the extrapolation constants too small.
TEST(Processes, MembersNamedFromOutsideHaveTheRangesTheirProcessesGaveThem) {
    CompiledSystem compiled(
        "clock x; int[0,1] k;\n"
        "process P(const int[0,1] +id) { int[0, 1 - id] z; const int L = 5 - id; bool f; int[id, 3] s[2];"
        " state A; init A; }\n"
        "process R(const int w) { int[0, w] lim; state A; init A; } R1 = R(3); system P, R1;");
    const struct {
        std::string expression;
        int32_t lower;
        int32_t upper;
    } rows[] = {
        {"P[0].z", 0, 1},     {"P[1].z", 0, 0}, {"P[k].z", 0, 1},     {"P[0].L", 5, 5},    {"P[k].L", 4, 5},
        {"P[1].id", 1, 1},    {"P[0].f", 0, 1}, {"P[1].s[k]", 1, 3},  {"P[k].s[1]", 0, 3}, {"R1.lim", 0, 3},
        {"R1.w", 3, 3},       {"P[0].z + R1.lim", 0, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expression);
        const VORN::intrange_t range = compiled.analyser().getRange(compiled.parse(row.expression));
        EXPECT_EQ(range.lower, row.lower);
        EXPECT_EQ(range.upper, row.upper);
        // As the bound of a clock constraint of a property.
        const TCTLExpressionHandle formula =
            compiled.compiler->compileTCTLExpression(compiled.parse("x < 0 + (" + row.expression + ")"));
        const auto* constraint = dynamic_cast<const ClockExpr*>(formula.get());
        ASSERT_NE(constraint, nullptr);
        EXPECT_EQ(constraint->constraints()[0].lower, row.lower);
        EXPECT_EQ(constraint->constraints()[0].upper, row.upper);
    }
}

TEST(Processes, AFullLocationTableIsAnInternalFault) {
    // Compiling fills the reservation exactly; one location more finds the
    // table full.
    CompiledSystem compiled("process P() { state A, B; init A; } system P;");
    ASSERT_EQ(compiled.system->locations().size(), compiled.system->locations().capacity());
    Symbol* process = compiled.compiler->root()->find(compiled.model.getProcesses().front().symbol);
    ASSERT_NE(process, nullptr);
    Symbol& location = *process->children().back();
    ASSERT_EQ(location.name, "B");
    EXPECT_EQ(thrownBy([&] { compiled.compiler->compileLocation(location); }), "Bug: Location table full");
    EXPECT_EQ(compiled.system->locations().size(), 2);
}

}  // namespace
}  // namespace compiler_test
