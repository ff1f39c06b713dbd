#include "lang/Expression.h"
#include "lang/ExpressionKinds.h"

namespace VORN {

namespace {

// An identifier without a symbol (an unknown name) designates nothing.
void insertSymbol(std::set<symbolref_t>& symbols, const symbolref_t& symbol) {
    if (!symbol.empty()) symbols.insert(symbol);
}

bool meets(const std::set<symbolref_t>& collected, const std::set<symbolref_t>& symbols) {
    for (const symbolref_t& symbol : symbols) {
        if (collected.count(symbol) != 0) return true;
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
}

void expression_t::collectChanges(std::set<symbolref_t>& symbols) const {
    for (uint32_t i = 0, n = operandCount(); i < n; ++i) (*this)[i].collectChanges(symbols);
    int32_t kind = getKind();
    if (isIncrementOrDecrementKind(kind) || isAssignmentKind(kind)) (*this)[0].getSymbols(symbols);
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
