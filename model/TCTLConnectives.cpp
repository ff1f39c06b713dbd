/*
 * Combines the answers of two operand formulas into those of their conjunction or disjunction.
 * Evaluating or filtering can cut a state's zone, so in a conjunction the right operand works on
 * what the left one kept. Negation swaps the two connectives, and the disjunctive normal form is
 * built bottom-up, multiplying clause lists for a conjunction and joining them for a disjunction.
 * Printing checks for a null operand; the other operations do not.
 */
#include "model/TCTLConnectives.h"

#include <ostream>
#include <utility>

namespace model {

namespace {

void printOperand(std::ostream& out, const TCTLExpressionHandle& operand) {
    if (operand)
        operand->print(out);
    else
        out << "(NULL)";
}

// For every clause a of `left` in order, for every clause b of `right` in
// order, appends a followed by b. Out of line, so that the recursive frame of
// the normal form stays small.
[[gnu::noinline]] void appendCrossProduct(const std::vector<TCTLExpression::Clause>& left,
                                          const std::vector<TCTLExpression::Clause>& right,
                                          std::vector<TCTLExpression::Clause>& clauses) {
    // With left clauses p, q and right clauses r, s this appends pr, ps, qr, qs; the counts
    // multiply, so nested conjunctions of disjunctions grow exponentially.
    for (const TCTLExpression::Clause& a : left) {
        for (const TCTLExpression::Clause& b : right) {
            TCTLExpression::Clause both;
            both.reserve(a.size() + b.size());
            both.insert(both.end(), a.begin(), a.end());
            both.insert(both.end(), b.begin(), b.end());
            clauses.push_back(std::move(both));
        }
    }
}

}  // namespace

BinaryTCTLExpression::BinaryTCTLExpression(TCTLExpressionHandle left, TCTLExpressionHandle right)
    : left_(std::move(left)), right_(std::move(right)) {}

bool BinaryTCTLExpression::isDiscrete() const {
    return left_->isDiscrete() && right_->isDiscrete();
}

void BinaryTCTLExpression::printWith(std::ostream& out, const char* connective) const {
    out << '(';
    printOperand(out, left_);
    out << connective;
    printOperand(out, right_);
    out << ')';
}

void BinaryTCTLExpression::acceptOperands(TCTLVisitor* visitor) {
    left_->accept(visitor);
    right_->accept(visitor);
}

AndExpr::AndExpr(TCTLExpressionHandle left, TCTLExpressionHandle right)
    : BinaryTCTLExpression(std::move(left), std::move(right)) {}

void AndExpr::accept(TCTLVisitor* visitor) {
    acceptOperands(visitor);
    visitor->visitAndExpr(this);
}

void AndExpr::print(std::ostream& out) const { printWith(out, " and "); }

TCTLExpressionHandle AndExpr::negate() {
    TCTLExpressionHandle left = left_->negate();
    TCTLExpressionHandle right = right_->negate();
    return new OrExpr(std::move(left), std::move(right));
}

bool AndExpr::evaluate(PublicState* state) {
    return left_->evaluate(state) && right_->evaluate(state);
}

void AndExpr::filter(std::list<GlobalState*>& states) {
    left_->filter(states);
    right_->filter(states);
}

void AndExpr::toDNF(std::vector<Clause>& clauses) {
    // Local lists, because `clauses` may already hold a caller's entries: for s or ((p or q) and
    // r), s is in it first and must not be multiplied with r.
    std::vector<Clause> leftClauses;
    std::vector<Clause> rightClauses;
    left_->toDNF(leftClauses);
    right_->toDNF(rightClauses);
    appendCrossProduct(leftClauses, rightClauses, clauses);
}

bool AndExpr::isConvex() const { return left_->isConvex() && right_->isConvex(); }

OrExpr::OrExpr(TCTLExpressionHandle left, TCTLExpressionHandle right)
    : BinaryTCTLExpression(std::move(left), std::move(right)) {}

void OrExpr::accept(TCTLVisitor* visitor) {
    acceptOperands(visitor);
    visitor->visitOrExpr(this);
}

void OrExpr::print(std::ostream& out) const { printWith(out, " or "); }

TCTLExpressionHandle OrExpr::negate() {
    TCTLExpressionHandle right = right_->negate();
    TCTLExpressionHandle left = left_->negate();
    // conjoin may append to left's own constraint list, which is allowed here because negate has
    // just made left a new formula.
    return conjoin(left, right);
}

bool OrExpr::evaluate(PublicState* state) {
    return left_->evaluate(state) || right_->evaluate(state);
}

void OrExpr::toDNF(std::vector<Clause>& clauses) {
    left_->toDNF(clauses);
    right_->toDNF(clauses);
}

// A true left side keeps the whole zone and a false one leaves the right side's zone; x < 1 or x >
// 3 would leave two zones, hence the discrete left.
bool OrExpr::isConvex() const { return left_->isDiscrete() && right_->isConvex(); }

}  // namespace model
