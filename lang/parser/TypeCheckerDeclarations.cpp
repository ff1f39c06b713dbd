#include <cstdint>
#include <vector>

#include "lang/parser/TypeChecker.h"

namespace VORN {

namespace {

constexpr const char* kParameterisedInRecord = "Parameterised types not allowed in records";

// The upper bound of a range. The builder gives an array of n elements the
// index range [0, n - 1]; for such a range n - 1 is taken in 64 bits, where
// it cannot wrap: a size of INT_MIN (1 << 31, INT_MAX + 1) would otherwise
// give the range [0, INT_MAX] and pass for a huge array instead of being as
// empty as a size of 0.
int64_t evaluateUpper(Interpreter& interpreter, const expression_t& upper, bool arraySize) {
    const bool sizeMinusOne = upper.getKind() == kind_t::MINUS && upper[1].getKind() == kind_t::CONSTANT &&
                              upper[1].getValue() == 1;
    if (arraySize && sizeMinusOne) return int64_t{interpreter.evaluate(upper[0])} - 1;
    return interpreter.evaluate(upper);
}

}  // namespace

bool TypeChecker::validateArraySize(const expression_t& bound) {
    if (!typeExpression(bound)) return false;
    if (!hasIntType(bound)) {
        reportError(bound, "Integer expression expected");
        return false;
    }
    // Bounds are evaluated once, when the model is compiled: neither the
    // state nor a name bound by an edge, a quantifier or a function body has
    // a value then.
    if (dependsOnPersistent(bound) || bound.dependsOn(valuelessNames_)) {
        reportError(bound, "Constant expression expected");
        return false;
    }
    return true;
}

void TypeChecker::validateType(const typedesc_t& type, bool inRecord) {
    // An array of arrays is as deep as its declaration has dimensions, which
    // no limit of the grammar bounds, so its levels are walked in a loop:
    // first every size type from the outermost in, then the element type,
    // then the size of each level from the innermost out.
    std::vector<typedesc_t> sizes;
    typedesc_t element = type;
    while (element.getBase() == typedesc_t::ARRAY) {
        sizes.push_back(element.getArraySize());
        if (sizes.back().getBase() == typedesc_t::INT) {
            validateRange(sizes.back(), false, true);
        } else {
            validateType(sizes.back(), false);
        }
        element = element.getSub();
    }
    const typedesc_t kind = element.getBase();
    if (kind == typedesc_t::INT || kind == typedesc_t::SCALAR) {
        validateRange(element, inRecord, false);
    } else if (kind == typedesc_t::RECORD) {
        const scope_t fields = element.getRecordFields();
        for (uint32_t i = 0; i < fields.getSize(); ++i) validateType(fields.getSymbol(i).getType(), true);
    }
    for (auto size = sizes.rbegin(); size != sizes.rend(); ++size) validateArrayLevel(*size, inRecord);
}

void TypeChecker::validateRange(const typedesc_t& type, bool inRecord, bool arraySize) {
    const auto bounds = type.getRange();
    if (bounds.first.empty()) return;
    const size_t errors = system->getErrors().size();
    if (!validateArraySize(bounds.first) || !validateArraySize(bounds.second)) return;
    // A fault the typing reported already (a constant index outside its
    // array) is not reported again.
    auto reportNewFault = [&](const InterpreterFault& fault) {
        if (system->getErrors().size() == errors) reportFault(fault);
    };
    Interpreter interpreter(system->getConstantValuation());
    int32_t lower = 0;
    try {
        lower = interpreter.evaluate(bounds.first);
    } catch (const InterpreterFault& fault) {
        reportNewFault(fault);
        return;
    } catch (const InterpreterException&) {
        // A constant parameter: fine for a variable, but a record type
        // must have one layout for every instance.
        if (inRecord) reportError(bounds.first, kParameterisedInRecord);
        return;
    }
    try {
        if (lower > evaluateUpper(interpreter, bounds.second, arraySize)) {
            reportError(bounds.second, "Invalid integer range");
        }
    } catch (const InterpreterFault& fault) {
        reportNewFault(fault);
    } catch (const InterpreterException&) {
        if (inRecord) reportError(bounds.second, kParameterisedInRecord);
    }
}

void TypeChecker::validateArrayLevel(const typedesc_t& size, bool inRecord) {
    const auto bounds = size.getRange();
    const typedesc_t sizeKind = size.getBase();
    if (sizeKind != typedesc_t::SCALAR && sizeKind != typedesc_t::INT) {
        reportError(bounds.second, "Invalid array size");
        return;
    }
    try {
        Interpreter interpreter(system->getConstantValuation());
        const int32_t lower = interpreter.evaluate(bounds.first);
        if (lower > evaluateUpper(interpreter, bounds.second, true)) reportError(bounds.second, "Invalid array size");
    } catch (const InterpreterFault&) {
        // The same evaluation as the size's range: validateRange's to report.
    } catch (const InterpreterException&) {
        if (inRecord) reportError(bounds.second, kParameterisedInRecord);
    }
}

void TypeChecker::validateInitialiser(vardecl_t& variable) {
    const expression_t initialiser = variable.initialiser;
    if (initialiser.empty()) return;
    if (!typeExpression(initialiser)) return;
    if (dependsOnPersistent(initialiser)) {
        reportError(initialiser, "Constant expression expected");
        return;
    }
    if (!isEffectFree(initialiser)) {
        reportError(initialiser, "Initialiser must not have side effects");
        return;
    }
    fitVariableInitialiser(variable);
}

void TypeChecker::reportFault(const InterpreterFault& fault) {
    const position_t& span = fault.span();
    for (const diagnostic_t& error : system->getErrors())
        if (error.start == span.start && error.end == span.end && error.message == fault.what()) return;
    system->recordError(span.start, span.end, fault.what());
}

void TypeChecker::checkEvaluation(Interpreter& interpreter, const expression_t& expression) {
    if (expression.empty()) return;
    std::vector<int32_t> values;
    try {
        interpreter.evaluateValues(expression, values);
    } catch (const InterpreterFault& fault) {
        reportFault(fault);
    } catch (const InterpreterException&) {
        // Known when the model is compiled, or when it runs.
    }
}

void TypeChecker::fitVariableInitialiser(vardecl_t& variable) {
    try {
        variable.initialiser = fitInitialiser(variable.symbol.getType(), variable.initialiser);
    } catch (const InitialiserException& exception) {
        reportError(exception.getExpression(), exception.what());
    }
}

}  // namespace VORN
