#pragma once

#include <ostream>

#include "model/System.h"

namespace server {

// The names a client needs to show and edit states of the compiled model,
// as the last part of a model reply: the variable list (integer variables in
// table order, then the meta variables whose names do not begin with "#"),
// the clock list (clock-number order, the reference clock first, the hidden
// clock left out), then per process its name, its template's name and its
// (parameter, argument) pairs in the order the compiler recorded them, and a
// closing ".". Reads the process-wide tables, which hold `system`'s layout.
void printModelNames(std::ostream& out, const model::System& system);

}  // namespace server
