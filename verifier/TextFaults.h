#pragma once

// Failures of compiling a model or a property that the model text itself
// causes, and that point at the place in it: compile-time evaluation that
// fails (a division by zero in an array size, a clock bound beyond what the
// zone library takes) and a range the analyser cannot give. They are
// answered as errors of the text, with element path, line and column like
// the loader's own, never as an exception's bare name.

#include "lang/TimedAutomataSystem.h"

namespace verifier {

// The message of a located range failure.
inline constexpr const char* kNoRangeMessage = "Cannot determine the range of values of this expression";

// To be called in a catch (...) block: when the exception in flight is such
// a fault (CannotEvaluateExpression, a located UndefinedRangeException), it
// is recorded as an error of `model` at its place and the call returns;
// anything else is thrown again.
void recordTextFault(VORN::TimedAutomataSystem& model);

}  // namespace verifier
