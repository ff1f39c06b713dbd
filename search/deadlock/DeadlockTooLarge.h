#pragma once

#include <cstdint>

#include "model/RuntimeError.h"

namespace search {

// The most zones the deadlocked (or live) part of one state is cut into, and
// so the most parts of one state a reply carries.
inline constexpr int kMaxDeadlockedZones = 1000;

// The most steps of zone work (about one bound read or written each) one
// question may take.
inline constexpr int64_t kMaxZoneSteps = 300000000;

// The error of a question about a state's deadlocked part that would need
// more than the limits above allow; it names them, so keep the two in step.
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
