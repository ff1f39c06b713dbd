#include "model/TCTLConnectives.h"

#include <ostream>
#include <utility>

BinaryTCTLExpression::BinaryTCTLExpression(TCTLExpressionHandle left, TCTLExpressionHandle right)
    : left_(std::move(left)), right_(std::move(right)) {}

bool BinaryTCTLExpression::isDiscrete() const {
    return left_->isDiscrete() && right_->isDiscrete();
}

namespace {

void printOperand(std::ostream& out, const TCTLExpressionHandle& operand) {
    if (operand)
        operand->print(out);
    else
        out << "(NULL)";
}

}  // namespace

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
    std::vector<Clause> leftClauses;
    std::vector<Clause> rightClauses;
    left_->toDNF(leftClauses);
    right_->toDNF(rightClauses);
    for (const Clause& a : leftClauses) {
        for (const Clause& b : rightClauses) {
            Clause both;
            both.reserve(a.size() + b.size());
            both.insert(both.end(), a.begin(), a.end());
            both.insert(both.end(), b.begin(), b.end());
            clauses.push_back(std::move(both));
        }
    }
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
    return conjoin(left, right);
}

bool OrExpr::evaluate(PublicState* state) {
    return left_->evaluate(state) || right_->evaluate(state);
}

void OrExpr::toDNF(std::vector<Clause>& clauses) {
    left_->toDNF(clauses);
    right_->toDNF(clauses);
}

bool OrExpr::isConvex() const { return left_->isDiscrete() && right_->isConvex(); }
