/*
 * Checks the integer expressions evaluated against a state: products with their value ranges,
 * negation, comma chains and the increment of a meta variable, and the errors that evaluation
 * raises. Expressions that need no variables are given a null state. Where the order of evaluation
 * matters, small expressions defined in the tests leave a trace or depend on one, so a wrong order
 * changes the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "model/fixtures/ModelTest.h"
#include "model/Expression.h"
#include "model/RegionRecorder.h"
#include "model/RuntimeError.h"

using namespace model;

namespace {

using namespace fixtures;

// The true product is reduced modulo 2^32 and read as signed: 65536 * 65536 = 2^32 gives 0,
// INT_MIN * -1 = 2^31 gives INT_MIN, and INT_MAX * 2 = 2^32 - 2 gives -2.
TEST(Product, WrapsAt32BitsWithoutOverflow) {
    struct Row {
        int32_t left, right, product;
    } rows[] = {
        {65536, 65536, 0},
        {INT_MIN, -1, INT_MIN},
        {-7, 6, -42},
        {INT_MAX, 2, -2},
    };
    for (const Row& row : rows) {
        Product product(constant(row.left), constant(row.right));
        EXPECT_EQ(product.evaluate(nullptr), row.product) << row.left << " * " << row.right;
    }
}

// The extremes of a product lie at the corners: [-2, 3] * [-5, 4] has 10, -8, -15 and 12, hence
// [-15, 12]. Once a corner leaves the 32-bit range the wrapped value could be anything, so the
// whole range is the answer.
TEST(Product, IntervalCoversEveryCornerOrTheWholeRange) {
    struct Row {
        int32_t lo1, hi1, lo2, hi2;
        std::pair<int32_t, int32_t> range;
    } rows[] = {
        {-2, 3, -5, 4, {-15, 12}},
        {65536, 65536, 65536, 65536, {INT_MIN, INT_MAX}},
        {INT_MIN, INT_MIN, -1, -1, {INT_MIN, INT_MAX}},
        {INT_MIN, 0, 0, 1, {INT_MIN, 0}},
        {-1, -1, -1, 1, {-1, 1}},
    };
    Product product(constant(0), constant(0));
    for (const Row& row : rows)
        EXPECT_EQ(product.interval(row.lo1, row.hi1, row.lo2, row.hi2), row.range)
            << "[" << row.lo1 << ", " << row.hi1 << "] * [" << row.lo2 << ", " << row.hi2 << "]";
}

TEST(BinaryExpression, EvaluatesTheRightOperandFirst) {
    auto log = base::Handle<RecordingExpression>(new RecordingExpression(0, 0, 0, 3));
    // The left operand fails unless the right one has run before it.
    struct NeedsRightFirst : Expression {
        RecordingExpression* right;
        explicit NeedsRightFirst(RecordingExpression* r) : right(r) {}
        void accept(ExpressionVisitor*) override {}
        int32_t evaluate(PublicState*) override {
            // An empty log means that the right operand has not run yet. The product is then 0 * 3
            // = 0 instead of 5 * 3 = 15.
            return right->observations().empty() ? 0 : 5;
        }
    };
    struct NoState : PublicState {
        int32_t* integers() override { return nullptr; }
        int32_t* metas() override { return nullptr; }
        bool constrain(const zones::constraint_t*, int) override { return true; }
        void resetClock(int, int32_t) override {}
        ControlState* location(int) override { return nullptr; }
        GlobalState* globalState() override { return nullptr; }
    } state;
    Product product(new NeedsRightFirst(log.get()), log);
    EXPECT_EQ(product.evaluate(&state), 15);
}

TEST(NotExpression, InvertsTruth) {
    EXPECT_EQ(NotExpression(constant(7)).evaluate(nullptr), 0);
    EXPECT_EQ(NotExpression(constant(0)).evaluate(nullptr), 1);
    EXPECT_EQ(NotExpression(constant(-1)).evaluate(nullptr), 0);
}

class Expressions : public ModelTest {};

TEST_F(Expressions, CommaChainRunsLeftToRightAndAnswersTheLast) {
    model.integer("trace", 0);
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    // Each part appends its digit to the variable and answers 100 times it.
    auto appendDigit = [](int d) {
        struct Append : Expression {
            int digit;
            explicit Append(int value) : digit(value) {}
            void accept(ExpressionVisitor*) override {}
            int32_t evaluate(PublicState* s) override {
                s->integers()[0] = s->integers()[0] * 10 + digit;
                return digit * 100;
            }
        };
        return ExpressionHandle(new Append(d));
    };
    // The chain nests to the left, as ((1, 2), 3). The variable goes 0, 1, 12, 123, so its digits
    // record the order, while the answer 300 comes from the last part alone.
    CommaExpression chain(new CommaExpression(appendDigit(1), appendDigit(2)), appendDigit(3));
    GlobalState* state = makeState(*system, {0}, {0});
    EXPECT_EQ(chain.evaluate(state), 300);
    EXPECT_EQ(state->integers()[0], 123);
    state->release();
}

TEST_F(Expressions, IncrementMetaChangesOnlyAGlobalStateAndWraps) {
    model.meta("a");
    model.meta("b");
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* state = makeState(*system, {0}, {}, {4, 9});
    IncrementMeta increment(0);
    EXPECT_EQ(increment.evaluate(state), 0);
    EXPECT_EQ(state->metas()[0], 5);
    EXPECT_EQ(state->metas()[1], 9);

    // Incrementing the largest value must wrap to the smallest rather than overflow a signed
    // integer.
    state->metas()[0] = INT_MAX;
    increment.evaluate(state);
    EXPECT_EQ(state->metas()[0], INT_MIN);

    RegionRecorder recorder(state);  // a state without a GlobalState behind it
    EXPECT_EQ(increment.evaluate(&recorder), 0);
    // The meta variable was already INT_MIN, so an increment through the recorder would have shown
    // as INT_MIN + 1, here or in the state behind it.
    EXPECT_EQ(recorder.metas()[0], INT_MIN);
    EXPECT_EQ(state->metas()[0], INT_MIN);
    state->release();
}

TEST(RuntimeError, KeepsTheFirst255CharactersAndNeverInterpretsItsArguments) {
    std::string text(300, 'x');
    RuntimeError longError("%s", text.c_str());
    EXPECT_EQ(std::string(longError.what()), text.substr(0, 255));

    // The argument itself holds format directives. They must come out as plain text, which fails
    // if the finished message is passed through formatting a second time.
    RuntimeError literal("bad name %s", "%n%s");
    EXPECT_STREQ(literal.what(), "bad name %n%s");

    CannotEvaluateExpression failure("Division by zero", 42);
    EXPECT_STREQ(failure.what(), "Division by zero");
    EXPECT_EQ(failure.getExpression(), 42u);
}

}  // namespace
