/*
 * Derives the types of expression nodes from the bottom up and reports operands that do not fit
 * their operator. The walk types the operands first; the rule of the node then reads their types
 * and stores its own, which the parent's rule reads in turn. Quantifiers leave the common path
 * because their variable must be bound before the body is typed. Operators whose operands are not
 * both plain values are settled by a separate table over clocks, differences, rates and formulas.
 * Constant array indices are evaluated with one interpreter, shared by the nested calls and
 * dropped when the outermost one ends.
 */
#include "lang/ExpressionKinds.h"
#include "lang/parser/TypeChecker.h"
#include "lang/parser/TypeCheckerSupport.h"

namespace VORN {

namespace {

bool bothValues(const expression_t& e) { return TypeChecker::fitsValue(e[0]) && TypeChecker::fitsValue(e[1]); }

bool hasRateType(const expression_t& e) { return e.getType().getBase() == typedesc_t::RATE; }

// The kinds a comma expression may join.
bool joinsInComma(const expression_t& e) { return isUpdateKind(e.getType().getBase()); }

// Relies on the order of the enumeration: a kind placed between PLUS and BIT_RSHIFT counts as
// arithmetic. MIN and MAX lie outside that span and are named.
bool isArithmeticKind(int32_t kind) {
    return (kind >= kind_t::PLUS && kind <= kind_t::BIT_RSHIFT) || kind == kind_t::MIN || kind == kind_t::MAX;
}

// EQ and NEQ are left out because they also compare records and scalars, which applyRule handles
// in a case of their own.
bool isLogicalOrOrderKind(int32_t kind) {
    return kind == kind_t::AND || kind == kind_t::OR || kind == kind_t::LT || kind == kind_t::LEQ ||
           kind == kind_t::GEQ || kind == kind_t::GT;
}

}  // namespace

// ---- the walk -------------------------------------------------------------------

class TypeChecker::TypingLevel {
public:
    explicit TypingLevel(TypeChecker& checker) : checker_(checker) { ++checker_.typingDepth_; }
    TypingLevel(const TypingLevel&) = delete;
    TypingLevel& operator=(const TypingLevel&) = delete;
    ~TypingLevel() {
        // Typing re-enters itself through validateType, when the range of a quantified variable is
        // checked. The depth stays above zero there, so the interpreter lives on until the
        // outermost call returns, by whichever path.
        if (--checker_.typingDepth_ == 0) checker_.indexInterpreter_.reset();
    }

private:
    TypeChecker& checker_;
};

// True means that the node has a type to go on with, not that nothing was reported: the ASSPLUS
// rule and the arguments of a call report faults and still give true. An empty expression also
// gives true, so callers that need one test for it themselves.
bool TypeChecker::typeExpression(const expression_t& expression) {
    if (expression.empty()) return true;
    const TypingLevel level(*this);
    const int32_t kind = expression.getKind();
    if (kind == kind_t::FORALL || kind == kind_t::EXISTS) return typeQuantifier(expression);
    bool typed = true;
    // The loop goes on after a failed operand, so faults in both halves of a sum are reported in
    // one pass. The node's own rule is then skipped, since it would read types that were never
    // set.
    for (uint32_t i = 0, n = expression.operandCount(); i < n; ++i) {
        if (!typeExpression(expression[i])) typed = false;
    }
    return typed && applyRule(expression);
}

bool TypeChecker::typeQuantifier(const expression_t& expression) {
    // The bound variable is a constant of the body without a value when the
    // model is compiled, so its body may neither assign it nor bound a type
    // by it; it is such from before the body is typed.
    NameBinding valueless(valuelessNames_);
    NameBinding readOnly(readOnlyNames_);
    const symbolref_t variable = expression[0].getSymbol();
    if (!variable.empty()) {
        valueless.bind(variable);
        readOnly.bind(variable);
    }
    // Both results are stored before they are combined; calling the second inside the && would
    // hide the body's faults whenever the variable fails.
    const bool variableTyped = typeExpression(expression[0]);
    const bool bodyTyped = typeExpression(expression[1]);
    return variableTyped && bodyTyped && applyRule(expression);
}

void TypeChecker::checkExpression(const expression_t& expression) { typeExpression(expression); }

// Looks at the type the walk has stored, so the expression must be typed before this call.
void TypeChecker::expectBoolean(const expression_t& expression) {
    if (!fitsValue(expression)) reportError(expression, "Boolean expected");
}

// ---- the rule of one node, its operands typed ---------------------------------

bool TypeChecker::applyRule(const expression_t& expression) {
    // The type is set through this copy and read by the parent through its own operand, so copies
    // of an expression have to share one node.
    expression_t e = expression;
    const int32_t kind = e.getKind();
    typedesc_t result;

    if (isArithmeticKind(kind) || isLogicalOrOrderKind(kind)) {
        // Plain values are settled here: 3 + 5 is INT and 3 < 5 is BOOL. With a clock x, x < 5
        // goes to binaryResultType and becomes INVARIANT, while x * 5 finds no rule there and is
        // reported.
        if (bothValues(e)) {
            result = isArithmeticKind(kind) ? typedesc_t::INT : typedesc_t::BOOL;
        } else {
            result = binaryResultType(e[0], kind, e[1]);
            if (result.empty()) {
                reportError(e, "Invalid operands to binary operator");
                return false;
            }
        }
        e.setType(result);
        return true;
    }

    // ASSIGN and ASSPLUS are excluded because they accept more than values, such as a cost
    // variable on the left of ASSPLUS; the switch below has their rules.
    if (isAssignmentKind(kind) && kind != kind_t::ASSIGN && kind != kind_t::ASSPLUS) {
        if (!bothValues(e)) {
            reportError(e, "Non-integer types must use regular assignment operator");
            return false;
        }
        if (!isAssignable(e[0])) {
            reportError(e[0], "Left hand side value expected");
            return false;
        }
        e.setType(e[0].getType());
        return true;
    }

    if (isIncrementOrDecrementKind(kind)) {
        if (!isAssignable(e[0])) {
            reportError(e[0], "Left hand side value expected");
            return false;
        }
        if (!hasIntType(e[0])) {
            reportError(e, "Integer expected");
            return false;
        }
        e.setType(typedesc_t::INT);
        return true;
    }

    switch (kind) {
    case kind_t::NOT:
        if (fitsValue(e[0])) {
            result = typedesc_t::BOOL;
        } else if (fitsConstraint(e[0])) {
            // A negated formula is at best a CONSTRAINT, even if the operand itself was an
            // invariant or a guard.
            result = typedesc_t::CONSTRAINT;
        } else {
            reportError(e, "Invalid operation for type");
            return false;
        }
        break;
    case kind_t::RATE:
        if (!hasCostType(e[0])) {
            reportError(e, "Can only apply rate to cost variables");
            return false;
        }
        result = typedesc_t::RATE;
        break;
    case kind_t::EQ:
    case kind_t::NEQ:
        if (bothValues(e)) {
            result = typedesc_t::BOOL;
        } else if (hasRecordType(e[0]) && hasRecordType(e[1]) &&
                   e[0].getType().getRecordFields() == e[1].getType().getRecordFields()) {
            result = typedesc_t::BOOL;
        } else if (e[0].getType().getBase() == typedesc_t::SCALAR || e[1].getType().getBase() == typedesc_t::SCALAR) {
            // One scalar side is enough to get here, so a scalar compared with something else is
            // also judged by sameType and gets this message.
            if (!sameType(e[0].getType(), e[1].getType())) {
                reportError(e, "Scalars can only be compared to scalars of the same scalarset");
                return false;
            }
            result = typedesc_t::BOOL;
        } else {
            result = binaryResultType(e[0], kind, e[1]);
            if (result.empty()) {
                reportError(e, "Invalid operands to binary operator");
                return false;
            }
        }
        break;
    case kind_t::UNARY_MINUS:
        if (!fitsValue(e[0])) {
            reportError(e, "Invalid operation for type");
            return false;
        }
        result = typedesc_t::INT;
        break;
    case kind_t::ASSIGN:
        if (!canAssign(e[0].getType(), e[1].getType())) {
            reportError(e, "Incompatible types");
            return false;
        }
        if (!isAssignable(e[0])) {
            reportError(e[0], "Left hand side value expected");
            return false;
        }
        result = e[0].getType();
        break;
    case kind_t::ASSPLUS:
        // Neither report fails the node: the update's own checks still run.
        if ((hasIntType(e[0]) || hasCostType(e[0])) && fitsValue(e[1])) {
            if (!isAssignable(e[0])) reportError(e[0], "Left hand side value expected");
        } else {
            reportError(e, "Increment operator can only be used for integer and cost variables.");
        }
        result = e[0].getType();
        break;
    case kind_t::FORALL:
    case kind_t::EXISTS: {
        validateType(e[0].getSymbol().getType(), false);
        const expression_t& body = e[1];
        // The first type that fits wins, so the order matters. EXISTS skips the invariant and
        // guard tests: with a clock x, a body x < 5 can keep FORALL an INVARIANT, but makes EXISTS
        // no more than a CONSTRAINT.
        if (fitsValue(body)) {
            result = typedesc_t::BOOL;
        } else if (kind == kind_t::FORALL && fitsInvariant(body)) {
            result = typedesc_t::INVARIANT;
        } else if (kind == kind_t::FORALL && fitsGuard(body)) {
            result = typedesc_t::GUARD;
        } else if (fitsConstraint(body)) {
            result = typedesc_t::CONSTRAINT;
        } else {
            reportError(body, "Boolean expected");
        }
        if (!isEffectFree(body)) reportError(body, "Expression must be side effect free");
        // Failing only now lets a body with both a wrong type and a side effect get both reports.
        // A side effect alone is reported but leaves the node typed.
        if (result.empty()) return false;
        break;
    }
    case kind_t::ARRAY: {
        const typedesc_t arrayType = e[0].getType();
        if (arrayType.getBase() != typedesc_t::ARRAY) {
            reportError(e[0], "Array expected");
            return false;
        }
        // One index removes one level, so indexing an array of arrays gives the inner array type,
        // which an outer ARRAY node can index again.
        result = arrayType.getSub();
        if (!checkIndex(e)) return false;
        break;
    }
    case kind_t::INLINEIF:
        if (!fitsValue(e[0])) {
            reportError(e, "First argument of inline if must be an integer");
            return false;
        }
        if (!typesMatch(e[1].getType(), e[2].getType())) {
            reportError(e, "Incompatible arguments to inline if");
            return false;
        }
        result = e[1].getType();
        break;
    case kind_t::COMMA:
        if (!joinsInComma(e[0])) {
            reportError(e[0], "Incompatible type for comma expression");
            return false;
        }
        if (!joinsInComma(e[1])) {
            reportError(e[1], "Incompatible type for comma expression");
            return false;
        }
        result = e[1].getType();
        break;
    case kind_t::FUNCALL:
        if (e[0].getType().getBase() != typedesc_t::FUNCTION) {
            reportError(e[0], "Function name expected");
            return false;
        }
        // Argument faults are reported at the arguments; the call keeps the
        // function's result type, so the checks around it still run.
        matchArguments(e);
        return true;
    default:
        // Identifiers, constants, lists, members, synchronisations, deadlock
        // and the property kinds keep the type the builder gave them.
        return true;
    }
    e.setType(result);
    return true;
}

bool TypeChecker::checkIndex(const expression_t& e) {
    const typedesc_t size = e[0].getType().getArraySize();
    const expression_t& index = e[1];
    const typedesc_t sizeKind = size.getBase();
    const typedesc_t indexKind = index.getType().getBase();
    // Only an index that can be evaluated now is compared with the size: for the index range [0,
    // 4] a constant 5 is reported, while an index that reads a variable makes the interpreter
    // throw and is accepted here.
    if (sizeKind == typedesc_t::INT && (indexKind == typedesc_t::INT || indexKind == typedesc_t::BOOL)) {
        try {
            Interpreter& interpreter = indexInterpreter();
            const int32_t value = interpreter.evaluate(index);
            if (!interpreter.evaluateRange(size.getRange()).contains(value)) {
                reportError(index, "Array index out of range");
                return false;
            }
        } catch (const InterpreterException&) {
            // Not known before the model runs: checked then.
        }
        return true;
    }
    if (!isScalarOrIntKind(sizeKind) || !isScalarOrIntKind(indexKind)) {
        reportError(index, "Incompatible type");
        return true;
    }
    // At least one side is a scalar by now, since two integers returned above. An integer is
    // therefore no substitute for a scalar index, nor the reverse.
    if (!sameType(size, index.getType())) {
        reportError(index, "Incompatible type");
        return false;
    }
    return true;
}

// Built on the first index that needs it, so expressions without such an index never pay for it.
// The reference is good only until the outermost typeExpression call ends.
Interpreter& TypeChecker::indexInterpreter() {
    if (!indexInterpreter_) indexInterpreter_.emplace(system->getConstantValuation());
    return *indexInterpreter_;
}

// ---- operators over clocks, differences, rates and formulas -------------------

typedesc_t TypeChecker::binaryResultType(const expression_t& left, int32_t kind, const expression_t& right) const {
    // applyRule comes here only after finding that the operands are not both values. An empty
    // result means that no rule applies, and the caller reports it.
    const bool intLeft = hasIntType(left);
    const bool intRight = hasIntType(right);
    const bool clockLeft = hasClockType(left);
    const bool clockRight = hasClockType(right);
    const bool diffLeft = hasDiffType(left);
    const bool diffRight = hasDiffType(right);
    const bool clockAndInt = clockLeft && intRight;
    const bool intAndClock = intLeft && clockRight;
    const bool twoClocks = clockLeft && clockRight;
    const bool diffWithInt = (diffLeft && intRight) || (intLeft && diffRight);

    switch (kind) {
    case kind_t::PLUS:
        if (intAndClock || clockAndInt) return typedesc_t::CLOCK;
        if (diffWithInt) return typedesc_t::DIFF;
        break;
    case kind_t::MINUS:
        // The order of the operands counts: for a clock x, x - 3 is still a clock, but 3 - x
        // matches nothing and is rejected. Two clocks, or a difference and an integer in either
        // order, give a DIFF.
        if (clockAndInt) return typedesc_t::CLOCK;
        if (diffWithInt || twoClocks) return typedesc_t::DIFF;
        break;
    case kind_t::AND:
        // Tested from the narrowest type to the widest; in another order, two invariants could
        // come out as a mere guard or constraint.
        if (fitsInvariant(left) && fitsInvariant(right)) return typedesc_t::INVARIANT;
        if (fitsInvariantWithRate(left) && fitsInvariantWithRate(right)) return typedesc_t::INVARIANT_WITH_RATE;
        if (fitsGuard(left) && fitsGuard(right)) return typedesc_t::GUARD;
        if (fitsConstraint(left) && fitsConstraint(right)) return typedesc_t::CONSTRAINT;
        break;
    case kind_t::OR:
        // Only a value on the left keeps a disjunction an invariant or a
        // guard.
        if (fitsValue(left) && fitsInvariant(right)) return typedesc_t::INVARIANT;
        if (fitsValue(left) && fitsGuard(right)) return typedesc_t::GUARD;
        if (fitsConstraint(left) && fitsConstraint(right)) return typedesc_t::CONSTRAINT;
        break;
    case kind_t::LT:
    case kind_t::LEQ:
        // An upper bound on a clock, x < 5, may be an invariant; the turned form 5 < x is a lower
        // bound and only a guard. Differences give an invariant either way round.
        if (twoClocks || clockAndInt || diffWithInt) return typedesc_t::INVARIANT;
        if (intAndClock) return typedesc_t::GUARD;
        break;
    case kind_t::EQ:
        if (twoClocks || clockAndInt || intAndClock || diffWithInt) return typedesc_t::GUARD;
        if ((hasRateType(left) && intRight) || (intLeft && hasRateType(right))) {
            return typedesc_t::INVARIANT_WITH_RATE;
        }
        break;
    case kind_t::NEQ:
        // The operands that make EQ a guard make NEQ only a constraint: x == 5 is a GUARD, x != 5
        // is not.
        if (twoClocks || clockAndInt || intAndClock || diffWithInt) return typedesc_t::CONSTRAINT;
        break;
    case kind_t::GEQ:
    case kind_t::GT:
        // Mirrors the rule for LT and LEQ: 5 > x bounds the clock from above and is an invariant,
        // while x > 5 falls through to the guard test.
        if (twoClocks || intAndClock || diffWithInt) return typedesc_t::INVARIANT;
        // A lower bound on a clock by a value; a formula on the right would
        // be taken for a clock term by the code generator.
        if (clockLeft && fitsValue(right)) return typedesc_t::GUARD;
        break;
    default:
        break;
    }
    return typedesc_t();
}

}  // namespace VORN
