#include "lang/parser/TypeChecker.h"

#include <cstring>

namespace VORN {

// ---- persistent variables ----------------------------------------------------

void PersistentVariables::onVariable(vardecl_t& variable) {
    if (!variable.symbol.getType().hasPrefix(prefix_t::CONSTANT)) variables.insert(variable.symbol);
}

void PersistentVariables::leaveTemplate(automaton_t& automaton) {
    const scope_t& parameters = automaton.parameters;
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        const symbolref_t parameter = parameters.getSymbol(i);
        const typedesc_t type = parameter.getType();
        if (type.hasPrefix(prefix_t::REFERENCE) || !type.hasPrefix(prefix_t::CONSTANT)) variables.insert(parameter);
    }
    // Each index of a template set is a state variable of its own unless it
    // is declared constant: assigning it changes the state.
    const scope_t& templateSet = automaton.templateSet;
    for (uint32_t i = 0; i < templateSet.getSize(); ++i) {
        const symbolref_t parameter = templateSet.getSymbol(i);
        if (!parameter.getType().hasPrefix(prefix_t::CONSTANT)) variables.insert(parameter);
    }
}

// ---- the exception of the initialiser fit ------------------------------------------

InitialiserException::InitialiserException(const expression_t& expression, const char* message)
    : expression_(expression) {
    std::strncpy(message_, message, sizeof(message_) - 1);
    message_[sizeof(message_) - 1] = '\0';
}

// ---- frame -------------------------------------------------------------------------

TypeChecker::TypeChecker(TimedAutomataSystem* system) : system(system) {
    system->traverse(persistentVariables);
    typeExpression(system->getBeforeUpdate());
    typeExpression(system->getAfterUpdate());
    currentFunction = nullptr;
}

void TypeChecker::reportError(const expression_t& expression, const std::string& message) {
    const position_t& span = expression.getPosition();
    system->recordError(span.start, span.end, message);
}

void TypeChecker::reportWarning(const expression_t& expression, const std::string& message) {
    const position_t& span = expression.getPosition();
    system->recordWarning(span.start, span.end, message);
}

bool TypeChecker::enterTemplate(automaton_t& automaton) {
    // The template-set bounds size the array of processes the compiler
    // makes, so they are checked like any other bound.
    for (uint32_t i = 0; i < automaton.templateSet.getSize(); ++i) {
        validateType(automaton.templateSet.getSymbol(i).getType(), false);
    }
    for (uint32_t i = 0; i < automaton.parameters.getSize(); ++i) {
        validateType(automaton.parameters.getSymbol(i).getType(), false);
    }
    return true;
}

void TypeChecker::onVariable(vardecl_t& variable) {
    validateType(variable.symbol.getType(), false);
    const size_t errors = system->getErrors().size();
    validateInitialiser(variable);
    if (system->getErrors().size() == errors) {
        Interpreter interpreter(system->getConstantValuation());
        checkEvaluation(interpreter, variable.initialiser);
    }
    // Later constants and bounds are evaluated over the valuation, and the
    // rebuilt form is what they must see.
    if (variable.symbol.getType().hasPrefix(prefix_t::CONSTANT)) {
        system->getConstantValuation()[variable.symbol] = variable.initialiser;
    }
}

}  // namespace VORN
