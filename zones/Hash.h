#pragma once

#include <cstdint>

namespace zones {

// 32-bit hash of `count` 32-bit words, seeded with `initval` (Bob Jenkins'
// lookup2 mix). Nine words per step; the tail is mixed in groups of three,
// last group first. No words hash to `initval` unchanged.
uint32_t hashWords(const uint32_t* words, uint32_t count, uint32_t initval);

// 32-bit hash of `count` 32-bit words for a table of many long keys, such
// as whole zone matrices: four independent 64-bit lanes take two words per
// step each (multiply, rotate), so that the work per word is a fraction of
// hashWords', and a final mix spreads every word over every bit of the
// result, the top bits included. Its values differ from hashWords'; a
// table must use one of the two throughout.
uint32_t hashWordsInLanes(const uint32_t* words, uint32_t count);

}  // namespace zones
