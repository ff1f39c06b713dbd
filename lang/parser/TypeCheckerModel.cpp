/*
 * Checks the parts of a model outside its function bodies: location invariants, arguments of
 * instances, progress measures and properties. Each check types the expression first, since the
 * later tests read its type, then looks at its kind and its side effects. Findings go to the
 * system's error list through reportError, so checking continues with the next item. The location
 * check also rewrites the model, moving a cost rate out of the invariant into a field of its own.
 */
#include "lang/parser/TypeChecker.h"

namespace VORN {

// ---- locations ---------------------------------------------------------------

void TypeChecker::onLocation(location_t& location) {
    const expression_t invariant = location.invariant;
    if (invariant.empty() || !typeExpression(invariant)) return;
    if (!fitsInvariantWithRate(invariant)) {
        reportError(invariant,
                    "Expression of type " + invariant.getType().toString() + " cannot be used as an invariant");
        return;
    }
    if (!isEffectFree(invariant)) {
        reportError(invariant, "Invariant must be side effect free");
        return;
    }
    // The split needs an expression that was typed and accepted above, because it sorts the
    // conjuncts by their types. Clock bounds are checked afterwards, on the invariant without its
    // rate.
    RateSplit split;
    splitCostRate(split, invariant);
    location.invariant = split.invariant;
    if (!split.rates.empty()) location.costRate = split.rates.front().second;
    checkClockBounds(location.invariant);
}

// Walks the conjunction from left to right and takes a subtree whole as soon as it fits a plain
// invariant. For (x <= 5 && cost' == 2) && y <= 3 it descends twice, collects x <= 5 and y <= 3
// joined by a new AND, and records the pair of cost and 2 as a rate.
void TypeChecker::splitCostRate(RateSplit& split, const expression_t& e) {
    if (fitsInvariant(e)) {
        split.invariant = split.invariant.empty()
                              ? e
                              : expression_t::createBinary(position_t{0, 0}, kind_t::AND, split.invariant, e,
                                                           typedesc_t::UNKNOWN);
        return;
    }
    const int32_t kind = e.getKind();
    if (kind == kind_t::AND) {
        splitCostRate(split, e[0]);
        splitCostRate(split, e[1]);
        return;
    }
    // What remains of a typed invariant with a rate is a rate equation:
    // a primed cost on one side, the value on the other.
    if (kind != kind_t::EQ) return;
    // The rate may stand on either side of the equation. The extra [0] takes the operand beneath
    // the prime, so the pair holds the cost itself and then the value.
    if (e[0].getType().getBase() == typedesc_t::RATE) {
        split.rates.emplace_back(e[0][0], e[1]);
    } else if (e[1].getType().getBase() == typedesc_t::RATE) {
        split.rates.emplace_back(e[1][0], e[0]);
    }
}

// ---- instances -------------------------------------------------------------------

void TypeChecker::onInstance(instantiation_t& instance) {
    // The arguments join the constants in the valuation, so a parameter type whose range uses
    // another parameter can be evaluated with that parameter's argument.
    Interpreter interpreter(system->getConstantValuation());
    interpreter.addValuation(instance.arguments);
    // In declaration order, so that the findings come out in the same order
    // in every run.
    const scope_t parameters = instance.automaton != nullptr ? instance.automaton->parameters : scope_t();
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        const symbolref_t parameter = parameters.getSymbol(i);
        const auto binding = instance.arguments.find(parameter);
        // A parameter without an argument is skipped, not reported.
        if (binding == instance.arguments.end()) continue;
        const expression_t& argument = binding->second;
        if (!typeExpression(argument)) continue;
        if (!isEffectFree(argument)) {
            reportError(argument, "Argument must be side effect free");
            continue;
        }
        const typedesc_t type = parameter.getType();
        const bool reference = type.hasPrefix(prefix_t::REFERENCE);
        const bool constant = type.hasPrefix(prefix_t::CONSTANT);
        const bool dependent = dependsOnPersistent(argument);
        // A value parameter needs an argument that does not depend on persistent variables, since
        // their values change while the model runs.
        if (!reference && dependent) {
            reportError(argument, "Constant expected");
            continue;
        }
        if (reference && !isFixedReference(argument) && dependent && !constant) {
            reportError(argument, "Incompatible argument");
            continue;
        }
        // The argument is evaluated only if matching it added no error; comparing the error count
        // before and after shows this.
        const size_t errors = system->getErrors().size();
        matchArgument(interpreter, type, argument);
        // The compiler takes the argument's value (or address) when it lays
        // the process out.
        if (system->getErrors().size() == errors) checkEvaluation(interpreter, argument);
    }
}

// ---- progress measures --------------------------------------------------------------

void TypeChecker::checkMeasurePart(const expression_t& part, const char* notAValue) {
    typeExpression(part);
    if (!fitsValue(part)) reportError(part, notAValue);
    // The measure is evaluated on stored states: it must not change them.
    if (!isEffectFree(part)) reportError(part, "Progress measure must be side effect free");
}

// Guard and measure are both optional, and an absent one is passed over. They share the same tests
// and differ in the message for a wrong type.
void TypeChecker::onProgressMeasure(progressmeasure_t& measure) {
    if (!measure.guard.empty()) checkMeasurePart(measure.guard, "Progress measure must evaluate to a boolean");
    if (!measure.measure.empty()) checkMeasurePart(measure.measure, "Progress measure must evaluate to a value");
}

// ---- properties ------------------------------------------------------------------------

void TypeChecker::validateProperty(const expression_t& property) {
    if (!typeExpression(property)) return;
    if (!isEffectFree(property)) reportError(property, "Property must be side effect free");
    // The operand count is tested before indexing, as an expression may have none. For p --> q
    // both p and q must be constraints; for other kinds the first operand is tested here.
    const uint32_t operands = property.operandCount();
    if (operands > 0 && !fitsConstraint(property[0])) reportError(property[0], "Property must be a constraint");
    if (property.getKind() == kind_t::LEADSTO && operands > 1 && !fitsConstraint(property[1])) {
        reportError(property[1], "Property must be a constraint");
    }
}

}  // namespace VORN
