#pragma once

// A small compiled-model setting for running byte code: the process-wide
// tables, a System of two processes, one state and a variable table whose
// slots cover every kind. Header-only, so that the benchmark and the
// allocation test use the very same setting as the unit tests.
//
// The state: P in A, Q in B; i = 4 in [0, 10], j = -2 in [-5, 5],
// a = {10, 20, 30} in [0, 100], b = {0, 0, 0} in [0, 25], w = 0 over the
// whole int range, meta m = 42 in [0, 100]; a zone of dimension 4 with
// x in [3, 10], y in [0, 5], z in [1, 20].

#include <climits>
#include <cstdint>
#include <vector>

#include "base/Object.h"
#include "compiler/Program.h"
#include "compiler/VariableTable.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "zones/Dbm.h"

namespace compiler_test {

// Slot addresses of TestModel's table.
struct Slots {
    static constexpr int32_t seven = 0;  // constant 7
    static constexpr int32_t x = 1;      // clocks 1 to 3
    static constexpr int32_t y = 2;
    static constexpr int32_t z = 3;
    static constexpr int32_t i = 4;
    static constexpr int32_t j = 5;
    static constexpr int32_t a = 6;  // a[0] to a[2]
    static constexpr int32_t b = 9;  // b[0] to b[2]
    static constexpr int32_t w = 12;
    static constexpr int32_t m = 13;    // meta
    static constexpr int32_t atPA = 14;  // location tests of process P
    static constexpr int32_t atPB = 15;
    static constexpr int32_t s = 16;  // static in [0, 3]
    static constexpr int32_t count = 17;
};

// Integer-table indices.
struct Integers {
    static constexpr int i = 0;
    static constexpr int j = 1;
    static constexpr int a = 2;
    static constexpr int b = 5;
    static constexpr int w = 8;
};

class TestModel {
public:
    static constexpr int kDimension = 4;

    TestModel() {
        model::clearGlobalTables();
        for (const char* clock : {"t(0)", "x", "y", "z"}) model::ClockInfo::add(clock);
        model::VariableInfo& integers = model::VariableInfo::integers();
        integers.add("i", 0, 10, 4);
        integers.add("j", -5, 5, -2);
        integers.add("a[0]", 0, 100, 10);
        integers.add("a[1]", 0, 100, 20);
        integers.add("a[2]", 0, 100, 30);
        integers.add("b[0]", 0, 25, 0);
        integers.add("b[1]", 0, 25, 0);
        integers.add("b[2]", 0, 25, 0);
        integers.add("w", INT_MIN, INT_MAX, 0);
        model::VariableInfo::metas().add("m", 0, 100, 42);

        system = new model::System(6);
        for (int number = 0; number < 2; ++number) {
            base::Handle<model::Process> process(new model::Process(3, number == 0 ? "P" : "Q"));
            const char* names[] = {"A", "B", "C"};
            for (int local = 0; local < 3; ++local)
                process->setLocation(local, system->locations().add(number, local, names[local], false, false));
            process->setInitial(process->location(number == 0 ? 0 : 1));
            system->addProcess(process);
        }

        table = new compiler::VariableTable();
        table->addConstant(7);
        for (int clock = 1; clock < kDimension; ++clock) table->addClock(clock);
        for (int integer = 0; integer <= Integers::w; ++integer) table->addRegular(integer);
        table->addMeta(0);
        table->addLocation(0, system->process(0).location(0));
        table->addLocation(0, system->process(0).location(1));
        table->addStatic("s", 0, 3);

        state = system->initialState();
        setZone(*state);
    }

    ~TestModel() {
        state->release();
        table.reset();
        system.reset();
        model::clearGlobalTables();
    }

    TestModel(const TestModel&) = delete;
    TestModel& operator=(const TestModel&) = delete;

    // The described zone on a state of this model.
    static void setZone(model::GlobalState& target) {
        zones::dbmInit(target.zone().bounds(), kDimension);
        const zones::constraint_t constraints[] = {
            {1, 0, zones::nonStrictBound(10)}, {0, 1, zones::nonStrictBound(-3)},
            {2, 0, zones::nonStrictBound(5)},  {3, 0, zones::nonStrictBound(20)},
            {0, 3, zones::nonStrictBound(-1)},
        };
        target.constrain(constraints, 5);
    }

    // Back to the described state, statics included.
    void reset() {
        model::GlobalState* fresh = system->initialState();
        setZone(*fresh);
        state->assign(*fresh);
        fresh->release();
        table->get(Slots::s)->setValue(nullptr, 0);
    }

    // A program over this model's table, with the optimiser on or off.
    base::Handle<compiler::Program> program(bool optimising) const {
        base::Handle<compiler::Program> made(new compiler::Program(table));
        made->setOptimising(optimising);
        return made;
    }

    base::Handle<model::System> system;
    base::Handle<compiler::VariableTable> table;
    model::GlobalState* state = nullptr;
};

// A state without a GlobalState behind it, like the recording states of the
// runtime model: values only, no zone, no locations.
class DetachedState final : public model::PublicState {
public:
    int32_t* integers() override { return integers_; }
    int32_t* metas() override { return metas_; }
    bool constrain(const zones::constraint_t*, int) override { return true; }
    void resetClock(int, int32_t) override {}
    model::ControlState* location(int) override { return nullptr; }
    model::GlobalState* globalState() override { return nullptr; }

private:
    int32_t integers_[16] = {};
    int32_t metas_[4] = {};
};

// One instruction for emitting by table.
struct Instruction {
    int32_t opcode;
    int32_t operand = 0;
    int32_t secondOperand = 0;
};

// Emits the instructions in order, the k-th with position firstPosition + k,
// and answers the index of the first word.
inline int32_t emitAll(compiler::Program& program, const std::vector<Instruction>& code, int32_t firstPosition = 100) {
    const int32_t start = program.label();
    int32_t position = firstPosition;
    for (const Instruction& instruction : code)
        program.emit(position++, instruction.opcode, instruction.operand, instruction.secondOperand);
    return start;
}

// The words 1 to top of the program's stack, as a run that returned top
// left them.
inline std::vector<int32_t> stackWords(const compiler::Program& program, int32_t top) {
    std::vector<int32_t> words;
    for (int32_t index = 1; index <= top; ++index) words.push_back(program.stackWord(static_cast<uint32_t>(index)));
    return words;
}

}  // namespace compiler_test
