#include <algorithm>

#include "lang/Declarations.h"
#include "lang/Expression.h"
#include "lang/ExpressionKinds.h"

namespace VORN {

namespace {

// An identifier without a symbol (an unknown name) designates nothing.
void insertSymbol(std::set<symbolref_t>& symbols, const symbolref_t& symbol) {
    if (!symbol.empty()) symbols.insert(symbol);
}

// The record of the function a call calls, or null when the callee does not
// designate a function symbol that has one.
const funcdecl_t* calledFunction(const expression_t& call, symbolref_t& callee) {
    if (call.getKind() != kind_t::FUNCALL || call.operandCount() == 0) return nullptr;
    callee = call[0].getSymbol();
    if (callee.getType().getBase() != typedesc_t::FUNCTION) return nullptr;
    return static_cast<const funcdecl_t*>(callee.getDataConst());
}

// Looks the smaller set up in the larger one: an expression collects a few
// symbols, while the set it is tested against may hold every variable of a
// large model, and the type checker asks once per declaration.
bool meets(const std::set<symbolref_t>& collected, const std::set<symbolref_t>& symbols) {
    const bool fewerCollected = collected.size() <= symbols.size();
    const std::set<symbolref_t>& few = fewerCollected ? collected : symbols;
    const std::set<symbolref_t>& many = fewerCollected ? symbols : collected;
    for (const symbolref_t& symbol : few) {
        if (many.count(symbol) != 0) return true;
    }
    return false;
}

}  // namespace

void expression_t::getSymbols(std::set<symbolref_t>& symbols) const {
    int32_t kind = getKind();
    switch (kind) {
    case kind_t::IDENTIFIER:
        insertSymbol(symbols, getSymbol());
        break;
    case kind_t::ARRAY:
    case kind_t::PREINCREMENT:
    case kind_t::PREDECREMENT:
    case kind_t::SYNC:
        (*this)[0].getSymbols(symbols);
        break;
    case kind_t::INLINEIF:
        (*this)[1].getSymbols(symbols);
        (*this)[2].getSymbols(symbols);
        break;
    case kind_t::COMMA:
        (*this)[1].getSymbols(symbols);
        break;
    case kind_t::DOT: {
        (*this)[0].getSymbols(symbols);
        insertSymbol(symbols, getSymbol());
        break;
    }
    default:
        if (isAssignmentKind(kind)) (*this)[0].getSymbols(symbols);
        break;
    }
}

void expression_t::collectDependencies(std::set<symbolref_t>& symbols) const {
    for (uint32_t i = 0, n = operandCount(); i < n; ++i) (*this)[i].collectDependencies(symbols);
    if (getKind() == kind_t::IDENTIFIER) insertSymbol(symbols, getSymbol());
    symbolref_t callee;
    if (const funcdecl_t* function = calledFunction(*this, callee)) {
        symbols.insert(function->depends.begin(), function->depends.end());
    }
}

void expression_t::collectChanges(std::set<symbolref_t>& symbols) const {
    for (uint32_t i = 0, n = operandCount(); i < n; ++i) (*this)[i].collectChanges(symbols);
    int32_t kind = getKind();
    if (isIncrementOrDecrementKind(kind) || isAssignmentKind(kind)) (*this)[0].getSymbols(symbols);
    symbolref_t callee;
    if (const funcdecl_t* function = calledFunction(*this, callee)) {
        symbols.insert(function->changes.begin(), function->changes.end());
        // An argument passed to a non-constant reference parameter may be
        // assigned by the call.
        scope_t parameters = callee.getType().getParameters();
        uint32_t bound = std::min(parameters.getSize(), operandCount() - 1);
        for (uint32_t i = 0; i < bound; ++i) {
            typedesc_t type = parameters.getSymbol(i).getType();
            if (type.hasPrefix(prefix_t::REFERENCE) && !type.hasPrefix(prefix_t::CONSTANT)) {
                (*this)[i + 1].getSymbols(symbols);
            }
        }
    }
}

bool expression_t::isReferenceTo(const std::set<symbolref_t>& symbols) const {
    std::set<symbolref_t> collected;
    getSymbols(collected);
    return meets(collected, symbols);
}

bool expression_t::dependsOn(const std::set<symbolref_t>& symbols) const {
    std::set<symbolref_t> collected;
    collectDependencies(collected);
    return meets(collected, symbols);
}

bool expression_t::changesVariable(const std::set<symbolref_t>& symbols) const {
    std::set<symbolref_t> collected;
    collectChanges(collected);
    return meets(collected, symbols);
}

}  // namespace VORN
