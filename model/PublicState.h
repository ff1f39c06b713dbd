#pragma once

#include <cstdint>

#include "zones/Dbm.h"

namespace model {

class ControlState;
class GlobalState;

// What compiled guards, invariants, updates and state formulas see of a
// symbolic state. GlobalState is the full state; other implementations record
// the constraints and resets an update would make instead of applying them.
// States are never deleted through this interface: its destructor is
// protected and not virtual, which also lets GlobalState forbid deletion
// outright (a class with a virtual destructor must have a usable operator
// delete).
class PublicState {
public:
    // The integer values, indexed by the integer table's indices.
    virtual int32_t* integers() = 0;
    // The meta values, indexed by the meta table's indices.
    virtual int32_t* metas() = 0;
    // Adds n clock constraints to the zone; false when it became empty.
    // Throws ClockBoundsTooLarge, with the zone lost, where the zone library
    // cannot hold the result.
    virtual bool constrain(const zones::constraint_t* constraints, int n) = 0;
    // Sets one clock to a value; may throw as constrain.
    virtual void resetClock(int clock, int32_t value) = 0;
    // The current location of the process at that position of the System.
    virtual ControlState* location(int process) = 0;
    // The GlobalState behind this interface, null when there is none.
    virtual GlobalState* globalState() = 0;

protected:
    ~PublicState() = default;
};

}  // namespace model
