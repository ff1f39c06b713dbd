// Faults of the model text that the compiler finds become errors of the
// model record at their place; every other failure passes on unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/ExpressionAnalyser.h"
#include "lang/TimedAutomataSystem.h"
#include "model/RuntimeError.h"
#include "verifier/TextFaults.h"

namespace {

// What recordTextFault made of the exception the action threw: the error it
// recorded as "start end message", or "passed on".
std::string recorded(const std::function<void()>& action) {
    VORN::TimedAutomataSystem record;
    record.recordPosition(0, 0, 1, "/nta/declaration");
    try {
        try {
            action();
        } catch (...) {
            verifier::recordTextFault(record);
        }
    } catch (...) {
        return record.getErrors().empty() ? "passed on" : "recorded and passed on";
    }
    if (record.getErrors().size() != 1) return std::to_string(record.getErrors().size()) + " errors";
    const VORN::diagnostic_t& error = record.getErrors().front();
    return std::to_string(error.start) + " " + std::to_string(error.end) + " " + error.message;
}

TEST(TextFaults, AreRecordedAtTheirPlaceAndNothingElseIs) {
    EXPECT_EQ(recorded([] { throw model::CannotEvaluateExpression("Division by zero", 40); }),
              "40 41 Division by zero");
    EXPECT_EQ(recorded([] { throw model::CannotEvaluateExpression("Clock bound out of range", 40, 52); }),
              "40 52 Clock bound out of range");
    EXPECT_EQ(recorded([] { throw compiler::UndefinedRangeException(VORN::position_t{12, 19}); }),
              std::string("12 19 ") + verifier::kNoRangeMessage);
    EXPECT_EQ(recorded([] { throw compiler::UndefinedRangeException(); }), "passed on");
    EXPECT_EQ(recorded([] { throw model::RuntimeError("Too many edges (more than %u)", 1u); }), "passed on");
    EXPECT_EQ(recorded([] { throw std::logic_error("internal"); }), "passed on");
}

}  // namespace
