/*
 * Resolves names against a stack of scopes and passes positions, errors and warnings on to the
 * model record, reports taking the current span. Closing a scope goes through restoreScopeDepth,
 * which also drops the records of quantifiers that lived in it. Fragments are rewound separately,
 * so undoing both takes both restore calls.
 */
#include "lang/ExpressionBuilder.h"

#include "base/Bug.h"

namespace VORN {

ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system) : system_(system) {
    // Name lookup reads the back of this stack without an emptiness check, so the global frame
    // goes in first and stays.
    scopes_.push_back(system->getGlobals().frame);
}

// The members go in reverse order of declaration, which is the order the
// stacks must be released in.
ExpressionBuilder::~ExpressionBuilder() = default;

void ExpressionBuilder::recordPosition(uint32_t position, uint32_t offset, uint32_t line, const char* path) {
    system_->recordPosition(position, offset, line, path);
}

void ExpressionBuilder::reportError(const char* message) { system_->recordError(span_.start, span_.end, message); }

void ExpressionBuilder::reportWarning(const char* message) {
    system_->recordWarning(span_.start, span_.end, message);
}

int32_t ExpressionBuilder::textPosition() const { return system_->getScanPosition(); }

void ExpressionBuilder::advanceTextPosition(size_t characters) { system_->advanceScanPosition(characters); }

bool ExpressionBuilder::isTypeName(const char* name) {
    symbolref_t symbol;
    return resolveName(name, symbol) && symbol.getType().getBase() == typedesc_t::TYPEDEF;
}

bool ExpressionBuilder::isLocationName(const char* name) {
    symbolref_t symbol;
    return resolveName(name, symbol) && symbol.getType().getBase() == typedesc_t::LOCATION;
}

bool ExpressionBuilder::isPropertyBuilder() const { return false; }

expression_t ExpressionBuilder::makeConstant(int32_t value) const {
    return expression_t::createConstant(span_, value);
}

bool ExpressionBuilder::resolveName(const std::string& name, symbolref_t& symbol) const {
    return scopes_.back().resolve(name, symbol);
}

void ExpressionBuilder::pushScope(const scope_t& scope) { scopes_.push_back(scope); }

// With only the global frame open this asks for depth 0, which is raised to 1, so nothing closes.
void ExpressionBuilder::popScope() { restoreScopeDepth(scopes_.size() - 1); }

void ExpressionBuilder::restoreScopeDepth(size_t depth) {
    if (depth < 1) depth = 1;
    while (scopes_.size() > depth) scopes_.pop_back();
    forgetClosedQuantifiers();
}

void ExpressionBuilder::restoreFragmentDepths(const fragment_depths_t& depths) {
    fragments_.truncate(depths.expressions);
    typeFragments_.truncate(depths.types);
}

// endQuantifier indexes scopes_ by the recorded depth, so a stale record would reach past the end.
// One opened at depth 3 survives while three scopes are open and goes at two.
void ExpressionBuilder::forgetClosedQuantifiers() {
    while (!quantifiers_.empty() && quantifiers_.back().scopeDepth > scopes_.size()) quantifiers_.pop_back();
}

}  // namespace VORN
