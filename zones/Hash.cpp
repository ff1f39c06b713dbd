#include "zones/Hash.h"

namespace zones {

namespace {

constexpr uint32_t kGoldenRatio = 0x9E3779B9u;

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}

}  // namespace

uint32_t hashWords(const uint32_t* words, uint32_t count, uint32_t initval) {
    uint32_t a = kGoldenRatio;
    uint32_t b = count + kGoldenRatio;
    uint32_t c = initval;
    uint32_t left = count;
    for (; left >= 9; left -= 9, words += 9) {
        for (int group = 0; group < 3; ++group) {
            a += words[3 * group];
            b += words[3 * group + 1];
            c += words[3 * group + 2];
            mix(a, b, c);
        }
    }
    // The tail, in groups of three from its start, mixed last group first.
    if (left > 0) {
        for (uint32_t start = (left - 1) / 3 * 3;; start -= 3) {
            uint32_t size = left - start < 3 ? left - start : 3;
            a += words[start];
            if (size > 1) b += words[start + 1];
            if (size > 2) c += words[start + 2];
            mix(a, b, c);
            if (start == 0) break;
        }
    }
    return c;
}

}  // namespace zones
