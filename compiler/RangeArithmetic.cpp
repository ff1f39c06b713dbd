#include "compiler/RangeArithmetic.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <initializer_list>

#include "base/Bug.h"
#include "compiler/WrappingArithmetic.h"
#include "lang/Expression.h"

using base::Bug;

using VORN::intrange_t;
using VORN::kind_t;

namespace compiler {

namespace ranges {

namespace {

bool isSingle(const intrange_t& range) { return range.lower == range.upper; }

intrange_t single(int32_t value) { return intrange_t(value); }

// The range spanned by the values.
intrange_t spanOf(std::initializer_list<int64_t> values) {
    return fromWide(std::min(values), std::max(values));
}

int64_t magnitude(int32_t value) { return value < 0 ? -int64_t{value} : int64_t{value}; }

// The exact value of two single operands as the machine computes it; false
// where the machine fails.
bool exactValue(int32_t kind, int32_t a, int32_t b, int32_t& value) {
    switch (kind) {
    case kind_t::PLUS: value = wrapping::plus(a, b); return true;
    case kind_t::MINUS: value = wrapping::minus(a, b); return true;
    case kind_t::MULT: value = wrapping::mult(a, b); return true;
    case kind_t::DIV:
        if (b == 0) return false;
        value = wrapping::divide(a, b);
        return true;
    case kind_t::MOD:
        if (b == 0) return false;
        value = wrapping::remainder(a, b);
        return true;
    case kind_t::BIT_AND: value = a & b; return true;
    case kind_t::BIT_OR: value = a | b; return true;
    case kind_t::BIT_XOR: value = a ^ b; return true;
    case kind_t::BIT_LSHIFT:
        if (b < 0) return false;
        value = wrapping::shiftLeft(a, b);
        return true;
    case kind_t::BIT_RSHIFT:
        if (b < 0) return false;
        value = wrapping::shiftRight(a, b);
        return true;
    case kind_t::AND: value = a != 0 && b != 0 ? 1 : 0; return true;
    case kind_t::OR: value = a != 0 || b != 0 ? 1 : 0; return true;
    case kind_t::MIN: value = std::min(a, b); return true;
    case kind_t::MAX: value = std::max(a, b); return true;
    case kind_t::LT: value = a < b ? 1 : 0; return true;
    case kind_t::LEQ: value = a <= b ? 1 : 0; return true;
    case kind_t::EQ: value = a == b ? 1 : 0; return true;
    case kind_t::NEQ: value = a != b ? 1 : 0; return true;
    case kind_t::GEQ: value = a >= b ? 1 : 0; return true;
    case kind_t::GT: value = a > b ? 1 : 0; return true;
    default: throw Bug("No range for operator %d", kind);
    }
}

intrange_t quotient(const intrange_t& left, const intrange_t& right) {
    if (right.lower == 0 && right.upper == 0) return intrange_t();  // every run divides by zero
    if (right.lower < 0 && right.upper > 0) {
        // Divisors -1 and 1 keep the dividend's magnitude, larger ones
        // shrink it.
        const int64_t largest = std::max(magnitude(left.lower), magnitude(left.upper));
        return fromWide(-largest, largest);
    }
    // 0 is a bound at most: the nearest divisors that do not fail.
    const int64_t first = right.lower == 0 ? 1 : right.lower;
    const int64_t last = right.upper == 0 ? -1 : right.upper;
    return spanOf({left.lower / first, left.lower / last, left.upper / first, left.upper / last});
}

intrange_t remainder(const intrange_t& left, const intrange_t& right) {
    if (right.lower == 0 && right.upper == 0) return intrange_t();
    // The remainder has the dividend's sign and a smaller magnitude than
    // the divisor.
    const int64_t largest = std::max(magnitude(right.lower), magnitude(right.upper));
    return fromWide(std::min<int64_t>(0, std::max<int64_t>(left.lower, -largest)),
                    std::max<int64_t>(0, std::min<int64_t>(left.upper, largest)));
}

// With k the number of binary digits of the largest magnitude, every operand
// is a (k + 1)-bit two's-complement value, and so is every result of &, |
// and ^ on such values; on non-negative operands it is non-negative.
intrange_t bitwise(const intrange_t& left, const intrange_t& right) {
    const int64_t largest = std::max({magnitude(left.lower), magnitude(left.upper), magnitude(right.lower),
                                      magnitude(right.upper)});
    const int digits = std::bit_width(static_cast<uint64_t>(largest));
    const int64_t power = int64_t{1} << digits;
    const bool nonNegative = left.lower >= 0 && right.lower >= 0;
    return fromWide(nonNegative ? 0 : -power, power - 1);
}

// The counts a shift by a count in the range applies: negative counts fail,
// the others act modulo 32. False when every count fails.
bool shiftCounts(const intrange_t& counts, int64_t& first, int64_t& last) {
    first = std::max<int64_t>(counts.lower, 0);
    last = counts.upper;
    if (first > last) return false;
    if (first / 32 != last / 32) {
        // The counts wrap past a multiple of 32.
        first = 0;
        last = 31;
    } else {
        first %= 32;
        last %= 32;
    }
    return true;
}

// Shifting is monotone in the value and, for a value of fixed sign, in the
// count, so the extremes lie at the corners.
intrange_t shift(int32_t kind, const intrange_t& left, const intrange_t& right) {
    int64_t first = 0;
    int64_t last = 0;
    if (!shiftCounts(right, first, last)) return intrange_t();
    if (kind == kind_t::BIT_LSHIFT) {
        // Exact products: a corner beyond the int range means the machine
        // loses bits, and the result is the whole range.
        return spanOf({left.lower * (int64_t{1} << first), left.lower * (int64_t{1} << last),
                       left.upper * (int64_t{1} << first), left.upper * (int64_t{1} << last)});
    }
    return spanOf({int64_t{left.lower} >> first, int64_t{left.lower} >> last, int64_t{left.upper} >> first,
                   int64_t{left.upper} >> last});
}

intrange_t logical(int32_t kind, const intrange_t& left, const intrange_t& right) {
    // The right operand only runs when the left one does not decide.
    if (kind == kind_t::AND) {
        return truthValues(canBeZero(left) || (canBeNonZero(left) && canBeZero(right)),
                           canBeNonZero(left) && canBeNonZero(right));
    }
    return truthValues(canBeZero(left) && canBeZero(right),
                       canBeNonZero(left) || (canBeZero(left) && canBeNonZero(right)));
}

intrange_t comparison(int32_t kind, const intrange_t& left, const intrange_t& right) {
    switch (kind) {
    case kind_t::LT: return intrange_t(left.upper < right.lower, left.lower < right.upper);
    case kind_t::LEQ: return intrange_t(left.upper <= right.lower, left.lower <= right.upper);
    case kind_t::GEQ: return intrange_t(right.upper <= left.lower, right.lower <= left.upper);
    case kind_t::GT: return intrange_t(right.upper < left.lower, right.lower < left.upper);
    default: break;
    }
    const bool meet = !left.intersect(right).isEmpty();
    // The caller handles two single values, so here some pair of values
    // differs.
    return kind == kind_t::EQ ? truthValues(true, meet) : truthValues(meet, true);
}

}  // namespace

intrange_t full() { return intrange_t(INT_MIN, INT_MAX); }

intrange_t fromWide(int64_t lower, int64_t upper) {
    if (lower < INT_MIN || upper > INT_MAX) return full();
    return intrange_t(static_cast<int32_t>(lower), static_cast<int32_t>(upper));
}

intrange_t hull(const intrange_t& first, const intrange_t& second) {
    if (first.isEmpty()) return second;
    if (second.isEmpty()) return first;
    return intrange_t(std::min(first.lower, second.lower), std::max(first.upper, second.upper));
}

bool canBeZero(const intrange_t& range) { return range.contains(0); }

bool canBeNonZero(const intrange_t& range) { return !range.isEmpty() && !(range.lower == 0 && range.upper == 0); }

intrange_t truthValues(bool canBeFalse, bool canBeTrue) {
    if (!canBeFalse && !canBeTrue) return intrange_t();
    return intrange_t(canBeFalse ? 0 : 1, canBeTrue ? 1 : 0);
}

intrange_t negation(const intrange_t& operand) {
    if (operand.isEmpty()) return intrange_t();
    if (isSingle(operand)) return single(wrapping::negate(operand.lower));
    return fromWide(-int64_t{operand.upper}, -int64_t{operand.lower});
}

intrange_t logicalNot(const intrange_t& operand) {
    return truthValues(canBeNonZero(operand), canBeZero(operand));
}

intrange_t truth(const intrange_t& operand) { return truthValues(canBeZero(operand), canBeNonZero(operand)); }

intrange_t binary(int32_t kind, const intrange_t& left, const intrange_t& right) {
    if (kind == kind_t::AND || kind == kind_t::OR) return logical(kind, left, right);
    if (left.isEmpty() || right.isEmpty()) return intrange_t();
    if (isSingle(left) && isSingle(right)) {
        int32_t value = 0;
        return exactValue(kind, left.lower, right.lower, value) ? single(value) : intrange_t();
    }
    switch (kind) {
    case kind_t::PLUS: return fromWide(int64_t{left.lower} + right.lower, int64_t{left.upper} + right.upper);
    case kind_t::MINUS: return fromWide(int64_t{left.lower} - right.upper, int64_t{left.upper} - right.lower);
    case kind_t::MULT:
        return spanOf({int64_t{left.lower} * right.lower, int64_t{left.lower} * right.upper,
                       int64_t{left.upper} * right.lower, int64_t{left.upper} * right.upper});
    case kind_t::DIV: return quotient(left, right);
    case kind_t::MOD: return remainder(left, right);
    case kind_t::BIT_AND:
    case kind_t::BIT_OR:
    case kind_t::BIT_XOR: return bitwise(left, right);
    case kind_t::BIT_LSHIFT:
    case kind_t::BIT_RSHIFT: return shift(kind, left, right);
    case kind_t::MIN: return intrange_t(std::min(left.lower, right.lower), std::min(left.upper, right.upper));
    case kind_t::MAX: return intrange_t(std::max(left.lower, right.lower), std::max(left.upper, right.upper));
    case kind_t::LT:
    case kind_t::LEQ:
    case kind_t::EQ:
    case kind_t::NEQ:
    case kind_t::GEQ:
    case kind_t::GT: return comparison(kind, left, right);
    default: throw Bug("No range for operator %d", kind);
    }
}

}  // namespace ranges

}  // namespace compiler
