#pragma once

#include "model/RuntimeError.h"

namespace search {

// The error of a question about a state's deadlocked part that would need
// more than the limits of DeadlockedZones.h allow.
inline constexpr const char* kDeadlockTooLarge =
    "Deadlocked part too large: more than 1000 zones or 300000000 steps";

// A state whose deadlocked part is past those limits. It is an answer about
// that state, as ClockBoundsTooLarge is, and no fault of the server's: the
// client gets the message as it is, and the server goes on.
class DeadlockTooLarge : public model::RuntimeError {
public:
    DeadlockTooLarge() : RuntimeError("%s", kDeadlockTooLarge) {}
};

}  // namespace search
