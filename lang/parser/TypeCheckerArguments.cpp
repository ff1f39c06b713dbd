/*
 * Checks a call's arguments against the parameters in the called function's type, and checks that
 * an expression used as a statement has a suitable kind. The counts are compared first, and only a
 * call with the right number has its arguments matched one by one, with one interpreter over the
 * constant valuation for all of them. A match settles value conversions and the reference rule,
 * strips array levels off both types in step, then compares what is left by kind. Faults are
 * reported, not returned, and the operands must be typed beforehand.
 */
#include <vector>

#include "lang/parser/TypeChecker.h"
#include "lang/parser/TypeCheckerSupport.h"

namespace VORN {

namespace {

constexpr const char* kOutsideRange = "Range of argument is outside of the range of the formal parameter";
constexpr const char* kRangeMismatch = "Range of argument does not match range of formal parameter";

}  // namespace

// Operand 0 is the function and the arguments follow it, so parameter i goes with call[i + 1]. The
// caller must have made sure that call[0] has a function type.
void TypeChecker::matchArguments(const expression_t& call) {
    const scope_t parameters = call[0].getType().getParameters();
    const uint32_t expected = parameters.getSize();
    const uint32_t given = call.operandCount() - 1;
    if (given < expected) {
        reportError(call, "Too few arguments");
        return;
    }
    // Each surplus argument gets its own report: with 2 parameters and 4 arguments these are
    // call[3] and call[4].
    if (given > expected) {
        for (uint32_t i = expected + 1; i <= given; ++i) reportError(call[i], "Too many arguments");
        return;
    }
    Interpreter interpreter(system->getConstantValuation());
    for (uint32_t i = 0; i < given; ++i) matchArgument(interpreter, parameters.getSymbol(i).getType(), call[i + 1]);
}

void TypeChecker::matchArgument(Interpreter& interpreter, const typedesc_t& parameter, const expression_t& argument) {
    const bool reference = parameter.hasPrefix(prefix_t::REFERENCE);
    const bool constant = parameter.hasPrefix(prefix_t::CONSTANT);
    bool lvalue = isAssignable(argument);
    typedesc_t formal = parameter;
    typedesc_t actual = argument.getType();

    if (!reference) {
        // A value parameter converts between int and bool; the converted
        // value is no longer the variable.
        if (formal.getBase() == typedesc_t::INT && actual.getBase() == typedesc_t::BOOL) {
            // The base becomes INT, so the kind comparison further down accepts the argument;
            // clearing lvalue sends it to the check by value.
            actual = typedesc_t::createInteger(expression_t::createConstant(argument.getPosition(), 0),
                                               expression_t::createConstant(argument.getPosition(), 1));
            lvalue = false;
        }
        if (formal.getBase() == typedesc_t::BOOL && actual.getBase() == typedesc_t::INT) {
            actual = typedesc_t::BOOL;
            lvalue = false;
        }
    } else if (!constant && !lvalue) {
        reportError(argument, "Reference parameter requires left value argument");
        return;
    }

    // The conversion above saw only the outermost type, so an array of bool passed for an array of
    // int still fails the kind comparison after this loop.
    while (formal.getBase() == typedesc_t::ARRAY) {
        if (actual.getBase() != typedesc_t::ARRAY) {
            reportError(argument, "Incompatible type");
            return;
        }
        if (!sameArraySize(formal.getArraySize(), actual.getArraySize())) {
            reportError(argument, "Incompatible type");
            return;
        }
        formal = formal.getSub();
        actual = actual.getSub();
    }

    const typedesc_t kind = formal.getBase();
    if (kind != actual.getBase()) {
        reportError(argument, "Incompatible argument");
        return;
    }

    if (kind == typedesc_t::INT) {
        if (formal.getRange().first.empty()) return;
        if (lvalue) {
            intrange_t formalRange;
            intrange_t actualRange;
            try {
                formalRange = interpreter.evaluateRange(formal.getRange());
                actualRange = interpreter.evaluateRange(actual.getRange());
            } catch (const InterpreterException&) {
                // Ranges over parameters: a reference must name the same
                // bounds, a copy is checked when it is made.
                if (reference && !equalBounds(formal, actual)) reportError(argument, kRangeMismatch);
                return;
            }
            // With a formal range [0, 10] and an actual range [2, 5], a constant reference passes
            // and a non-constant one is a mismatch. A value parameter is reported only when the
            // ranges are disjoint: [5, 20] passes, [11, 20] does not.
            if (reference && constant && !formalRange.contains(actualRange)) {
                reportError(argument, kOutsideRange);
            } else if (reference && !constant && formalRange != actualRange) {
                reportError(argument, kRangeMismatch);
            } else if (formalRange.intersect(actualRange).isEmpty()) {
                reportError(argument, kOutsideRange);
            }
            return;
        }
        try {
            const intrange_t formalRange = interpreter.evaluateRange(formal.getRange());
            std::vector<int32_t> values;
            interpreter.evaluateValues(argument, values);
            intrange_t actualRange;
            // One range spans all the values: 1 and 12 join to [1, 12], which [0, 10] does not
            // contain, so the argument gets a single report.
            for (const int32_t value : values) actualRange = actualRange.join(intrange_t(value));
            if (!formalRange.contains(actualRange)) reportError(argument, kOutsideRange);
        } catch (const InterpreterException&) {
            // Not known before the model runs.
        }
        return;
    }
    if (kind == typedesc_t::RECORD) {
        if (formal.getRecordFields() != actual.getRecordFields()) reportError(argument, "Argument has incompatible type");
        return;
    }
    if (kind == typedesc_t::CHANNEL) {
        if (channelKind(actual) < channelKind(formal)) reportError(argument, "Incompatible channel type");
        return;
    }
    // A kind without a branch of its own, such as BOOL, is accepted once the bases are equal.
    if (kind == typedesc_t::SCALAR) {
        if (!sameType(formal, actual)) reportError(argument, "Argument has incompatible type");
    }
}

void TypeChecker::checkStatementExpression(const expression_t& expression) {
    if (!isStatementKind(expression.getType().getBase())) reportError(expression, "Invalid expression in function");
}

}  // namespace VORN
