// The type checker refuses a constant clock bound beyond the zone range so
// that syntaxCheck finds it, and the compiler refuses it too when it forms
// the constraint: both must agree on every comparison, with the same text at
// the same place, since the one gathers the bound as the other does. Random
// comparisons of clocks and constant numbers, both sides, every operator.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/parser/TypeChecker.h"
#include "tests/compiler/CompiledSystem.h"
#include "tests/compiler/ThrownBy.h"

namespace compiler_test {
namespace {

const std::string kBoundModel =
    "clock x, y; clock cc[2]; const int K = 600000000; const int L[2] = {-536870912, 29};\n"
    "process P() { state A; init A; } system P;";

// One side of a comparison: up to three terms joined by + or -, each a clock
// or a constant number near the ends of the range (shifted, named, wrapping
// past the word).
std::string randomSide(std::mt19937& random) {
    static const std::vector<std::string> terms = {
        "x",          "y",          "cc[1]",      "0",          "7",           "536870911",
        "536870912",  "K",          "L[0]",       "1 << L[1]",  "(1 << 29)",   "-536870911",
        "2147483647", "2000000000", "(-2147483647 - 1)", "1073741823", "(K - 63129089)", "K * 4"};
    std::string side;
    const int count = 1 + static_cast<int>(random() % 3);
    for (int term = 0; term < count; ++term) {
        if (term > 0) side += random() % 2 == 0 ? " + " : " - ";
        side += terms[random() % terms.size()];
    }
    return side;
}

TEST(ClockBoundAgreement, TheTypeCheckerRefusesTheConstantBoundsTheCompilerRefuses) {
    static const char* const comparisons[] = {" < ", " <= ", " == ", " != ", " >= ", " > "};
    CompiledSystem compiled(kBoundModel);
    VORN::TypeChecker checker(&compiled.model);
    std::mt19937 random(48);
    int refused = 0;
    int taken = 0;
    for (int attempt = 0; attempt < 4000; ++attempt) {
        const std::string text = randomSide(random) + comparisons[random() % 6] + randomSide(random);
        VORN::expression_t comparison;
        try {
            comparison = compiled.parse(text);
        } catch (const std::runtime_error&) {
            continue;  // not a clock comparison the language takes (x + y, two numbers)
        }
        if (comparison.getType().getBase() == VORN::typedesc_t::BOOL) continue;
        const std::string byCompiler =
            thrownBy([&] { compiled.compiler->compileTCTLExpression(comparison); });

        const size_t before = compiled.model.getErrors().size();
        checker.checkClockBounds(comparison);
        const auto& errors = compiled.model.getErrors();
        std::string byChecker = "nothing";
        if (errors.size() > before) {
            ASSERT_EQ(errors.size(), before + 1) << text;
            byChecker = "CannotEvaluateExpression: " + errors.back().message + " at " +
                        std::to_string(errors.back().start);
            EXPECT_EQ(errors.back().end, comparison.getPosition().end) << text;
        }
        EXPECT_EQ(byChecker, byCompiler) << text;
        (byCompiler == "nothing" ? taken : refused) += 1;
    }
    // Enough of either kind for the agreement to mean something.
    EXPECT_GT(refused, 300);
    EXPECT_GT(taken, 300);
}

}  // namespace
}  // namespace compiler_test
