#pragma once

// The one text that refuses a clock bound the zone library cannot take,
// shared by the type checker, which finds constant bounds in the model
// text, and the compiler, which finds the bounds a range puts beyond.

#include <cstdint>
#include <string>

namespace zones {

// The message for a bound whose every value, `lower` to `upper`, lies beyond
// one end of -kMaxConstant..kMaxConstant: "Clock bound out of range:
// 2147483647 is above the limit 536870911", or with a range "Clock bound out
// of range: 536870912 to 536870913 is above the limit 536870911"; below the
// range the limit is -kMaxConstant.
std::string boundBeyondLimitMessage(int32_t lower, int32_t upper);

}  // namespace zones
