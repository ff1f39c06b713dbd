/*
 * Turns the declaration callbacks into types, symbols and variables. The type being declared stays
 * on top of `typeFragments_` while its names are handled one after another, and the matching End
 * callback pops it; array sizes and initialisers come from `fragments_`. Record fields gather
 * below that type until `typeStruct` collects them. Faults that still allow a usable declaration
 * go to `reportError`, others leave as `TypeException`, and impossible counts or kinds raise
 * `Bug`.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "lang/Expression.h"
#include "lang/TypeException.h"
#include "lang/parser/SystemBuilder.h"

using base::Bug;

namespace VORN {

namespace {

// An unbounded type is recognised by its empty first bound.
bool hasRange(const typedesc_t& type) { return !type.getRange().first.empty(); }

}  // namespace

void SystemBuilder::requireRangedScalar(const typedesc_t& type) {
    const typedesc_t base = type.getBase();
    if (base != typedesc_t::SCALAR && base != typedesc_t::INT) throw TypeException("Scalar type expected");
    if (!hasRange(type)) throw TypeException("Range expected");
}

// ---- record types -----------------------------------------------------------

void SystemBuilder::structField(const char* name, int dims) {
    const typedesc_t type = typeFragments_[0].type;
    const typedesc_t field = applyArrayDimensions(type, dims);
    // The field's entry goes below the type it was declared with, which the
    // next name of the same line uses too.
    typeFragments_[0] = TypeFragment{field, name};
    // For `int a, b[2];` the stack grows from int to a, int and then to a, b, int, so each name
    // finds the plain type on top again.
    typeFragments_.push(type);
    if (type.hasPrefix(prefix_t::CONSTANT)) throw TypeException("Constant fields not allowed in struct");
    const typedesc_t base = getElementType(field).getBase();
    if (base != typedesc_t::RECORD && base != typedesc_t::SCALAR && base != typedesc_t::INT &&
        base != typedesc_t::BOOL) {
        throw TypeException("Invalid type in structure");
    }
}

// Drops the declared type and leaves the field entries on top, where `typeStruct` counts them.
void SystemBuilder::structFieldEnd() { typeFragments_.pop(); }

void SystemBuilder::typeStruct(int prefix, int fieldCount) {
    if (fieldCount < 0) throw Bug("typeStruct with %d fields", fieldCount);
    // Never more than the stack holds, whatever a broken text left counted.
    const size_t count = std::min(static_cast<size_t>(fieldCount), typeFragments_.size());
    scope_t fields = scope_t::create();
    // Index 0 is the top, the last field declared. Counting down from the deepest entry, 2, 1, 0
    // for three fields, keeps the declaration order.
    for (size_t i = count; i > 0; --i) {
        const TypeFragment& entry = typeFragments_[i - 1];
        fields.addSymbol(entry.label ? *entry.label : std::string(), entry.type, nullptr);
    }
    typeFragments_.pop(count);
    // The record takes the place of its fields on the stack, so it can serve as the type of a
    // declaration or of an outer field.
    typeFragments_.push(applyPrefix(prefix, typedesc_t::createRecord(fields)));
}

// ---- type names -------------------------------------------------------------

void SystemBuilder::declTypeDef(const char* name, int dims) {
    const typedesc_t type = applyArrayDimensions(typeFragments_[0].type, dims);
    // Inside a function the innermost scope is a block's; elsewhere it is a
    // frame unless a failed quantifier left its scope open.
    if (!function_) restoreFrameDepth();
    scopes_.back().addSymbol(name, typedesc_t::createTypeName(type), nullptr);
}

void SystemBuilder::declTypeDefEnd() { typeFragments_.pop(); }

// ---- variables ----------------------------------------------------------------

void SystemBuilder::declVar(const char* name, int dims, bool hasInit) {
    typeFragments_.require(1);
    // Everything needed is checked before the first pop: `int a[2][3]` with an initialiser needs
    // three expressions, the initialiser and two sizes.
    fragments_.require(static_cast<size_t>(hasInit) + static_cast<size_t>(dims > 0 ? dims : 0));
    // The initialiser lies above the sizes. Left there, it would be taken for the innermost array
    // size.
    const expression_t initialiser = hasInit ? popExpression() : expression_t();

    typedesc_t type = typeFragments_[0].type;
    if (type.getBase() == typedesc_t::INT && type.hasPrefix(prefix_t::CONSTANT) && hasRange(type)) {
        reportError("Constant must not have a range specification");
        // The declaration goes on with a plain constant int, without the range. This happens
        // before the array levels are added, while the base is still INT.
        type = typedesc_t::INT.setPrefix(true, prefix_t::CONSTANT);
    }
    type = applyArrayDimensions(type, dims);
    // Arrays are judged by their elements, so an array of clocks follows the rules for clocks. The
    // constant flag can still be read from `type`, because `applyArrayDimensions` keeps it on
    // every level.
    const typedesc_t base = getElementType(type).getBase();
    const bool inFunction = getCurrentFunction() != nullptr;

    // A fault reported in these branches does not stop the declaration: the variable is still
    // added below. Only a type that matches no branch returns without one.
    if (base == typedesc_t::CLOCK) {
        if (inFunction) reportError("Clock declarations are not allowed inside functions");
        if (hasInit) reportError("Clocks cannot have initialisers");
    } else if (base == typedesc_t::RECORD || base == typedesc_t::INT || base == typedesc_t::BOOL) {
        if (type.hasPrefix(prefix_t::CONSTANT) && !hasInit) reportError("Constants must have an initialiser");
    } else if (base == typedesc_t::CHANNEL) {
        if (inFunction) reportError("Channel declarations are not allowed inside functions");
        if (hasInit) reportError("Channels cannot have initialisers");
    } else if (base == typedesc_t::COST) {
        if (inFunction) reportError("Cost variable declarations are not allowed inside functions");
        if (hasInit) reportError("Costs cannot have initialisers");
    } else if (base == typedesc_t::SCALAR) {
        if (hasInit) reportError("Scalars cannot yet have initialisers");
    } else {
        reportError("Cannot declare variable of this type");
        return;
    }

    if (inFunction) {
        // A local variable goes into the innermost scope, that of the current block; others go to
        // the open template or the globals.
        system_->newLocalVariable(getCurrentFunction(), scopes_.back(), type, name, initialiser);
    } else {
        system_->newVariable(getCurrentDeclarations(), type, name, initialiser);
    }
}

// Runs once per line: `int a, b;` calls `declVar` twice over the same type, then pops it here.
void SystemBuilder::declVarEnd() { typeFragments_.pop(); }

// ---- initialisers -----------------------------------------------------------

void SystemBuilder::declFieldInit(const char* name) {
    // The name travels in the element's type: for a field x with value 3, the type becomes a
    // record whose one field x has the type of 3. `declInitialieserList` unpacks it again.
    expression_t element = fragments_[0];
    scope_t field = scope_t::create();
    field.addSymbol(name, element.getType(), nullptr);
    element.setType(typedesc_t::createRecord(field));
}

void SystemBuilder::declInitialieserList(int count) {
    if (count < 0) throw Bug("initialiser list of %d elements", count);
    const auto n = static_cast<size_t>(count);
    fragments_.require(n);
    std::vector<expression_t> elements;
    elements.reserve(n);
    scope_t fields = scope_t::create();
    // The deepest entry is the first element written, so counting down restores the written order.
    for (size_t i = n; i > 0; --i) {
        expression_t element = fragments_[i - 1];
        // Each element carries its name in a one-field record type: move the
        // name to the list's type and give the element its own type back.
        const scope_t named = element.getType().getRecordFields();
        if (named.getSize() > 0) {
            const symbolref_t field = named.getSymbol(0);
            fields.addSymbol(field.getName(), field.getType(), nullptr);
            element.setType(field.getType());
        } else {
            // An unnamed element still gets a field, so that field i of the list's type describes
            // element i.
            fields.addSymbol("", element.getType(), nullptr);
        }
        elements.push_back(element);
    }
    // Popped only now, because the loop's indexes count from the top and would shift with every
    // pop.
    fragments_.pop(n);
    fragments_.push(expression_t::createNary(span_, kind_t::LIST, elements, typedesc_t::createRecord(fields)));
}

// ---- progress measures and updates ---------------------------------------------

void SystemBuilder::declProgress(bool hasGuard) {
    // One check covers both expressions, so a missing guard is noticed before the measure is
    // popped.
    fragments_.require(hasGuard ? 2 : 1);
    const expression_t measure = popExpression();
    // The guard was pushed before the measure and so comes off second; without one an empty
    // expression is passed on.
    const expression_t guard = hasGuard ? popExpression() : expression_t();
    system_->newProgressMeasure(getCurrentDeclarations(), guard, measure);
}

void SystemBuilder::beforeUpdate() { system_->setBeforeUpdate(popExpression()); }

void SystemBuilder::afterUpdate() { system_->setAfterUpdate(popExpression()); }

void SystemBuilder::priorityFirst(const char*) { throw TypeException("Priority syntax disabled"); }
void SystemBuilder::priorityEqual(const char*) { throw TypeException("Priority syntax disabled"); }
void SystemBuilder::priorityLess(const char*) { throw TypeException("Priority syntax disabled"); }

// ---- parameters -------------------------------------------------------------------

void SystemBuilder::declParameter(const char* name, int kind, int dims) {
    // Kind 0 passes by value, 1 declares a template set and 2 passes by reference.
    if (kind < 0 || kind > 2) throw Bug("parameter kind %d", kind);
    const typedesc_t type = typeFragments_[0].type;

    if (kind == 1) {
        if (dims != 0) {
            // The sizes are of no use to a refused parameter.
            fragments_.pop(std::min(static_cast<size_t>(dims > 0 ? dims : 0), fragments_.size()));
            throw TypeException("Cannot define template set over arrays");
        }
        requireRangedScalar(type);
        // Template sets have to precede ordinary parameters, so one ordinary parameter already
        // collected is enough to refuse the set.
        if (parameters_.getSize() != 0) throw TypeException("Template set declaration must be first");
        templateSet_.addSymbol(name, type, nullptr);
        return;
    }

    // Arrays are always passed by reference.
    if (type.getBase() == typedesc_t::ARRAY || dims != 0) {
        if (kind == 2) reportError("declaration of array of references");
        kind = 2;
    }
    // The reference flag is set after wrapping and so sits on the whole array, not on its
    // elements.
    const typedesc_t parameter = applyArrayDimensions(type, dims).setPrefix(kind == 2, prefix_t::REFERENCE);
    // Added before the check below, so that the name is known even when the parameter is refused.
    parameters_.addSymbol(name, parameter, nullptr);
    // Arrays became kind 2 above and skip this check: `clock c` is refused by value, while `clock
    // c[2]` is accepted as a reference.
    if (kind == 0) {
        const typedesc_t base = getElementType(parameter).getBase();
        if (base == typedesc_t::CHANNEL || base == typedesc_t::CLOCK) {
            throw TypeException("Value parameters of this type are not allowed");
        }
    }
}

void SystemBuilder::declParameterEnd() { typeFragments_.pop(); }

}  // namespace VORN
