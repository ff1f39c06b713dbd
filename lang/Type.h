#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lang/CountedHandle.h"

namespace VORN {

class expression_t;
class scope_t;
class TypeNode;

// Prefix bits of a type. Kept in a struct scope so that they stay plain
// ints and do not collide with the expression kinds (both have a CONSTANT).
struct prefix_t {
    enum : int32_t {
        URGENT = 1,
        COMMITTED = 2,
        CONSTANT = 4,
        BROADCAST = 8,
        REFERENCE = 16,
        META = 32,
        WINNING = 64,
        LOSING = 128,
    };
};

// A counted handle to a type node. Types compare by node identity; what kind
// of type a node is, is told by its base, one of the built-in constants below
// (a built-in type is its own base).
//
// Every accessor is safe on the empty handle: it answers empty handles, an
// empty pair of bounds, false, or the text "null".
class typedesc_t : public CountedHandle<TypeNode> {
public:
    constexpr typedesc_t() = default;

    bool operator==(const typedesc_t& other) const { return identity() == other.identity(); }
    bool operator!=(const typedesc_t& other) const { return identity() != other.identity(); }

    // The built-in type that says what kind of type this is.
    typedesc_t getBase() const;
    // Element type of an array, return type of a function, named type of a
    // type name; empty otherwise. getReturnType is the same read.
    typedesc_t getSub() const;
    typedesc_t getReturnType() const { return getSub(); }
    // Fields of a record, parameters of a function or template, frame of a
    // process; empty otherwise. The three are the same read. Two record
    // types have the same fields exactly when these scopes are the same.
    scope_t getFrame() const;
    scope_t getRecordFields() const;
    scope_t getParameters() const;
    // Size type of an array; its range gives the indexes.
    typedesc_t getArraySize() const;
    // The (lower, upper) bound expressions of an integer or scalar-set type;
    // both empty when the type has no range.
    std::pair<expression_t, expression_t> getRange() const;

    // True when any of the given prefix bits is set.
    bool hasPrefix(int32_t bits) const;
    // A new node equal to this one in every field, with `bits` set (on) or
    // cleared (off); this type is unchanged, so a prefixed INT is no longer
    // identical to INT although its base is.
    typedesc_t setPrefix(bool on, int32_t bits) const;

    // The type text used in messages, for example "int(0,5)&",
    // "bool[int(0,1)][int(0,2)]" or "struct { int x; bool y; }".
    std::string toString() const;

    static typedesc_t createInteger(const expression_t& lower, const expression_t& upper);
    static typedesc_t createScalarSet(const expression_t& lower, const expression_t& upper);
    static typedesc_t createRecord(const scope_t& fields);
    static typedesc_t createFunction(const scope_t& parameters, const typedesc_t& returnType);
    static typedesc_t createArray(const typedesc_t& size, const typedesc_t& element);
    static typedesc_t createTypeName(const typedesc_t& named);
    static typedesc_t createTemplate(const scope_t& parameters);
    static typedesc_t createProcess(const scope_t& frame);

    // The built-in base types. They are constant-initialised, so they are
    // valid before any dynamic initialiser runs, and they are never freed.
    static const typedesc_t INT;
    static const typedesc_t BOOL;
    static const typedesc_t CLOCK;
    static const typedesc_t CHANNEL;
    static const typedesc_t SCALAR;
    static const typedesc_t RECORD;
    static const typedesc_t ARRAY;
    static const typedesc_t FUNCTION;
    static const typedesc_t TEMPLATE;
    static const typedesc_t PROCESS;
    static const typedesc_t INSTANCE;
    static const typedesc_t LOCATION;
    static const typedesc_t TYPEDEF;
    static const typedesc_t VOID;
    static const typedesc_t CONSTRAINT;
    static const typedesc_t GUARD;
    static const typedesc_t INVARIANT;
    static const typedesc_t INVARIANT_WITH_RATE;
    static const typedesc_t DIFF;
    static const typedesc_t RATE;
    static const typedesc_t COST;
    static const typedesc_t UNKNOWN;

private:
    friend class TypeNode;
    // Defined where TypeNode is complete.
    constexpr typedesc_t(TypeNode* node, Adopt adopt);
    typedesc_t(TypeNode* node, Share share);
    // A new node without prefix bits holding the given fields.
    static typedesc_t make(const typedesc_t& base, const typedesc_t& sub, const scope_t& frame,
                           const typedesc_t& size, const expression_t& lower, const expression_t& upper);
};

}  // namespace VORN
