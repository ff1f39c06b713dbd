#pragma once

#include <cstdint>

namespace zones {

// 32-bit hash of `count` 32-bit words, seeded with `initval` (Bob Jenkins'
// lookup2 mix). Nine words per step; the tail is mixed in groups of three,
// last group first. No words hash to `initval` unchanged.
uint32_t hashWords(const uint32_t* words, uint32_t count, uint32_t initval);

}  // namespace zones
