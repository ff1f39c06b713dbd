#pragma once

// Primitives over arrays of 32-bit words, shared by the zone code and the
// zone storage. Matrix copies go through copyWords.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zones {

// Copies of this many words or more use a block copy, shorter ones a word
// loop that beats the call for the small matrices of typical models.
inline constexpr std::size_t kBlockCopyWords = 180;

inline void fillWords(int32_t* words, std::size_t count, int32_t value) {
    for (std::size_t k = 0; k < count; ++k) words[k] = value;
}

// The arrays must not overlap.
inline void copyWords(int32_t* destination, const int32_t* source, std::size_t count) {
    if (count >= kBlockCopyWords) {
        std::memcpy(destination, source, count * sizeof(int32_t));
        return;
    }
    for (std::size_t k = 0; k < count; ++k) destination[k] = source[k];
}

inline bool wordsAllEqual(const int32_t* words, std::size_t count, int32_t value) {
    for (std::size_t k = 0; k < count; ++k)
        if (words[k] != value) return false;
    return true;
}

// True for one address (two null pointers included), false when exactly one
// is null, else true when the `count` words are equal. Equality of words is
// equality of their bytes, which the library compares many at a time.
inline bool wordArraysEqual(const int32_t* a, const int32_t* b, std::size_t count) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return std::memcmp(a, b, count * sizeof(int32_t)) == 0;
}

}  // namespace zones
