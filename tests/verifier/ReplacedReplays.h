#pragma once

// The replays of a deadlock check's choice of crossings replaced for a test
// (verifier::widenedReachForTests), which reaches the checker's ways out of
// the choice (one that crosses nothing new, a limit met while choosing)
// that no small model reaches for certain. Every replaced replay is
// counted, and one past a bound that no check whose rounds end comes near
// throws: rounds that never end fail the test instead of hanging it.

#include <stdexcept>

#include "verifier/FindReplay.h"

namespace verifiertest {

// Replays replaced since the last ReplacedReplays began.
inline int replacedReplays = 0;

// Counts a replaced replay; throws std::logic_error past the bound.
inline void countReplacedReplay() {
    // Far more replays than a check makes where its rounds end.
    constexpr int kReplaysOfEndingRounds = 5000;
    if (++replacedReplays > kReplaysOfEndingRounds)
        throw std::logic_error("the rounds of a deadlock check go on past every crossing");
}

// The replays replaced by `replacement` (none for null) for as long as it
// lives.
class ReplacedReplays {
public:
    explicit ReplacedReplays(verifier::WidenedReachForTests replacement) {
        replacedReplays = 0;
        verifier::widenedReachForTests = replacement;
    }
    ~ReplacedReplays() { verifier::widenedReachForTests = nullptr; }
    ReplacedReplays(const ReplacedReplays&) = delete;
    ReplacedReplays& operator=(const ReplacedReplays&) = delete;
};

}  // namespace verifiertest
