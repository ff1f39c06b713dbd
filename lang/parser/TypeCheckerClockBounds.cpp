#include "lang/ExpressionKinds.h"
#include "lang/parser/TypeChecker.h"
#include "lang/parser/TypeCheckerSupport.h"
#include "zones/Bound.h"
#include "zones/BoundLimitMessage.h"

namespace VORN {

namespace {

// Adds the numbers of one side of a clock comparison to `bound` as the
// compiler gathers them into the bound of "clocks < numbers": those on the
// left subtracted, those on the right added, a subtracted operand with its
// sign turned (x + 2 <= y + 7 has the bound 7 - 2, 5 < x the bound -5).
// The arithmetic is the compiled code's, 32 bits that wrap. Throws
// InterpreterException for a number that is not constant.
void addBoundTerms(Interpreter& interpreter, const expression_t& side, bool left, uint32_t& bound) {
    if (isIntOrBoolKind(side.getType().getBase())) {
        const auto value = static_cast<uint32_t>(interpreter.evaluate(side));
        bound = left ? bound - value : bound + value;
    } else if (side.getKind() == kind_t::PLUS) {
        addBoundTerms(interpreter, side[0], left, bound);
        addBoundTerms(interpreter, side[1], left, bound);
    } else if (side.getKind() == kind_t::MINUS) {
        addBoundTerms(interpreter, side[0], left, bound);
        addBoundTerms(interpreter, side[1], !left, bound);
    }
    // Anything else is a clock.
}

}  // namespace

void TypeChecker::checkClockBounds(const expression_t& formula) {
    Interpreter interpreter(system->getConstantValuation());
    checkClockBoundsIn(interpreter, formula);
}

// The same walk as the compiler's over a state formula: values are tests,
// comparisons are clock constraints, and the connectives and quantifiers
// hold more of them.
void TypeChecker::checkClockBoundsIn(Interpreter& interpreter, const expression_t& formula) {
    if (formula.empty() || isIntOrBoolKind(formula.getType().getBase())) return;
    const int32_t kind = formula.getKind();
    if (isComparisonKind(kind)) {
        uint32_t bound = 0;
        try {
            addBoundTerms(interpreter, formula[0], true, bound);
            addBoundTerms(interpreter, formula[1], false, bound);
        } catch (const InterpreterException&) {
            // Not constant here (a fault of the evaluation included): its
            // range is the compiler's to judge.
            return;
        }
        const auto value = static_cast<int32_t>(bound);
        if (value < -zones::kMaxConstant || value > zones::kMaxConstant)
            reportError(formula, zones::boundBeyondLimitMessage(value, value));
    } else if (kind == kind_t::AND || kind == kind_t::OR || kind == kind_t::NOT) {
        for (uint32_t operand = 0; operand < formula.operandCount(); ++operand)
            checkClockBoundsIn(interpreter, formula[operand]);
    } else if (kind == kind_t::FORALL || kind == kind_t::EXISTS) {
        // The quantified variable has no value here, and a bound that uses
        // it is not constant; one that does not is the same in every
        // instance the compiler unrolls.
        checkClockBoundsIn(interpreter, formula[1]);
    }
}

}  // namespace VORN
