#pragma once

// What an action threw, as text, for tests that compare failures by table.

#include <functional>
#include <string>

#include "base/Bug.h"
#include "model/RuntimeError.h"

namespace compiler_test {

// "Bug: <message>", "RuntimeError: <message>",
// "CannotEvaluateExpression: <message>" followed by " at <position>" when
// withPosition is set, or "nothing".
inline std::string thrownBy(const std::function<void()>& action, bool withPosition = true) {
    try {
        action();
    } catch (const base::Bug& bug) {
        return std::string("Bug: ") + bug.what();
    } catch (const model::RuntimeError& error) {
        return std::string("RuntimeError: ") + error.what();
    } catch (const model::CannotEvaluateExpression& failure) {
        return std::string("CannotEvaluateExpression: ") + failure.what() +
               (withPosition ? " at " + std::to_string(failure.getExpression()) : std::string());
    }
    return "nothing";
}

}  // namespace compiler_test
