#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "zones/Hash.h"

namespace {

TEST(HashWords, KnownValues) {
    struct Case {
        std::vector<uint32_t> words;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {{}, 5, 5},
        {{1, 2, 3}, 0, 0x7c2ba399u},
        {{1, 2, 3, 4}, 0, 0x79ae3e94u},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0x3994fdf1u},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 7, 0xff470f7fu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zones::hashWords(c.words.data(), static_cast<uint32_t>(c.words.size()), c.seed), c.hash)
            << c.words.size() << " words";
    }
}

// The lane hash keys a table by whole zone matrices: a key that differs in
// any one word, or in its length, must hash apart, wherever the word falls
// (the pairs of the four lanes or the tail after them), and keys that
// differ only in small values must spread over the top bits, which pick
// the bucket.
TEST(HashWordsInLanes, EveryWordAndTheLengthCountAndTheTopBitsSpread) {
    for (uint32_t count = 1; count <= 40; ++count) {
        std::vector<uint32_t> key(count);
        for (uint32_t k = 0; k < count; ++k) key[k] = 0x10000 * k + 7;
        const uint32_t hash = zones::hashWordsInLanes(key.data(), count);
        for (uint32_t k = 0; k < count; ++k) {
            for (uint32_t flip : {1u, 0x80000000u}) {
                std::vector<uint32_t> changed = key;
                changed[k] ^= flip;
                EXPECT_NE(zones::hashWordsInLanes(changed.data(), count), hash) << count << " words, word " << k;
            }
        }
        std::vector<uint32_t> longer = key;
        longer.push_back(0);
        EXPECT_NE(zones::hashWordsInLanes(longer.data(), count + 1), hash) << count << " words";
    }

    // 4096 keys of 81 words (a matrix of dimension 9) that differ in two
    // small entries: 256 buckets by the top 8 bits get 16 each on average.
    std::array<int, 256> buckets{};
    std::vector<uint32_t> matrix(81, 1);
    for (uint32_t a = 0; a < 64; ++a) {
        for (uint32_t b = 0; b < 64; ++b) {
            matrix[10] = a;
            matrix[80] = b;
            ++buckets[zones::hashWordsInLanes(matrix.data(), 81) >> 24];
        }
    }
    EXPECT_GT(*std::min_element(buckets.begin(), buckets.end()), 0);
    EXPECT_LT(*std::max_element(buckets.begin(), buckets.end()), 40);
}

}  // namespace
