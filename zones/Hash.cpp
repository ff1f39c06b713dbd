#include "zones/Hash.h"

#include <cstring>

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

constexpr uint64_t kLaneMultiplier = 0x9E3779B97F4A7C15ull;

inline uint64_t rotateLeft(uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

// One word pair into a lane. The rotation brings the well-mixed high bits
// of the product down to where the next pair lands.
inline uint64_t absorb(uint64_t lane, uint64_t pair) { return rotateLeft((lane ^ pair) * kLaneMultiplier, 29); }

// The finaliser of MurmurHash3's 64-bit variant: every input bit reaches
// every output bit.
inline uint64_t avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

uint32_t hashWordsInLanes(const uint32_t* words, uint32_t count) {
    uint64_t lanes[4] = {count, 0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull};
    uint32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t pair;
            std::memcpy(&pair, words + k + 2 * lane, sizeof pair);
            lanes[lane] = absorb(lanes[lane], pair);
        }
    }
    // Up to seven words left: pairs into the lanes in turn, a last single
    // word alone (the count in lane 0 tells keys of other lengths apart).
    for (int lane = 0; k < count; ++lane) {
        uint64_t pair = words[k++];
        if (k < count) pair |= static_cast<uint64_t>(words[k++]) << 32;
        lanes[lane] = absorb(lanes[lane], pair);
    }
    const uint64_t h = lanes[0] ^ rotateLeft(lanes[1], 16) ^ rotateLeft(lanes[2], 32) ^ rotateLeft(lanes[3], 48);
    const uint64_t mixed = avalanche(h);
    return static_cast<uint32_t>(mixed >> 32) ^ static_cast<uint32_t>(mixed);
}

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
