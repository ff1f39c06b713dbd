// Random expressions checked against what they compute: every value a
// compiled expression gives on a state lies within the analyser's range for
// it, and compile-time evaluation agrees with the model language's constant
// interpreter, on values and on failures.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "lang/Interpreter.h"
#include "model/RuntimeError.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/ThrownBy.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

using VORN::expression_t;
using VORN::intrange_t;

struct TriedVariable {
    std::string name;
    std::vector<int32_t> values;  // the values runs try
};

std::vector<int32_t> valuesFrom(int32_t lower, int32_t upper) {
    std::vector<int32_t> values;
    for (int32_t value = lower; value <= upper; ++value) values.push_back(value);
    return values;
}

// Writes random expression texts over the given leaves.
class ExpressionWriter {
public:
    ExpressionWriter(std::vector<std::string> leaves, std::string array, unsigned seed)
        : leaves_(std::move(leaves)), array_(std::move(array)), random_(seed) {}

    // An expression at most `depth` operators deep.
    std::string write(int depth) {
        if (depth == 0 || pick(4) == 0) return leaf();
        static const char* const binary[] = {"+",  "-",  "*",  "/",  "%",  "&",  "|", "^",  "<<", ">>",
                                             "<?", ">?", "==", "!=", "<",  "<=", ">", ">=", "&&", "||"};
        // Built by appending, not with + after a literal, which GCC 12
        // wrongly warns about (-Wrestrict) in optimised builds.
        std::string text;
        switch (pick(8)) {
        case 0: return wrapped("-(", write(depth - 1), ")");
        case 1: return wrapped("!(", write(depth - 1), ")");
        case 2:
            text = wrapped("(", write(depth - 1), " ? ");
            text += write(depth - 1);
            text += " : ";
            text += write(depth - 1);
            text += ')';
            return text;
        case 3:
            if (!array_.empty()) return wrapped(array_ + "[", write(depth - 1), "]");
            [[fallthrough]];
        default:
            text = wrapped("(", write(depth - 1), " ");
            text += binary[pick(std::size(binary))];
            text += ' ';
            text += write(depth - 1);
            text += ')';
            return text;
        }
    }

    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }

private:
    static std::string wrapped(std::string before, const std::string& inner, const char* after) {
        before += inner;
        before += after;
        return before;
    }

    std::string leaf() {
        if (pick(3) == 0) return std::to_string(pick(10));
        return leaves_[pick(leaves_.size())];
    }

    std::vector<std::string> leaves_;
    std::string array_;
    std::mt19937 random_;
};

// Runs the compiled expression on every combination of the variables'
// values that it names, and checks each value a run gives against the
// range.
// False when the type checker refuses the text (a constant index outside
// the array, for one).
bool checkEveryValuation(CompiledModel& compiled, const std::string& text, const std::vector<TriedVariable>& variables) {
    SCOPED_TRACE(text);
    expression_t expression;
    try {
        expression = compiled.parse(text);
    } catch (const std::runtime_error&) {
        return false;
    }
    const intrange_t range = compiled.analyser().getRange(expression);
    const ExpressionHandle runnable = compiled.compiler->makeExpression(expression);
    std::vector<const TriedVariable*> named;
    for (const TriedVariable& variable : variables)
        if (text.find(variable.name) != std::string::npos) named.push_back(&variable);

    std::vector<size_t> choice(named.size(), 0);
    for (;;) {
        compiled.reset();
        for (size_t k = 0; k < named.size(); ++k) compiled.integer(named[k]->name) = named[k]->values[choice[k]];
        try {
            const int32_t value = runnable->evaluate(compiled.state);
            if (!range.contains(value)) {
                std::string valuation;
                for (size_t k = 0; k < named.size(); ++k)
                    valuation += " " + named[k]->name + "=" + std::to_string(named[k]->values[choice[k]]);
                ADD_FAILURE() << value << " outside [" << range.lower << ", " << range.upper << "] at" << valuation;
                return true;
            }
        } catch (const CannotEvaluateExpression&) {
            // A run that fails gives no value.
        }
        size_t k = 0;
        while (k < named.size() && ++choice[k] == named[k]->values.size()) choice[k++] = 0;
        if (k == named.size()) return true;
    }
}

TEST(RangeSoundness, RandomExpressionsOverSmallRanges) {
    CompiledModel compiled("int[-4,4] v1; int[0,8] v2; int[-1,5] v3; int[-8,0] v4; bool bb;\n"
                           "const int CA[4] = {-3, 0, 5, 2};");
    compiled.layOut();
    const std::vector<TriedVariable> variables = {{"v1", valuesFrom(-4, 4)}, {"v2", valuesFrom(0, 8)},
                                              {"v3", valuesFrom(-1, 5)}, {"v4", valuesFrom(-8, 0)},
                                              {"bb", valuesFrom(0, 1)}};
    ExpressionWriter writer({"v1", "v2", "v3", "v4", "bb"}, "CA", 20261);
    int checked = 0;
    for (int round = 0; round < 400; ++round) checked += checkEveryValuation(compiled, writer.write(4), variables);
    EXPECT_GT(checked, 300);
}

TEST(RangeSoundness, RandomUpdatesOverTheWidestRanges) {
    CompiledModel compiled("int[-2147483647,2147483647] wa, wb; int[0,2147483647] wc; bool bb;");
    compiled.layOut();
    const std::vector<int32_t> extremes = {INT_MIN + 1, -1, 0, 1, INT_MAX};
    const std::vector<TriedVariable> variables = {
        {"wa", extremes}, {"wb", extremes}, {"wc", {0, 1, INT_MAX}}, {"bb", {0, 1}}};
    ExpressionWriter writer({"wa", "wb", "wc"}, "", 4711);
    static const char* const updates[] = {"wa += ", "wa -= ", "wa *= ", "wa /= ", "wa %= ", "wa &= ",
                                          "wa |= ", "wa ^= ", "wa <<= ", "wa >>= ", "wa = ", "wc += ",
                                          "wc -= ", "wc *= ", "bb = ", ""};
    static const char* const steps[] = {"wa++", "++wa", "wa--", "--wa", "wc++", "++wc", "wc--", "--wc"};
    for (const char* step : steps) EXPECT_TRUE(checkEveryValuation(compiled, step, variables));
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string root = updates[writer.pick(std::size(updates))];
        checked += checkEveryValuation(compiled, root + writer.write(3), variables);
    }
    EXPECT_GT(checked, 250);
}

// Each call's range against the values its function returns when run, for
// every valuation of the variables its arguments name: sound, and as tight
// as the function allows.
TEST(RangeSoundness, CallsGiveTheValuesTheirFunctionsReturn) {
    CompiledModel compiled(
        "int[-4,4] v1; int[0,8] v2; int[0,7] g;\n"
        "int three() { return 3; }\n"
        "int add(int[0,5] a, int[0,5] b) { return a + b; }\n"
        "int pick(int[0,3] i) { if (i == 0) return 10; else if (i == 1) return -4; return i * 2; }\n"
        "int scaled(int[0,3] n) { int[0,20] t = n * 5; return t + 1; }\n"
        "bool odd(int[-9,9] n) { return n % 2; }\n"
        "int twice(int[-4,4] a) { return 2 * a; }\n"
        "int nested(int[0,2] b) { return twice(b) + twice(1); }\n"
        "int readG() { return g + 1; }\n"
        "int viaRef(int[0,8] &r) { return r * 3; }\n"
        "int withConst(const int c) { return c; }\n"
        "int withRangedConst(const int[0,3] c) { return c; }\n"
        "int divide(int[0,4] d) { return 12 / d; }\n"
        "int slow() { int[0,6] s = 0; for (k : int[0,99999]) s = (s + k) % 7; return s; }\n"
        "int clamp(int[-4,4] a) { return a < 0 ? 0 : a; }\n");
    compiled.layOut();
    const intrange_t whole(INT_MIN, INT_MAX);
    const struct {
        std::string call;
        intrange_t range;
        std::vector<std::string> varied;
    } rows[] = {
        {"three()", {3, 3}, {}},
        {"add(v2, 1)", {0, 10}, {"v2"}},
        {"add(2, 3)", {5, 5}, {}},
        {"pick(v2)", {-4, 10}, {"v2"}},
        {"pick(1)", {-4, -4}, {}},
        {"scaled(v2)", {1, 21}, {"v2"}},
        {"odd(v1)", {0, 1}, {"v1"}},
        {"odd(3)", {1, 1}, {}},
        {"nested(v2)", {-6, 10}, {"v2"}},
        {"nested(1)", {4, 4}, {}},
        // Reads the state: the values of its return expression.
        {"readG()", {1, 8}, {"g"}},
        {"viaRef(v2)", {0, 24}, {"v2"}},
        {"withConst(v1)", whole, {"v1"}},
        {"withConst(5)", {5, 5}, {}},
        // Nothing holds a constant to its type's range: it has the value
        // it is given, 8 too.
        {"withRangedConst(v2)", whole, {"v2"}},
        // Fails when run: the values of its returns, where it does not.
        {"divide(v2)", {3, 12}, {"v2"}},
        {"divide(0)", {3, 12}, {}},
        // Runs past the steps a range may take.
        {"slow()", {0, 6}, {}},
        {"clamp(v1)", {-4, 4}, {"v1"}},
        {"three() + add(1, v1 + 1) * 2", {3, 23}, {"v1"}},
    };
    const std::map<std::string, std::vector<int32_t>> values = {
        {"v1", valuesFrom(-4, 4)}, {"v2", valuesFrom(0, 8)}, {"g", valuesFrom(0, 7)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const expression_t call = compiled.parse(row.call);
        const intrange_t range = compiled.analyser().getRange(call);
        EXPECT_EQ(range, row.range);
        const ExpressionHandle runnable = compiled.compiler->makeExpression(call);
        std::vector<size_t> choice(row.varied.size(), 0);
        int runs = 0;
        for (;;) {
            compiled.reset();
            for (size_t k = 0; k < row.varied.size(); ++k)
                compiled.integer(row.varied[k]) = values.at(row.varied[k])[choice[k]];
            try {
                const int32_t value = runnable->evaluate(compiled.state);
                EXPECT_TRUE(range.contains(value)) << value;
                ++runs;
            } catch (const CannotEvaluateExpression&) {
                // A run that fails gives no value.
            }
            size_t k = 0;
            while (k < row.varied.size() && ++choice[k] == values.at(row.varied[k]).size()) choice[k++] = 0;
            if (k == row.varied.size()) break;
        }
        // Only divide(0) never gives a value.
        EXPECT_EQ(runs == 0, row.call == "divide(0)");
    }
}

TEST(ConstantEvaluation, AgreesWithTheConstantInterpreter) {
    CompiledModel compiled(
        "const int c1 = 7; const int c2 = -3; const int c3 = 0; const int c4 = 33; const int c5 = 2147483647;\n"
        "const int c6 = -2147483647; const int CA[4] = {-3, 0, 5, 2147483647};");
    compiled.layOut();
    VORN::Interpreter interpreter(compiled.model.getConstantValuation());
    ExpressionWriter writer({"c1", "c2", "c3", "c4", "c5", "c6"}, "CA", 99);
    int compared = 0;
    int faults = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::string text = writer.write(4);
        SCOPED_TRACE(text);
        expression_t expression;
        try {
            expression = compiled.parse(text);
        } catch (const std::runtime_error&) {
            continue;  // refused by the type checker
        }
        int32_t expected = 0;
        try {
            expected = interpreter.evaluate(expression);
        } catch (const VORN::InterpreterFault& fault) {
            // The type checker refuses a bound or initialiser for it: the
            // compiler must fail on it too, with the same message.
            EXPECT_EQ(thrownBy([&] { compiled.compiler->evaluateConstant(expression); }, false),
                      std::string("CannotEvaluateExpression: ") + fault.what());
            ++faults;
            continue;
        } catch (const VORN::InterpreterException&) {
            continue;
        }
        EXPECT_EQ(compiled.compiler->evaluateConstant(expression), expected);
        ++compared;
    }
    // Most expressions have a value, and some fail.
    EXPECT_GT(compared, 500);
    EXPECT_GT(faults, 20);
}

}  // namespace
}  // namespace compiler_test
