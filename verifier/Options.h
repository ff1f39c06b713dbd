#pragma once

#include <cstdint>

namespace verifier {

// The search options of one verification. The server keeps one copy and
// every model checker takes its own copy when it is built.
struct Options {
    int32_t representation;    // 0 DBM, 1 compact, 2 under-approximation (bit-state), 3 over-approximation (convex hull)
    int32_t order;             // 0 breadth first, 1 depth first, 2 random depth first
    int32_t trace;             // 0 none, 1 some, 2 shortest, 3 fastest
    int32_t reduction;         // 0 none, 1 conservative, 2 aggressive
    int32_t passedSetSize;     // size hint for the passed lists
    int32_t reserved0;         // never read
    uint8_t reportEvaluationErrors;  // non-zero: evaluation failures also go to standard error
    uint8_t reuse;             // non-zero: a search may be continued for the next property
    uint8_t verbose;           // its negation is the search's "silent" setting
    uint8_t reserved1;         // never read
    int32_t normalisationMode; // 0 automatic, 1 difference, 2 local, 3 local LU, 4 none
};

// The values of `representation` and `trace` that the checker treats apart.
inline constexpr int32_t kCompactRepresentation = 1;
inline constexpr int32_t kUnderApproximation = 2;
inline constexpr int32_t kOverApproximation = 3;
inline constexpr int32_t kShortestTrace = 2;
inline constexpr int32_t kFastestTrace = 3;

}  // namespace verifier
