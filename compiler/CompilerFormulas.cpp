// State formulas: invariants, the clock parts of guards and the operands of
// properties become the runtime model's formulas. Comparisons involving
// clocks become zone constraints (ClockExpr), conjunctions of them one
// ClockExpr, discrete parts run-time expressions behind an adaptor, and
// `deadlock` the deadlock atom of the System being built.
//
// Every formula counts its parts as it is built, so that no formula passes
// the limit of model/FormulaSize.h: the operations on formulas recurse once
// per level, and a quantifier unrolls one formula per value. A part of the
// formula without clocks becomes one test of the runtime model, but counts
// the tests written in it: otherwise the count, and whether a formula passes
// the limit, would depend on whether parentheses gather its tests apart
// from its clock constraints.


#include <algorithm>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerLimits.h"
#include "compiler/ExpressionShape.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/ExpressionRewriting.h"
#include "model/ClockExpr.h"
#include "model/FormulaSize.h"
#include "model/TCTLConnectives.h"
#include "model/TCTLExpressionAdaptor.h"
#include "search/deadlock/DeadlockExpr.h"
#include "zones/Bound.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::kind_t;
using VORN::typedesc_t;

namespace compiler {

TCTLExpressionHandle Compiler::constantFormula(bool holds) {
    return new TCTLExpressionAdaptor(getConstant(holds ? 1 : 0));
}

Compiler::Formula Compiler::counted(TCTLExpressionHandle expression, uint64_t parts) {
    if (parts > CompilerLimits::kMaxFormulaParts) throw FormulaTooLarge();
    return Formula{std::move(expression), parts};
}

TCTLExpressionHandle Compiler::compileTCTLExpression(const expression_t& expression) {
    return undoingOnFailure([&] { return compileFormula(expression).expression; });
}

TCTLExpressionHandle Compiler::compileConstraint(const expression_t& comparison) {
    return undoingOnFailure([&] { return compileConstraintFormula(comparison).expression; });
}

Compiler::Formula Compiler::compileFormula(const expression_t& expression) {
    const typedesc_t type = baseOf(expression);
    if (type == typedesc_t::INT || type == typedesc_t::BOOL) {
        // Refused before its code is made: a quantifier may unroll many.
        const uint64_t tests = countTests(expression);
        if (tests > CompilerLimits::kMaxFormulaParts) throw FormulaTooLarge();
        return counted(new TCTLExpressionAdaptor(makeExpression(expression)), tests);
    }

    const int32_t kind = expression.getKind();
    if (VORN::isComparisonKind(kind)) return compileConstraintFormula(expression);
    switch (kind) {
    case kind_t::AND: {
        // The right operand first, so that the constraints of a conjunction
        // end up in the order they are written.
        const Formula right = compileFormula(expression[1]);
        const Formula left = compileFormula(expression[0]);
        return conjoined(left, right);
    }
    case kind_t::OR: {
        const Formula left = compileFormula(expression[0]);
        const Formula right = compileFormula(expression[1]);
        return disjoined(left, right);
    }
    case kind_t::NOT: {
        // A negation has the parts of what it negates.
        const Formula negated = compileFormula(expression[0]);
        return counted(negated.expression->negate(), negated.parts);
    }
    case kind_t::FORALL:
    case kind_t::EXISTS: return compileQuantifiedFormula(expression);
    case kind_t::DEADLOCK:
        if (!system_) throw Bug("deadlock before the System is made");
        return counted(new search::CDDDeadlockExpr(system_), 1);
    default: throw Bug("Operation %d not supported.", kind);
    }
}

uint64_t Compiler::countTests(const expression_t& expression) {
    constexpr uint64_t kPastTheLimit = CompilerLimits::kMaxFormulaParts + 1;
    switch (expression.getKind()) {
    case kind_t::AND:
    case kind_t::OR: return std::min(countTests(expression[0]) + countTests(expression[1]), kPastTheLimit);
    case kind_t::NOT: return countTests(expression[0]);
    case kind_t::FORALL:
    case kind_t::EXISTS: {
        const auto bounds = expression[0].getSymbol().getType().getRange();
        const int64_t lower = evaluateConstant(bounds.first);
        const int64_t upper = evaluateConstant(bounds.second);
        if (upper < lower) return 1;
        // At most 2^32 instances of at most kPastTheLimit tests: no overflow.
        const auto instances = static_cast<uint64_t>(upper - lower + 1);
        return std::min(instances * countTests(expression[1]), kPastTheLimit);
    }
    default: return 1;
    }
}

Compiler::Formula Compiler::conjoined(const Formula& left, const Formula& right) {
    return counted(conjoin(left.expression, right.expression), left.parts + right.parts);
}

Compiler::Formula Compiler::disjoined(const Formula& left, const Formula& right) {
    return counted(new OrExpr(left.expression, right.expression), left.parts + right.parts);
}

Compiler::Formula Compiler::compileQuantifiedFormula(const expression_t& expression) {
    const VORN::symbolref_t variable = expression[0].getSymbol();
    const auto bounds = variable.getType().getRange();
    const int32_t lower = evaluateConstant(bounds.first);
    const int32_t upper = evaluateConstant(bounds.second);
    const bool exists = expression.getKind() == kind_t::EXISTS;
    // No value: forall holds, exists does not. Only a bound taken from a
    // template parameter gets here; properties have constant ranges.
    if (upper < lower) return counted(constantFormula(!exists), 1);

    Formula result = compileFormula(substituteIdentifier(expression[1], variable, lower));
    // Every instance adds a part at least, so the count ends the loop long
    // before a wide range does.
    for (int64_t value = int64_t{lower} + 1; value <= upper; ++value) {
        const Formula instance = compileFormula(substituteIdentifier(expression[1], variable, static_cast<int32_t>(value)));
        if (exists)
            result = disjoined(result, instance);
        else
            result = conjoined(result, instance);
    }
    return result;
}

std::set<int32_t> Compiler::possibleClocks(const expression_t& clock) {
    std::set<PossibleIndex> indices;
    analyser_->collectPossibleIndex(clock, indices);
    std::set<int32_t> clocks;
    collectChannelCodes(indices, clocks);
    return clocks;
}

Compiler::Formula Compiler::compileConstraintFormula(const expression_t& comparison) {
    const int32_t kind = comparison.getKind();
    if (!VORN::isComparisonKind(kind)) throw Bug("Cannot normalise constraint of this kind");
    ClockTerms terms;
    collectClockTerms(terms, comparison[0], true);
    collectClockTerms(terms, comparison[1], false);

    ExpressionHandle i = getConstant(0);
    ExpressionHandle j = getConstant(0);
    std::set<int32_t> clocksOfI;
    std::set<int32_t> clocksOfJ;
    if (!terms.plusClock.empty()) {
        clocksOfI = possibleClocks(terms.plusClock);
        i = makeExpression(terms.plusClock);
    }
    if (!terms.minusClock.empty()) {
        clocksOfJ = possibleClocks(terms.minusClock);
        j = makeExpression(terms.minusClock);
    }
    ExpressionHandle bound = getConstant(0);
    VORN::intrange_t range(0);
    if (!terms.bound.empty()) {
        bound = makeExpression(terms.bound);
        range = analyser_->getRange(terms.bound);
    }
    const uint32_t position = static_cast<uint32_t>(comparison.getPosition().start);
    // A bound that no run can bring into the zone library's range is
    // refused here, where the model text is at hand, rather than at every
    // evaluation.
    if (!range.isEmpty() && (range.upper < -zones::kMaxConstant || range.lower > zones::kMaxConstant))
        throwClockBoundOutOfRange(range.lower, range.upper, position,
                                  static_cast<uint32_t>(comparison.getPosition().end));

    // GEQ, GT and the second halves of EQ and NEQ are the negations of LT
    // and LEQ over the same terms: the mirrored constraint with the bound
    // negated at run time and a range negated without overflow.
    const ClockConstraint strict(i, j, bound, true, clocksOfI, clocksOfJ, range.lower, range.upper, position);
    const ClockConstraint nonStrict(i, j, bound, false, clocksOfI, clocksOfJ, range.lower, range.upper, position);
    switch (kind) {
    case kind_t::LT: return counted(new ClockExpr(strict), 1);
    case kind_t::LEQ: return counted(new ClockExpr(nonStrict), 1);
    case kind_t::GEQ: return counted(new ClockExpr(strict.negation()), 1);
    case kind_t::GT: return counted(new ClockExpr(nonStrict.negation()), 1);
    case kind_t::EQ: {
        return counted(conjoin(new ClockExpr(nonStrict), new ClockExpr(strict.negation())), 2);
    }
    default:  // NEQ
        return counted(new OrExpr(new ClockExpr(strict), new ClockExpr(nonStrict.negation())), 2);
    }
}

expression_t Compiler::extractClockGuard(const expression_t& guard) {
    if (guard.empty()) return guard;
    if (guard.getKind() != kind_t::AND) {
        const typedesc_t type = baseOf(guard);
        return type == typedesc_t::INVARIANT || type == typedesc_t::GUARD ? guard : expression_t();
    }
    const expression_t left = extractClockGuard(guard[0]);
    const expression_t right = extractClockGuard(guard[1]);
    if (left.empty()) return right;
    if (right.empty()) return left;
    auto either = [&](const typedesc_t& wanted) { return baseOf(left) == wanted || baseOf(right) == wanted; };
    const typedesc_t type = either(typedesc_t::CONSTRAINT) ? typedesc_t::CONSTRAINT
                            : either(typedesc_t::GUARD)    ? typedesc_t::GUARD
                                                           : typedesc_t::INVARIANT;
    return expression_t::createBinary({0, 0}, kind_t::AND, left, right, type);
}

}  // namespace compiler
