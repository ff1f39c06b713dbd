#pragma once

// The one error of the zone library.

#include <exception>

namespace zones {

// What BoundOverflow says, and what the runtime model reports for it.
inline constexpr const char* kBoundOverflowMessage = "Clock bounds too large for the zone library";

// A zone operation would have to hold a clock bound that no 32-bit word can:
// the exact result has a finite bound beyond kMinFinite..kMaxFinite. Rather
// than return a loosened zone, which would read as holding valuations the
// exact zone does not, the operation throws this. The matrix it worked on
// is then no zone to go on with (a closure leaves it describing its input,
// not closed; a reset leaves it half written): the caller drops it.
class BoundOverflow : public std::exception {
public:
    const char* what() const noexcept override;
};

// Throws BoundOverflow; out of line so that the hot paths that may need it
// stay small.
[[noreturn]] [[gnu::cold]] void throwBoundOverflow();

}  // namespace zones
