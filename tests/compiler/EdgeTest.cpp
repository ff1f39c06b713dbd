// Edges as the compiler builds them: one runtime edge per combination of
// select values, with the guard split into its clock part and a discrete
// test, the update as byte code, the synchronisation value and every
// channel code it can take, and the clocks and variables the edge touches.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "model/ClockExpr.h"
#include "model/TCTLExpressionAdaptor.h"
#include "model/GlobalTables.h"
#include "tests/compiler/CompiledSystem.h"
#include "tests/compiler/ThrownBy.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// Addresses of the integers: k 0, v 1, a[0] 2, a[1] 3; clocks x 1, y 2;
// channel ids c[0] 1, c[1] 2, d 3.
std::string modelWithEdge(const std::string& labels, const std::string& invariant = "") {
    return "clock x, y; chan c[2]; chan d; int[0,1] k; int[0,30] v; int a[2];\n"
           "void restart(clock &t) { t = 0; }\n"
           "process P(chan &ch) { state A" +
           (invariant.empty() ? std::string() : " { " + invariant + " }") + ", B; init A; trans A -> B { " + labels +
           " }; } P1 = P(c[1]); system P1;";
}

std::string setText(const std::set<int>& values) {
    std::string text = "{";
    for (int value : values) {
        if (text.size() > 1) text += ' ';
        text += std::to_string(value);
    }
    return text + "}";
}

// What an edge carries apart from its code, on one line.
std::string describe(const Edge& edge) {
    std::ostringstream out;
    out << "#" << edge.number() << " guard '" << edge.guardText() << "' sync '" << edge.syncText() << "' codes "
        << setText(edge.channels()) << " update '" << edge.updateText() << "' resets " << setText(edge.resetClocks())
        << " reads " << setText(edge.readVariables()) << " writes " << setText(edge.writtenVariables());
    return out.str();
}

TEST(Edges, WhatEachEdgeCarries) {
    const struct {
        std::string labels;
        std::string expected;
    } rows[] = {
        {"", "#0 guard '1' sync 'tau' codes {} update '1' resets {} reads {} writes {}"},
        {"sync c[k]?;", "#0 guard '1' sync 'c[k]?' codes {-2 -1} update '1' resets {} reads {0} writes {}"},
        {"sync d!;", "#0 guard '1' sync 'd!' codes {3} update '1' resets {} reads {} writes {}"},
        {"sync c[1]!;", "#0 guard '1' sync 'c[1]!' codes {2} update '1' resets {} reads {} writes {}"},
        {"sync ch!;", "#0 guard '1' sync 'ch!' codes {2} update '1' resets {} reads {} writes {}"},
        {"assign x = 0, v = v + 1;",
         "#0 guard '1' sync 'tau' codes {} update 'x := 0, v := v + 1' resets {1} reads {1} writes {1}"},
        {"assign a[k] = 1;", "#0 guard '1' sync 'tau' codes {} update 'a[k] := 1' resets {} reads {0} writes {}"},
        {"assign a[1] = 1;", "#0 guard '1' sync 'tau' codes {} update 'a[1] := 1' resets {} reads {} writes {3}"},
        {"assign k ? (v = 1) : (v = 2);",
         "#0 guard '1' sync 'tau' codes {} update 'k ? (v := 1) : (v := 2)' resets {} reads {0} writes {1}"},
        {"guard v > k;", "#0 guard 'v > k' sync 'tau' codes {} update '1' resets {} reads {0 1} writes {}"},
        // A clock reset inside a called function is not known to be reset.
        {"assign restart(x), v = 2;",
         "#0 guard '1' sync 'tau' codes {} update 'restart(x), v := 2' resets {} reads {} writes {1}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.labels);
        CompiledSystem compiled(modelWithEdge(row.labels));
        ASSERT_EQ(compiled.process("P1").getEdges().size(), 1u);
        EXPECT_EQ(describe(compiled.edge("P1", 0)), row.expected);
    }
}

TEST(Edges, AnEdgeWithoutLabelsIsAlwaysEnabledAndSynchronisesOnNothing) {
    CompiledSystem compiled(modelWithEdge(""));
    const Edge& edge = compiled.edge("P1", 0);
    EXPECT_EQ(edge.guard().get(), Compiler::getConstant(1).get());
    const auto* clockGuard = dynamic_cast<const TCTLExpressionAdaptor*>(edge.clockGuard().get());
    ASSERT_NE(clockGuard, nullptr);
    EXPECT_EQ(clockGuard->expression().get(), Compiler::getConstant(1).get());
    ASSERT_NE(dynamic_cast<const ProgramExpression*>(edge.update().get()), nullptr);
    EXPECT_EQ(edge.update()->evaluate(compiled.state), 1);
    EXPECT_EQ(edge.sync().get(), Compiler::getConstant(0).get());
}

TEST(Edges, SynchronisationValues) {
    {
        CompiledSystem compiled(modelWithEdge("sync c[k]?;"));
        compiled.integer("k") = 1;
        EXPECT_EQ(compiled.edge("P1", 0).evaluateSync(compiled.state), -2);
        compiled.integer("k") = 0;
        EXPECT_EQ(compiled.edge("P1", 0).evaluateSync(compiled.state), -1);
    }
    // A named channel, directly or through a reference, is the shared
    // constant of its code.
    for (const auto& [labels, code] : {std::pair<std::string, int>{"sync d!;", 3}, {"sync ch!;", 2}}) {
        SCOPED_TRACE(labels);
        CompiledSystem compiled(modelWithEdge(labels));
        EXPECT_EQ(compiled.edge("P1", 0).sync().get(), Compiler::getConstant(code).get());
    }
}

TEST(Edges, SelectsGiveOneEdgePerCombinationFirstSelectFastest) {
    CompiledSystem compiled(modelWithEdge("select i : int[0,1], j : int[0,2]; assign v = 10 * j + i;"));
    const auto& edges = compiled.process("P1").getEdges();
    ASSERT_EQ(edges.size(), 6u);
    std::vector<int32_t> stored;
    for (const base::Handle<Edge>& edge : edges) {
        EXPECT_EQ(edge->number(), 0);
        compiled.reset();
        edge->applyUpdate(compiled.state);
        stored.push_back(compiled.integer("v"));
    }
    EXPECT_EQ(stored, (std::vector<int32_t>{0, 1, 10, 11, 20, 21}));
}

TEST(Edges, ASelectWithoutValuesGivesNoEdge) {
    CompiledSystem compiled(
        "process Q(const int N) { bool f; state A; init A; trans A -> A { select i : int[0, N-1]; assign f = true; }, "
        "A -> A { }; } Q1 = Q(0); Q2 = Q(2); system Q1, Q2;");
    // The record after the empty select keeps its number.
    ASSERT_EQ(compiled.process("Q1").getEdges().size(), 1u);
    EXPECT_EQ(compiled.edge("Q1", 0).number(), 1);
    EXPECT_EQ(compiled.process("Q2").getEdges().size(), 3u);
}

TEST(Edges, AConjunctionOfClockBoundsIsOneInvariant) {
    CompiledSystem compiled(modelWithEdge("", "x <= 3 && y < 2"));
    const ControlState& location = *compiled.process("P1").location(0);
    const auto* invariant = dynamic_cast<const ClockExpr*>(location.invariant().get());
    ASSERT_NE(invariant, nullptr);
    EXPECT_EQ(invariant->constraints().size(), 2u);
    EXPECT_EQ(location.invariantText(), "x <= 3 && y < 2");
}

TEST(Edges, SelectProductsBeyondTheEdgeLimitAreRefusedBeforeExpanding) {
    // 10^10 combinations: refused at once, and nothing of the model stays
    // in the runtime tables.
    CompiledSystem compiled(modelWithEdge("select i : int[0,99999], j : int[0,99999];"), false);
    EXPECT_EQ(thrownBy([&] { compiled.compiler->compile(); }), "RuntimeError: Too many edges (more than 1048576)");
    EXPECT_EQ(ClockInfo::size(), 0);
    EXPECT_EQ(ChannelInfo::size(), 0);
    EXPECT_EQ(VariableInfo::integers().size(), 0);
}

}  // namespace
}  // namespace compiler_test
