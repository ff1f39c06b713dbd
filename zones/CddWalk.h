#pragma once

// Inside the diagram package: the steps of the operations that walk
// diagrams with an explicit stack of frames instead of recursion. A frame
// is resumed with the result of the call it asked for and answers its next
// step: another call, or the frame's own result.

#include "zones/Cdd.h"

namespace zones::cdd {

enum Stage : uint8_t { kStart, kFirst, kNext, kLow, kHigh };

struct Step {
    bool done;
    ddref_t result;  // when done
    ddref_t x;       // the operands of the call asked for
    ddref_t y;
};

inline Step call(ddref_t x, ddref_t y = ddNull) { return Step{false, ddNull, x, y}; }
inline Step finish(ddref_t result) { return Step{true, result, ddNull, ddNull}; }

}  // namespace zones::cdd
