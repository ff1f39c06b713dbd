// Whether the compiled model may set a clock to a value other than 0. The
// model checker asks before it searches over difference constraints: that
// search is exact only when clocks are never set to anything but 0, and
// otherwise its verdicts may only say "maybe".
//
// The flag is computed while updates are compiled, so that it sees what
// runs: every select combination of an edge with its values in place, the
// before-update and the after-update, each with its names resolving where
// it is compiled. It errs on the side of "may": a value without a range
// counts, and so does a call of a function that assigns a clock anything
// but 0.

#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"

using namespace model;

using VORN::expression_t;
using VORN::kind_t;
using VORN::typedesc_t;

namespace compiler {

void Compiler::noteClockAssignments(const expression_t& update) {
    if (!nonZeroClockAssignment_ && (assignsNonZeroClock(update) || callsClockAssigningFunction(update)))
        nonZeroClockAssignment_ = true;
}

bool Compiler::assignsNonZeroClock(const expression_t& expression) {
    if (expression.empty()) return false;
    const int32_t kind = expression.getKind();
    if (kind == kind_t::ASSIGN && expression[0].getType().getBase() == typedesc_t::CLOCK) {
        try {
            if (analyser_->getRange(expression[1]).upper >= 1) return true;
        } catch (const UndefinedRangeException&) {
            return true;
        }
    }
    for (uint32_t k = 0; k < expression.operandCount(); ++k)
        if (assignsNonZeroClock(expression[k])) return true;
    return false;
}

}  // namespace compiler
