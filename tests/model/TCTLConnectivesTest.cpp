/*
 * Exercises the and/or connectives of state formulas, with adapted integer expressions and clock
 * constraints as their atoms. Results are compared by handle identity, by printed text and by the
 * order in which operands are asked. Where that order matters, Probe objects serve as operands:
 * they write to a log owned by the test, and the probes their negation makes write to the same
 * log. No state is built here; formulas are evaluated with a null state, which suffices because
 * Probe ignores it and the adapted expressions are constants.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/StateProperties.h"
#include "model/fixtures/TestExpressions.h"

using namespace model;

namespace {

using fixtures::clockConstraint;
using fixtures::discrete;

// A formula that logs what it is asked and answers as told.
class Probe final : public AbstractTCTLExpression {
public:
    Probe(std::string name, std::vector<std::string>& log, bool answer = true,
          bool hasClauses = true)
        : name_(std::move(name)), log_(log), answer_(answer), hasClauses_(hasClauses) {}

    void accept(TCTLVisitor*) override {}
    bool isStateTest() const override { return false; }
    void print(std::ostream& out) const override { out << name_; }
    TCTLExpressionHandle negate() override {
        log_.push_back("negate " + name_);
        // The negated probe shares the log and flips the answer, but hasClauses falls back to its
        // default true, even when this probe has none.
        return new Probe("!" + name_, log_, !answer_);
    }
    bool evaluate(PublicState*) override {
        log_.push_back("evaluate " + name_);
        return answer_;
    }
    void toDNF(std::vector<Clause>& clauses) override {
        // With hasClauses_ false nothing is appended, so the probe plays a formula whose normal
        // form is empty, which is a disjunction of nothing.
        if (hasClauses_) AbstractTCTLExpression::toDNF(clauses);
    }
    bool isDiscrete() const override { return true; }
    bool isConvex() const override { return true; }

private:
    std::string name_;
    // Held by reference, so the log has to outlive the probe and the probes negated from it.
    std::vector<std::string>& log_;
    bool answer_;
    bool hasClauses_;
};

std::string text(const TCTLExpression& formula) {
    std::ostringstream out;
    formula.print(out);
    return out.str();
}

// Stands for x1 - x0 <= 5. Each call makes a new object, so two results are different handles
// although their constraint is the same.
TCTLExpressionHandle clockFormula() { return new ClockExpr(clockConstraint(1, 0, 5, false)); }

TEST(TCTLConnectives, NormalFormOfConjunctionIsTheCrossProductOfTheSameHandles) {
    TCTLExpressionHandle a = discrete(new Constant(1));
    TCTLExpressionHandle b = clockFormula();
    TCTLExpressionHandle c = discrete(new Constant(2));
    TCTLExpressionHandle d = clockFormula();
    TCTLExpressionHandle formula = new AndExpr(new OrExpr(a, b), new OrExpr(c, d));
    std::vector<TCTLExpression::Clause> clauses;
    formula->toDNF(clauses);
    // The left side's clauses vary slowest: a is paired with c and d before b gets its turn, which
    // gives 2 * 2 = 4 clauses.
    EXPECT_EQ(clauses, (std::vector<TCTLExpression::Clause>{{a, c}, {a, d}, {b, c}, {b, d}}));

    // Appends to what is there; an atom gives itself.
    a->toDNF(clauses);
    // Four clauses from the cross product and one from the atom. The size is asserted first
    // because back() needs a non-empty vector.
    ASSERT_EQ(clauses.size(), 5u);
    EXPECT_EQ(clauses.back(), TCTLExpression::Clause{a});

    // A side without clauses leaves none.
    std::vector<std::string> log;
    // A cross product with an empty side has no pairs, 1 * 0 or 0 * 1, so the atom a must not
    // survive alone. Both orders are tried, so neither side can be special.
    for (TCTLExpressionHandle empty : {TCTLExpressionHandle(new AndExpr(a, new Probe("p", log, true, false))),
                                       TCTLExpressionHandle(new AndExpr(new Probe("p", log, true, false), a))}) {
        std::vector<TCTLExpression::Clause> none;
        empty->toDNF(none);
        EXPECT_TRUE(none.empty());
    }
}

TEST(TCTLConnectives, DiscreteAndConvex) {
    TCTLExpressionHandle clock = clockFormula();
    TCTLExpressionHandle test = discrete(new Constant(1));
    struct Row {
        TCTLExpressionHandle formula;
        const char* text;
        bool isDiscrete;
        bool isConvex;
    };
    // The rows follow three rules. A connective is discrete when both sides are. A conjunction is
    // convex when both sides are. A disjunction is convex when its left side is discrete and its
    // right side convex: a discrete left side does not depend on the clocks, so it settles the
    // whole zone or leaves the right side alone to decide. Hence (expr or clock) is convex and
    // (clock or expr) is not, although the two are logically equal.
    const std::vector<Row> rows = {
        {clock, "clock", false, true},
        {test, "expr", true, true},
        {new OrExpr(clock, test), "(clock or expr)", false, false},
        {new OrExpr(test, clock), "(expr or clock)", false, true},
        {new OrExpr(test, test), "(expr or expr)", true, true},
        {new OrExpr(clock, clock), "(clock or clock)", false, false},
        {new AndExpr(clock, test), "(clock and expr)", false, true},
        {new AndExpr(test, test), "(expr and expr)", true, true},
        {new AndExpr(new OrExpr(clock, test), test), "((clock or expr) and expr)", false, false},
        {new AndExpr(test, new OrExpr(test, clock)), "(expr and (expr or clock))", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(text(*row.formula), row.text);
        EXPECT_EQ(row.formula->isDiscrete(), row.isDiscrete);
        EXPECT_EQ(row.formula->isConvex(), row.isConvex);
        // Only the bare adaptor, the second row, counts as a state test; (expr or expr) does not,
        // although it is discrete too.
        EXPECT_EQ(row.formula->isStateTest(), row.formula == test);
    }
}

TEST(TCTLConnectives, MissingSidesPrintAsNull) {
    TCTLExpressionHandle test = discrete(new Constant(1));
    EXPECT_EQ(text(OrExpr(test, nullptr)), "(expr or (NULL))");
    EXPECT_EQ(text(OrExpr(nullptr, test)), "((NULL) or expr)");
}

TEST(TCTLConnectives, VisitorSeesOperandsFirstAndNotTheAdaptedExpression) {
    struct ClockVisitor : TCTLVisitor {
        // The other visit methods keep the bodies inherited from TCTLVisitor, so a walk with this
        // visitor collects clock atoms and passes over the rest.
        void visitClockExpr(ClockExpr* formula) override { seen.push_back(formula); }
        std::vector<TCTLExpression*> seen;
    };
    struct OrderVisitor : TCTLVisitor {
        void visitClockExpr(ClockExpr*) override { seen += "clock "; }
        void visitAndExpr(AndExpr*) override { seen += "and "; }
        void visitOrExpr(OrExpr*) override { seen += "or "; }
        void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) override { seen += "expr "; }
        std::string seen;
    };
    TCTLExpressionHandle first = clockFormula();
    TCTLExpressionHandle second = clockFormula();
    TCTLExpressionHandle formula =
        new AndExpr(first, new OrExpr(discrete(new Constant(1)), second));
    ClockVisitor clocks;
    formula->accept(&clocks);
    EXPECT_EQ(clocks.seen, (std::vector<TCTLExpression*>{first.get(), second.get()}));
    OrderVisitor order;
    formula->accept(&order);
    // The trace is post-order: the left clock, then the right side as adaptor, clock and their
    // "or", and the outer "and" last.
    EXPECT_EQ(order.seen, "clock expr clock or and ");
}

TEST(TCTLConnectives, AdaptorHoldsWhereItsExpressionIsNonZero) {
    // A negative value counts as true: 2 and -1 hold, and only 0 does not.
    for (int32_t value : {2, -1, 0}) {
        SCOPED_TRACE(value);
        ExpressionHandle expression = new Constant(value);
        TCTLExpressionHandle adaptor = discrete(expression);
        EXPECT_EQ(adaptor->evaluate(nullptr), value != 0);
        TCTLExpressionHandle negation = adaptor->negate();
        EXPECT_EQ(negation->evaluate(nullptr), value == 0);
        auto* negated = dynamic_cast<TCTLExpressionAdaptor*>(negation.get());
        ASSERT_NE(negated, nullptr);
        auto* notExpression = dynamic_cast<NotExpression*>(negated->expression().get());
        ASSERT_NE(notExpression, nullptr);
        // Negation wraps the very same expression handle in a NotExpression instead of copying it,
        // and the result is an adaptor again.
        EXPECT_EQ(notExpression->operand(), expression);
    }
}

TEST(TCTLConnectives, NegationOrderAndShape) {
    std::vector<std::string> log;
    TCTLExpressionHandle conjunction = new AndExpr(new Probe("p", log), new Probe("q", log));
    TCTLExpressionHandle negated = conjunction->negate();
    EXPECT_EQ(log, (std::vector<std::string>{"negate p", "negate q"}));
    EXPECT_NE(dynamic_cast<OrExpr*>(negated.get()), nullptr);
    EXPECT_EQ(text(*negated), "(!p or !q)");

    log.clear();
    TCTLExpressionHandle disjunction = new OrExpr(new Probe("p", log), new Probe("q", log));
    negated = disjunction->negate();
    // A disjunction negates its right side first, the reverse of a conjunction. The operands still
    // keep their places in the result, as the text below shows.
    EXPECT_EQ(log, (std::vector<std::string>{"negate q", "negate p"}));
    EXPECT_NE(dynamic_cast<AndExpr*>(negated.get()), nullptr);
    EXPECT_EQ(text(*negated), "(!p and !q)");

    // A disjunction of clock formulas negates into one conjunction.
    TCTLExpressionHandle clocks = new OrExpr(clockFormula(), clockFormula());
    // Not (x1 - x0 <= 5) is x0 - x1 < -5, a single constraint, so both negations fit into one
    // ClockExpr and no AndExpr is made. The two constraints are equal here and both are kept,
    // hence the size 2.
    negated = clocks->negate();
    auto* clockExpr = dynamic_cast<ClockExpr*>(negated.get());
    ASSERT_NE(clockExpr, nullptr);
    EXPECT_EQ(clockExpr->constraints().size(), 2u);
}

TEST(TCTLConnectives, EvaluationShortCircuits) {
    struct Row {
        bool isAnd;
        bool left;
        bool right;
        bool holds;
        std::vector<std::string> asked;
    };
    // In the two rows with one logged call the left side already decides: false for "and", true
    // for "or". The right probe is set to the opposite answer there, so using it by mistake would
    // be visible in a swapped operator as well as in the log.
    const std::vector<Row> rows = {
        {true, true, true, true, {"evaluate p", "evaluate q"}},
        {true, true, false, false, {"evaluate p", "evaluate q"}},
        {true, false, true, false, {"evaluate p"}},
        {false, true, false, true, {"evaluate p"}},
        {false, false, true, true, {"evaluate p", "evaluate q"}},
        {false, false, false, false, {"evaluate p", "evaluate q"}},
    };
    for (const Row& row : rows) {
        // Fresh for each row and declared before the probes, which refer to it until they are
        // destroyed.
        std::vector<std::string> log;
        TCTLExpressionHandle p = new Probe("p", log, row.left);
        TCTLExpressionHandle q = new Probe("q", log, row.right);
        TCTLExpressionHandle formula =
            row.isAnd ? TCTLExpressionHandle(new AndExpr(p, q)) : TCTLExpressionHandle(new OrExpr(p, q));
        SCOPED_TRACE(text(*formula) + (row.left ? " p" : " !p") + (row.right ? " q" : " !q"));
        EXPECT_EQ(formula->evaluate(nullptr), row.holds);
        EXPECT_EQ(log, row.asked);
    }
}

}  // namespace
