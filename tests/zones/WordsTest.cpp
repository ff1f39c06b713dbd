// The word primitives behind every matrix copy and comparison.

#include <gtest/gtest.h>

#include <vector>

#include "zones/Words.h"

namespace zones {
namespace {

TEST(Words, CopyGivesTheSameResultOnBothSidesOfTheBlockCopyThreshold) {
    // Besides the empty and the one-word copy, the counts take 179, 180 and 181, one to either
    // side of 180.
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{179}, std::size_t{180},
                              std::size_t{181}}) {
        SCOPED_TRACE(count);
        // The extra word at each end is a guard: it stays -5 in both targets, so a copy that
        // starts early or runs one word over makes the whole-vector comparison fail.
        std::vector<int32_t> source(count + 2), copied(count + 2, -5), looped(count + 2, -5);
        for (std::size_t k = 0; k < source.size(); ++k) source[k] = static_cast<int32_t>(k * 2654435761u);
        copyWords(copied.data() + 1, source.data() + 1, count);
        for (std::size_t k = 0; k < count; ++k) looped[k + 1] = source[k + 1];
        EXPECT_EQ(copied, looped);
    }
}

TEST(Words, FillAndAllEqual) {
    std::vector<int32_t> words(7, 0);
    fillWords(words.data(), 6, 9);
    EXPECT_TRUE(wordsAllEqual(words.data(), 6, 9));
    // The seventh word was left at 0, so taking it in breaks the match.
    EXPECT_FALSE(wordsAllEqual(words.data(), 7, 9));
    EXPECT_EQ(words[6], 0);
    // An empty range matches whatever the value, even though the first word is 9, not 1.
    EXPECT_TRUE(wordsAllEqual(words.data(), 0, 1));
}

TEST(Words, ArraysEqualByAddressNullAndContents) {
    const int32_t a[] = {1, 2, 3};
    const int32_t same[] = {1, 2, 3};
    const int32_t other[] = {1, 2, 4};
    EXPECT_TRUE(wordArraysEqual(a, a, 3));
    EXPECT_TRUE(wordArraysEqual(nullptr, nullptr, 3));
    EXPECT_FALSE(wordArraysEqual(a, nullptr, 3));
    EXPECT_FALSE(wordArraysEqual(nullptr, a, 3));
    EXPECT_TRUE(wordArraysEqual(a, same, 3));
    EXPECT_FALSE(wordArraysEqual(a, other, 3));
    // The arrays differ only at index 2, which a count of 2 leaves out.
    EXPECT_TRUE(wordArraysEqual(a, other, 2));
}

}  // namespace
}  // namespace zones
