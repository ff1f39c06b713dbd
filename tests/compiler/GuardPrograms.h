#pragma once

// The four programs the byte-code benchmark evaluates, emitted as the code
// generator does (every variable loaded through its pushed address), over
// TestModel. Shared by the benchmark, the allocation test and a unit test
// of their results.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/Program.h"
#include "tests/compiler/TestModel.h"

namespace compiler_test {

struct GuardProgram {
    std::string name;
    int32_t start;
    int32_t expected;  // the value on TestModel's state
};

// Emits the four programs into `program` (adding the slots of the function
// to the model's table) and answers them in order:
// - "discrete guard": i < 5 && j == -2;
// - "clock guard": x <= 5 && y > 2, two clock-constraint tests;
// - "update": b[0] = (j + 7) % 10, w = j * 3 + b[0] (its value is w's
//   address; it writes the same values every time);
// - "function call": f(j) with int f(int p) { return p * 2 + 1; }.
inline std::vector<GuardProgram> emitGuardPrograms(compiler::Program& program, TestModel& model) {
    using O = compiler::Opcode;
    std::vector<GuardProgram> programs;
    auto piece = [&](const char* name, int32_t expected, const std::vector<Instruction>& code) {
        programs.push_back({name, emitAll(program, code), expected});
    };
    piece("discrete guard", 1,
          {{O::PUSH, Slots::i}, {O::LOADVAR}, {O::PUSH, 5}, {O::LT}, {O::PUSH, Slots::j}, {O::LOADVAR},
           {O::PUSH, 2}, {O::UMINUS}, {O::EQ}, {O::AND}, {O::HALT}});
    piece("clock guard", 1,
          {{O::PUSH, Slots::x}, {O::LOADVAR}, {O::PUSH, 0}, {O::PUSH, 5}, {O::CEXPR, 0}, {O::PUSH, 0},
           {O::PUSH, Slots::y}, {O::LOADVAR}, {O::PUSH, 2}, {O::UMINUS}, {O::CEXPR, 1}, {O::AND}, {O::HALT}});
    piece("update", Slots::w,
          {{O::PUSH, Slots::b}, {O::PUSH, Slots::j}, {O::LOADVAR}, {O::PUSH, 7}, {O::PLUS}, {O::PUSH, 10}, {O::MOD},
           {O::ASSIGN}, {O::POP}, {O::PUSH, Slots::w}, {O::PUSH, Slots::j}, {O::LOADVAR}, {O::PUSH, 3}, {O::MULT},
           {O::PUSH, Slots::b}, {O::LOADVAR}, {O::PLUS}, {O::ASSIGN}, {O::HALT}});

    const int32_t parameter = static_cast<int32_t>(model.table->addStatic("f.p", -100, 100)->index);
    const int32_t body = emitAll(program, {{O::PUSH, parameter}, {O::LOADVAR}, {O::PUSH, 2}, {O::MULT}, {O::PUSH, 1},
                                           {O::PLUS}, {O::RETURN}});
    const int32_t function = static_cast<int32_t>(model.table->addConstant(body)->index);
    piece("function call", -3,
          {{O::PUSH, parameter}, {O::PUSH, Slots::j}, {O::LOADVAR}, {O::ASSIGN}, {O::POP}, {O::PUSH, function},
           {O::CALL}, {O::HALT}});
    return programs;
}

// The number of instructions a run from start executes, for code whose calls
// take the function's slot from the push just before them. A conditional
// jump is followed as it goes on the state: the program runs once more up to
// the jump, made a halt for that run, to see the accumulator it tests; without
// a state a conditional jump is a logic_error.
inline int64_t executedInstructions(compiler::Program& program, int32_t start, model::PublicState* state = nullptr) {
    int64_t count = 0;
    int32_t pc = start;
    int32_t lastPushed = 0;
    std::vector<int32_t> returns;
    for (;;) {
        const int32_t opcode = program.word(pc);
        ++count;
        switch (opcode) {
        case compiler::Opcode::HALT:
            return count;
        case compiler::Opcode::JMPZ: {
            if (state == nullptr) throw std::logic_error("conditional jump in a counted program");
            program.set(pc, compiler::Opcode::HALT);
            const int32_t top = program.run(state, start);
            program.set(pc, compiler::Opcode::JMPZ);
            pc = program.stackWord(static_cast<uint32_t>(top)) == 0 ? program.word(pc + 1) : pc + 2;
            continue;
        }
        case compiler::Opcode::JMP:
            pc = program.word(pc + 1);
            continue;
        case compiler::Opcode::CALL:
            returns.push_back(pc + 1);
            pc = program.variables()->get(lastPushed)->evaluate(nullptr);
            continue;
        case compiler::Opcode::RETURN:
            pc = returns.back();
            returns.pop_back();
            continue;
        case compiler::Opcode::PUSH:
            lastPushed = program.word(pc + 1);
            break;
        default:
            break;
        }
        pc += 1 + compiler::Program::operandCount(opcode);
    }
}

}  // namespace compiler_test
