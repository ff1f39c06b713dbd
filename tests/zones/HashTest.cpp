#include <gtest/gtest.h>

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

}  // namespace
