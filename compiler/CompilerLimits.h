#pragma once

// What the compiler refuses to build, in one place. A model that passes a
// limit is client input like any other bad model: compiling it ends in a
// RuntimeError with the message given here, which the server answers as an
// error reply, and the compiler never gets as far as exhausting memory or
// running for hours.
//
// Two limits of the runtime tables apply as well, with their own messages:
// - clocks: ClockInfo::kMaxClocks (255, the reference clock included, the
//   verifier's hidden clocks too): "Cannot handle systems with more than 254
//   clocks" (model/GlobalTables.h);
// - locations: ControlStateVector::kMaxLocations (65535 over all processes):
//   "Cannot handle systems with more than 65535 locations"
//   (model/ControlState.h). The compiler counts the locations of the whole
//   model in 64 bits and refuses too many before it makes the System.

#include <cstdint>

#include "model/FormulaSize.h"

namespace compiler {

struct CompilerLimits {
    // Slots of the variable table: every declared leaf, constant slot,
    // function parameter and local and temporary takes one. Checked when a
    // declaration has been sized, before any of its initial values are
    // collected or its slots added.
    static constexpr uint32_t kMaxVariableSlots = uint32_t{1} << 22;  // 4,194,304

    // Instances a quantifier unrolls into byte code, multiplied by those of
    // the quantifiers around it in the same expression. Checked before the
    // first instance is compiled.
    static constexpr uint64_t kMaxQuantifierInstances = uint64_t{1} << 16;  // 65,536

    // Runtime edges of the whole model, every combination of select values
    // counting as one. Checked for each edge before its selects are
    // expanded.
    static constexpr uint32_t kMaxEdges = uint32_t{1} << 20;  // 1,048,576

    // Parts of one state formula (an invariant, a clock guard, a property):
    // its clock constraints, tests and deadlock atoms, counted alike for a
    // formula and its negation (model/FormulaSize.h). Checked as the
    // formula grows; past it, model::FormulaTooLarge.
    static constexpr uint64_t kMaxFormulaParts = model::kMaxFormulaParts;

    // Instructions a call with constant arguments may run when it is
    // evaluated for the range of its value. Not a refusal: a call that runs
    // longer gets the range of its function's returns instead, so that a
    // long or endless loop in a function costs the compiler a bounded time.
    static constexpr uint64_t kMaxCallEvaluationSteps = 100000;
};

// The refusals of the slot and edge limits, with their messages: a
// RuntimeError "Too many variable slots (more than N)" or "Too many edges
// (more than N)".
[[noreturn]] void refuseSlots();
[[noreturn]] void refuseEdges();

}  // namespace compiler
