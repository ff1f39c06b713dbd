#pragma once

#include <climits>
#include <cstdint>

namespace VORN {

// A closed range of int32 values [lower, upper]. It is empty when lower is
// greater than upper; the default range (INT_MAX, INT_MIN) is the neutral
// start of a join.
struct intrange_t {
    int32_t lower;
    int32_t upper;

    constexpr intrange_t() : lower(INT_MAX), upper(INT_MIN) {}
    constexpr explicit intrange_t(int32_t value) : lower(value), upper(value) {}
    constexpr intrange_t(int32_t lowerBound, int32_t upperBound) : lower(lowerBound), upper(upperBound) {}

    constexpr bool operator==(const intrange_t& other) const = default;

    // (the larger of the lowers, the smaller of the uppers); may be empty.
    intrange_t intersect(const intrange_t& other) const;
    intrange_t operator&(const intrange_t& other) const { return intersect(other); }

    // The hull of both ranges, gaps included. An empty range other than the
    // default one still contributes its bounds.
    intrange_t join(const intrange_t& other) const;
    intrange_t operator|(const intrange_t& other) const { return join(other); }

    bool contains(int32_t value) const { return lower <= value && value <= upper; }
    // True when `other` lies within this range.
    bool contains(const intrange_t& other) const { return lower <= other.lower && other.upper <= upper; }

    bool isEmpty() const { return lower > upper; }

    // The number of values: 0 when empty, up to 2^32 for the full int32
    // range, so the count needs 64 bits.
    uint64_t size() const;
};

}  // namespace VORN
