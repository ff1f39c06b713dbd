#include "verifier/TextFaults.h"

#include "compiler/ExpressionAnalyser.h"
#include "model/RuntimeError.h"

namespace verifier {

void recordTextFault(VORN::TimedAutomataSystem& model) {
    try {
        throw;
    } catch (const model::CannotEvaluateExpression& failure) {
        // The code only knows where the failing expression starts: the
        // error spans its first character.
        const auto start = static_cast<int32_t>(failure.getExpression());
        model.recordError(start, start + 1, failure.what());
    } catch (const compiler::UndefinedRangeException& failure) {
        if (!failure.located()) throw;
        model.recordError(failure.span().start, failure.span().end, kNoRangeMessage);
    }
}

}  // namespace verifier
