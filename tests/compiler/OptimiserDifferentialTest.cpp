// The optimiser changes the code, never its results. A small generator
// emits random well-formed code in the shapes the code generator produces;
// each program is emitted with the optimiser on and off, and both are run on
// the same random states. Returned index, stack contents, state and static
// writes, and the error with its position must agree.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "compiler/Program.h"
#include "tests/compiler/TestModel.h"

using namespace model;
using namespace compiler;

using base::Bug;

namespace compiler_test {
namespace {

using O = Opcode;
using S = Slots;

// Emits one random program. Every instruction carries the position of the
// expression node it belongs to, as compiled code does.
class CodeGenerator {
public:
    CodeGenerator(Program& program, uint32_t seed) : program_(program), random_(seed) {}

    // A few expressions, some dropped with pop, some left on the stack.
    void program() {
        const int count = pick(1, 3);
        for (int k = 0; k < count; ++k) {
            expression(pick(1, 4));
            if (k + 1 < count && chance(50)) program_.emit(nextPosition_++, O::POP);
        }
        program_.emit(nextPosition_++, O::HALT);
    }

private:
    int pick(int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <class T>
    T oneOf(std::initializer_list<T> choices) {
        return *(choices.begin() + pick(0, static_cast<int>(choices.size()) - 1));
    }

    int32_t constant() {
        if (chance(15)) return static_cast<int32_t>(random_());
        return oneOf<int32_t>({0, 1, -1, 2, 3, 5, -7, 31, 32, 33, 100, INT_MAX, INT_MIN});
    }

    // Any slot a load may read: constants, clock indices, values, statics.
    int32_t readable() {
        return oneOf<int32_t>(
            {S::seven, S::x, S::z, S::i, S::j, S::a, S::a + 2, S::b + 1, S::w, S::m, S::atPA, S::atPB, S::s});
    }
    // Slots with a limited range that assignments may refuse.
    int32_t writable() { return oneOf<int32_t>({S::i, S::j, S::b, S::b + 2, S::w, S::m, S::s}); }

    // An array index: mostly constants inside or outside 0..2.
    void index(int depth) {
        if (depth > 0 && chance(25))
            expression(depth - 1);
        else
            program_.emit(nextPosition_++, O::PUSH, oneOf<int32_t>({0, 1, 2, 2, -1, 3, 7}));
    }

    // base[index] as an address: push base, index, array.
    void element(int32_t position, int32_t base, int depth) {
        program_.emit(position, O::PUSH, base);
        index(depth);
        program_.emit(position, O::ARRAY, 3, 1);
    }

    void expression(int depth) {
        const int32_t at = nextPosition_++;
        const int kind = depth <= 0 ? pick(0, 1) : pick(0, 13);
        switch (kind) {
        case 0:
            program_.emit(at, O::PUSH, constant());
            break;
        case 1:
            if (chance(30)) {
                program_.emit(at, O::LID, readable());
            } else {
                program_.emit(at, O::PUSH, readable());
                program_.emit(at, O::LOADVAR);
            }
            break;
        case 2:
            element(at, oneOf<int32_t>({S::a, S::b}), depth);
            program_.emit(at, O::LOADVAR);
            break;
        case 3:
        case 4:
            expression(depth - 1);
            expression(depth - 1);
            program_.emit(at, oneOf<int32_t>({O::PLUS, O::MULT, O::DIV, O::MOD, O::BAND, O::BOR, O::BXOR, O::BLSH,
                                               O::BRSH, O::AND, O::LT, O::LE, O::EQ, O::MIN, O::MAX}));
            break;
        case 5:  // left - right
            expression(depth - 1);
            expression(depth - 1);
            program_.emit(at, O::UMINUS);
            program_.emit(at, O::PLUS);
            break;
        case 6:
            expression(depth - 1);
            if (chance(50)) {
                program_.emit(at, O::UMINUS);
            } else {
                program_.emit(at, O::NOT);
                if (chance(50)) program_.emit(at, O::NOT);
            }
            break;
        case 7:  // operands loaded the other way round
            expression(depth - 1);
            expression(depth - 1);
            program_.emit(at, O::SWAP);
            program_.emit(at, oneOf<int32_t>({O::LT, O::LE, O::DIV, O::PLUS}));
            break;
        case 8:  // an operand used twice
            expression(depth - 1);
            program_.emit(at, O::COPY);
            program_.emit(at, oneOf<int32_t>({O::MULT, O::PLUS, O::EQ}));
            break;
        case 9:  // target = value, or target += value, as a value
            if (chance(30))
                element(at, S::b, depth - 1);
            else
                program_.emit(at, O::PUSH, writable());
            expression(depth - 1);
            program_.emit(at, chance(70) ? O::ASSIGN : O::INCREMENT);
            program_.emit(at, O::LOADVAR);
            break;
        case 10:  // a record-like copy of several slots
            if (chance(50)) {
                program_.emit(at, O::PUSH, S::b);
                program_.emit(at, O::PUSH, S::a);
                program_.emit(at, O::ASSIGNN, pick(1, 3));
            } else {
                program_.emit(at, O::PUSH, writable());
                program_.emit(at, O::PUSH, oneOf<int32_t>({S::i, S::j, S::w, S::m}));
                program_.emit(at, O::ASSIGNN, 1);
            }
            program_.emit(at, O::LOADVAR);
            break;
        case 11:  // b[k] = a[index]: the loaded element assigned
            element(at, S::b, depth - 1);
            element(at, S::a, depth - 1);
            program_.emit(at, O::LOADVAR);
            program_.emit(at, O::ASSIGN);
            program_.emit(at, O::LOADVAR);
            break;
        case 12:
        case 13: {  // condition ? then : else
            expression(depth - 1);
            const int32_t toElse = program_.size();
            program_.emit(at, O::JMPZ, 0);
            expression(depth - 1);
            const int32_t toEnd = program_.size();
            program_.emit(at, O::JMP, 0);
            program_.set(toElse + 1, program_.label());
            expression(depth - 1);
            program_.set(toEnd + 1, program_.label());
            break;
        }
        }
    }

    Program& program_;
    std::mt19937 random_;
    int32_t nextPosition_ = 1;
};

// Everything a run shows.
struct Observed {
    std::string error;
    uint32_t position = 0;
    std::vector<int32_t> stack;
    std::vector<int32_t> integers;
    int32_t meta = 0;
    int32_t staticValue = 0;

    bool operator==(const Observed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Observed& observed) {
    out << "error '" << observed.error << "' at " << observed.position << ", stack";
    for (int32_t word : observed.stack) out << ' ' << word;
    out << ", integers";
    for (int32_t value : observed.integers) out << ' ' << value;
    return out << ", meta " << observed.meta << ", s " << observed.staticValue;
}

Observed runOn(TestModel& model, Program& program, GlobalState& state) {
    Observed observed;
    try {
        const int32_t top = program.run(&state, 0);
        observed.stack = stackWords(program, top);
    } catch (const CannotEvaluateExpression& failure) {
        observed.error = failure.what();
        observed.position = failure.getExpression();
    } catch (const Bug& bug) {
        observed.error = std::string("Bug: ") + bug.what();
    }
    observed.integers.assign(state.integers(), state.integers() + Integers::w + 1);
    observed.meta = state.metas()[0];
    observed.staticValue = model.table->get(S::s)->evaluate(nullptr);
    return observed;
}

// Random values within the declared ranges (w over all ints).
void randomise(GlobalState& state, std::mt19937& random, int32_t& staticValue) {
    auto within = [&](int lower, int upper) { return std::uniform_int_distribution<int>(lower, upper)(random); };
    int32_t* values = state.integers();
    values[Integers::i] = within(0, 10);
    values[Integers::j] = within(-5, 5);
    for (int k = 0; k < 3; ++k) values[Integers::a + k] = within(0, 100);
    for (int k = 0; k < 3; ++k) values[Integers::b + k] = within(0, 25);
    values[Integers::w] = static_cast<int32_t>(random());
    state.metas()[0] = within(0, 100);
    staticValue = within(0, 3);
}

TEST(OptimiserDifferential, OptimisedAndPlainCodeAgreeOnRandomPrograms) {
    constexpr int kPrograms = 600;
    constexpr int kStatesPerProgram = 3;
    TestModel model;
    // The optimised code runs on a second state with the same values.
    struct OwnedState {
        GlobalState* state;
        ~OwnedState() { state->release(); }
    } second{model.system->initialState()};
    GlobalState* other = second.state;
    TestModel::setZone(*other);
    std::mt19937 random(20240611);
    int failures = 0;
    int values = 0;
    int64_t plainWords = 0;
    int64_t optimisedWords = 0;

    for (int number = 0; number < kPrograms; ++number) {
        base::Handle<Program> plain = model.program(false);
        base::Handle<Program> optimised = model.program(true);
        CodeGenerator(*plain, static_cast<uint32_t>(number)).program();
        CodeGenerator(*optimised, static_cast<uint32_t>(number)).program();
        plainWords += plain->size();
        optimisedWords += optimised->size();

        for (int run = 0; run < kStatesPerProgram; ++run) {
            int32_t staticValue = 0;
            randomise(*model.state, random, staticValue);
            other->assign(*model.state);
            Variable* s = model.table->get(S::s);
            s->setValue(nullptr, staticValue);
            const Observed expected = runOn(model, *plain, *model.state);
            s->setValue(nullptr, staticValue);
            const Observed actual = runOn(model, *optimised, *other);
            ASSERT_EQ(actual, expected) << "program " << number << ", run " << run << "\nplain:\n"
                                        << *plain << "optimised:\n"
                                        << *optimised;
            ASSERT_EQ(expected.error.rfind("Bug", 0), std::string::npos) << "well-formed code never meets a Bug";
            if (expected.error.empty())
                ++values;
            else
                ++failures;
        }
    }
    // The programs exercise both outcomes and give the optimiser work.
    EXPECT_GT(values, kPrograms * kStatesPerProgram / 4);
    EXPECT_GT(failures, kPrograms * kStatesPerProgram / 10);
    EXPECT_LT(optimisedWords * 10, plainWords * 8);
}

}  // namespace
}  // namespace compiler_test
