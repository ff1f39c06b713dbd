#pragma once

// The state formulas of the runtime model: clock constraints and their
// conjunctions, discrete conditions, and the connectives over them.

#include "model/AbstractTCTLExpression.h"
#include "model/ClockConstraint.h"
#include "model/ClockExpr.h"
#include "model/TCTLConnectives.h"
#include "model/TCTLExpressionAdaptor.h"

namespace model {



}  // namespace model
