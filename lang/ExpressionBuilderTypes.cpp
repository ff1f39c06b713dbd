#include "base/Bug.h"
#include "lang/ExpressionBuilder.h"
#include "lang/TypeException.h"

using base::Bug;

namespace VORN {

namespace {

// The bounds of an int declared without a range.
constexpr int32_t kDefaultIntBound = 32767;

// The prefix bits a declaration prefix gives a type of the base, or -1 when
// that base does not take the prefix.
int32_t prefixBits(int prefix, const typedesc_t& base) {
    if (base == typedesc_t::VOID || base == typedesc_t::CLOCK || base == typedesc_t::SCALAR ||
        base == typedesc_t::COST) {
        return prefix == 0 ? 0 : -1;
    }
    if (base == typedesc_t::INT || base == typedesc_t::BOOL || base == typedesc_t::ARRAY ||
        base == typedesc_t::RECORD) {
        switch (prefix) {
        case 0: return 0;
        case 1: return prefix_t::CONSTANT;
        case 8: return prefix_t::META;
        default: return -1;
        }
    }
    if (base == typedesc_t::CHANNEL) {
        switch (prefix) {
        case 0: return 0;
        case 2: return prefix_t::URGENT;
        case 4: return prefix_t::BROADCAST;
        case 6: return prefix_t::URGENT | prefix_t::BROADCAST;
        default: return -1;
        }
    }
    return -1;
}

}  // namespace

typedesc_t ExpressionBuilder::applyPrefix(int prefix, const typedesc_t& type) {
    const int32_t bits = prefixBits(prefix, type.getBase());
    if (bits < 0) {
        reportError("Invalid prefix");
        return type;
    }
    return bits == 0 ? type : type.setPrefix(true, bits);
}

void ExpressionBuilder::typeName(int prefix, const char* name, int rangeCount) {
    symbolref_t symbol;
    if (!resolveName(name, symbol) || symbol.getType().getBase() != typedesc_t::TYPEDEF) {
        // The declarators that follow still find a type; the range
        // expressions stay where they are.
        typeFragments_.push(typedesc_t::VOID);
        throw TypeException("Identifier is undeclared or not a type name");
    }
    if (rangeCount < 0) throw Bug("typeName with %d range bounds", rangeCount);
    const auto bounds = static_cast<size_t>(rangeCount);
    fragments_.require(bounds);

    typedesc_t type = symbol.getType().getSub();
    if (type == typedesc_t::SCALAR) {
        if (rangeCount == 1) {
            // A scalar set of size n ranges over 0 to n - 1.
            const expression_t size = fragments_[0];
            const expression_t last = expression_t::createBinary(size.getPosition(), kind_t::MINUS, size,
                                                                 makeConstant(1), typedesc_t::UNKNOWN);
            type = typedesc_t::createScalarSet(makeConstant(0), last);
        } else {
            reportError("Scalarset must have a size");
        }
    } else if (type == typedesc_t::INT && rangeCount == 2) {
        type = typedesc_t::createInteger(fragments_[1], fragments_[0]);
    } else if (rangeCount != 0) {
        // A user type name stands for a type of its own, never for the
        // built-in INT, so a range on it lands here too.
        reportError("Invalid number of arguments for this type");
    } else if (type == typedesc_t::INT && prefix != 1) {
        type = typedesc_t::createInteger(makeConstant(-kDefaultIntBound), makeConstant(kDefaultIntBound));
    }
    fragments_.pop(bounds);
    typeFragments_.push(applyPrefix(prefix, type));
}

}  // namespace VORN
