/*
 * Checks the order in which visitors walk a model and an expression tree. One Log object serves
 * both kinds of walk by deriving from both visitor interfaces, and the tests compare its words
 * with the expected post-order sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/fixtures/ModelTest.h"

using namespace model;

namespace {

using namespace fixtures;

// Writes one word per call, naming what it met.
struct Log : ModelVisitor, ExpressionVisitor {
    std::vector<std::string> calls;
    void visitSystem(System*) override { calls.push_back("system"); }
    void visitProcess(Process* p) override { calls.push_back("process " + p->name()); }
    void visitControlState(ControlState* l) override { calls.push_back("location " + l->name()); }
    void visitEdge(Edge* e) override {
        calls.push_back("edge " + e->source()->name() + "->" + e->target()->name());
    }
    void visitProduct(Product*) override { calls.push_back("product"); }
    void visitCommaExpression(CommaExpression*) override { calls.push_back("comma"); }
    void visitConstant(Constant* c) override { calls.push_back(std::to_string(c->value())); }
    void visitNotExpression(NotExpression*) override { calls.push_back("not"); }
};

class Visitors : public ModelTest {};

TEST_F(Visitors, AModelWalkReportsPartsBeforeTheirWhole) {
    auto& p = model.process("P");
    p.location("a");
    p.location("b");
    p.edge(0, 1);
    auto& q = model.process("Q");
    q.location("c");
    q.edge(0, 0);
    base::Handle<System> system = model.buildPrepared();
    Log log;
    system->accept(&log);
    // For each process come its locations, then its edges, then the process itself; the system
    // closes the walk. Q's self-loop is reported once, as c->c.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"location a", "location b", "edge a->b",
                                                   "process P", "location c", "edge c->c",
                                                   "process Q", "system"}));
}

TEST(ExpressionVisitors, OperandsFirstAndIncrementMetaUnseen) {
    // The tree is (1 * !2), (IncrementMeta(0), 3). IncrementMeta leaves no word, so the inner
    // comma follows directly on its right operand 3, and the outer comma comes last.
    ExpressionHandle tree = new CommaExpression(
        new Product(new Constant(1), new NotExpression(new Constant(2))),
        new CommaExpression(new IncrementMeta(0), new Constant(3)));
    Log log;
    tree->accept(&log);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"1", "2", "not", "product", "3", "comma", "comma"}));
}

}  // namespace
