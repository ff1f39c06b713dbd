/*
 * Answers the questions about types and references that the other checks build on, without
 * reporting anything itself. The tests on an expression's kind form a ladder, each step accepting
 * what the one below accepts. The type relations compare two types for matching, for assignment or
 * for equal array sizes, and lean on sameType where scalars are involved. The reference tests walk
 * down an expression to the variable it denotes. Effects and dependencies are judged against one
 * shared set, the persistent variables.
 */
#include "lang/ExpressionKinds.h"
#include "lang/parser/TypeChecker.h"
#include "lang/parser/TypeCheckerSupport.h"

namespace VORN {

namespace {

// Looks at the base kind alone; prefixes and ranges need tests of their own.
typedesc_t kindOf(const expression_t& expression) { return expression.getType().getBase(); }

// The same bound expression: handles show no node identity, so structure
// and source span stand in for it. Two declarations never share a span.
bool sameBound(const expression_t& first, const expression_t& second) {
    const position_t& a = first.getPosition();
    const position_t& b = second.getPosition();
    return a.start == b.start && a.end == b.end && first.equal(second);
}

// Removes all array layers, so an array of arrays of int gives int; a type that is no array comes
// back unchanged.
typedesc_t stripArrays(typedesc_t type) {
    while (type.getBase() == typedesc_t::ARRAY) type = type.getSub();
    return type;
}

}  // namespace

// ---- tests on the kind of an expression's type ------------------------------

bool TypeChecker::hasIntType(const expression_t& e) { return kindOf(e) == typedesc_t::INT; }
bool TypeChecker::hasClockType(const expression_t& e) { return kindOf(e) == typedesc_t::CLOCK; }
bool TypeChecker::hasDiffType(const expression_t& e) { return kindOf(e) == typedesc_t::DIFF; }
bool TypeChecker::hasCostType(const expression_t& e) { return kindOf(e) == typedesc_t::COST; }
bool TypeChecker::hasRecordType(const expression_t& e) { return kindOf(e) == typedesc_t::RECORD; }
bool TypeChecker::fitsValue(const expression_t& e) { return isIntOrBoolKind(kindOf(e)); }

// From here each test widens the one before: values fit an invariant, invariants fit a guard,
// guards fit a constraint.
bool TypeChecker::fitsInvariant(const expression_t& e) { return fitsValue(e) || kindOf(e) == typedesc_t::INVARIANT; }

// This one stands beside the ladder: an invariant with a rate is accepted here but fits neither a
// guard nor a constraint.
bool TypeChecker::fitsInvariantWithRate(const expression_t& e) {
    return fitsInvariant(e) || kindOf(e) == typedesc_t::INVARIANT_WITH_RATE;
}

bool TypeChecker::fitsGuard(const expression_t& e) { return fitsInvariant(e) || kindOf(e) == typedesc_t::GUARD; }

bool TypeChecker::fitsConstraint(const expression_t& e) {
    return fitsGuard(e) || kindOf(e) == typedesc_t::CONSTRAINT;
}

// ---- type relations -----------------------------------------------------------

int32_t TypeChecker::channelKind(const typedesc_t& type) {
    // The order matters: a channel that is both urgent and broadcast gives 0, not 1.
    if (type.hasPrefix(prefix_t::URGENT)) return 0;
    if (type.hasPrefix(prefix_t::BROADCAST)) return 1;
    return 2;
}

bool TypeChecker::sameType(const typedesc_t& first, const typedesc_t& second) {
    // Beyond plain equality only scalars can be the same type, and then only if both bounds come
    // from the same place in the source. Two separate declarations of scalar[3] are therefore
    // different types.
    if (first == second) return true;
    if (first.getBase() != typedesc_t::SCALAR || second.getBase() != typedesc_t::SCALAR) return false;
    const auto a = first.getRange();
    const auto b = second.getRange();
    if (a.first.empty() || b.first.empty()) return false;
    return sameBound(a.first, b.first) && sameBound(a.second, b.second);
}

bool TypeChecker::sameArraySize(const typedesc_t& first, const typedesc_t& second) {
    // Integer sizes are compared by the structure of their bounds, not by value: an upper bound
    // written N - 1 differs from 3 even when N is 4.
    if (first.getBase() == typedesc_t::INT && second.getBase() == typedesc_t::INT) return equalBounds(first, second);
    return isScalarOrIntKind(first.getBase()) && isScalarOrIntKind(second.getBase()) && sameType(first, second);
}

bool TypeChecker::typesMatch(const typedesc_t& first, const typedesc_t& second) const {
    // Arrays of arrays are compared level by level in a loop: no limit of
    // the grammar bounds their depth.
    typedesc_t one = first;
    typedesc_t other = second;
    // The loop ends as soon as one side is no array. If the other side still is one, none of the
    // tests below accepts the pair and the result is false.
    while (one.getBase() == typedesc_t::ARRAY && other.getBase() == typedesc_t::ARRAY) {
        if (!sameArraySize(one.getArraySize(), other.getArraySize())) return false;
        one = one.getSub();
        other = other.getSub();
    }
    const typedesc_t a = one.getBase();
    const typedesc_t b = other.getBase();
    // Ranges are ignored here, so int[0,5] matches int[0,9] and also bool.
    if (isIntOrBoolKind(a) && isIntOrBoolKind(b)) return true;
    if (a == typedesc_t::CLOCK && b == typedesc_t::CLOCK) return true;
    if (a == typedesc_t::CHANNEL && b == typedesc_t::CHANNEL) {
        return one.hasPrefix(prefix_t::URGENT) == other.hasPrefix(prefix_t::URGENT) &&
               one.hasPrefix(prefix_t::BROADCAST) == other.hasPrefix(prefix_t::BROADCAST);
    }
    if (a == typedesc_t::RECORD && b == typedesc_t::RECORD) return one.getRecordFields() == other.getRecordFields();
    if (isScalarOrIntKind(a) && isScalarOrIntKind(b)) return sameType(one, other);
    return false;
}

// Unlike typesMatch this depends on direction: a clock takes an integer or boolean, but an integer
// does not take a clock. Whole arrays and clock-to-clock assignments are refused.
bool TypeChecker::canAssign(const typedesc_t& target, const typedesc_t& value) const {
    const typedesc_t a = target.getBase();
    const typedesc_t b = value.getBase();
    if (a == typedesc_t::CLOCK && isIntOrBoolKind(b)) return true;
    if (isIntOrBoolKind(a) && isIntOrBoolKind(b)) return true;
    if (a == typedesc_t::RECORD && b == typedesc_t::RECORD) return target.getRecordFields() == value.getRecordFields();
    if (isScalarOrIntKind(a) && isScalarOrIntKind(b)) return sameType(target, value);
    return false;
}

// ---- references --------------------------------------------------------------------

bool TypeChecker::isAssignable(const expression_t& e) const {
    const int32_t kind = e.getKind();
    switch (kind) {
    case kind_t::IDENTIFIER: {
        const symbolref_t symbol = e.getSymbol();
        // A name can be barred from assignment without being constant, by its entry in
        // readOnlyNames_.
        return !symbol.getType().hasPrefix(prefix_t::CONSTANT) && readOnlyNames_.count(symbol) == 0;
    }
    case kind_t::ARRAY:
    case kind_t::DOT:
    case kind_t::PREINCREMENT:
    case kind_t::PREDECREMENT:
        // An element, a field or a prefix step is as assignable as the variable beneath it, so the
        // walk goes on to the first operand.
        return isAssignable(e[0]);
    case kind_t::COMMA:
        // A comma expression denotes its right operand; the left one does not matter.
        return isAssignable(e[1]);
    case kind_t::INLINEIF: {
        if (!isAssignable(e[1]) || !isAssignable(e[2])) return false;
        // Either branch may be assigned, so both must hold the same values.
        const typedesc_t first = stripArrays(e[1].getSymbol().getType());
        // For c ? x : y with x of int[0,5] and y of int[0,7] the answer is false, because a value
        // such as 6 fits only one of them. Array layers are dropped first so that the element
        // ranges are compared.
        const typedesc_t second = stripArrays(e[2].getSymbol().getType());
        return first.getBase() != typedesc_t::INT || equalBounds(first, second);
    }
    default:
        // An assignment denotes its left side, so that side decides.
        return isAssignmentKind(kind) && isAssignable(e[0]);
    }
}

// Tells whether the expression denotes the same variable in every state. Unlike isAssignable it
// tests array indices and ignores readOnlyNames_.
bool TypeChecker::isFixedReference(const expression_t& e) const {
    const int32_t kind = e.getKind();
    switch (kind) {
    case kind_t::IDENTIFIER:
        return !e.getSymbol().getType().hasPrefix(prefix_t::CONSTANT);
    case kind_t::ARRAY:
        // With a variable i, a[2] is fixed but a[i] is not, since i may select another element in
        // each state.
        return isFixedReference(e[0]) && !dependsOnPersistent(e[1]);
    case kind_t::DOT:
    case kind_t::PREINCREMENT:
    case kind_t::PREDECREMENT:
        return isFixedReference(e[0]);
    case kind_t::COMMA:
        return isFixedReference(e[1]);
    default:
        return isAssignmentKind(kind) && isFixedReference(e[0]);
    }
}

// Changes to variables outside the persistent set do not count as effects here.
bool TypeChecker::isEffectFree(const expression_t& e) const {
    return !e.changesVariable(persistentVariables.variables);
}

bool TypeChecker::dependsOnPersistent(const expression_t& e) const {
    return e.dependsOn(persistentVariables.variables);
}

}  // namespace VORN
