#include "verifier/TextFaults.h"

#include "compiler/ExpressionAnalyser.h"
#include "model/RuntimeError.h"

namespace verifier {

void recordTextFault(VORN::TimedAutomataSystem& model) {
    try {
        throw;
    } catch (const model::CannotEvaluateExpression& failure) {
        // The failing expression's span; code that knows only where it
        // starts gives it one character.
        model.recordError(static_cast<int32_t>(failure.getExpression()), static_cast<int32_t>(failure.getEnd()),
                          failure.what());
    } catch (const compiler::UndefinedRangeException& failure) {
        if (!failure.located()) throw;
        model.recordError(failure.span().start, failure.span().end, kNoRangeMessage);
    }
}

}  // namespace verifier
