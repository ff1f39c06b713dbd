// The interpreter loop. It runs for every guard, invariant and update of
// every explored transition, so it allocates nothing (the stack only grows
// when a run needs more than any run before it), keeps acc, sp, fp and pc in
// locals, dispatches once per instruction through a switch, compares once
// per push against the stack bound, and reads positions only when it raises
// an error. The code is followed by guard words (see Program::kGuardWords),
// so fetching needs no bound check; every operand that indexes something
// (slot addresses, jump targets, clock indices) is checked where it is used.

#include "base/Bug.h"
#include "compiler/BinaryOperations.h"
#include "compiler/Program.h"
#include "compiler/WrappingArithmetic.h"
#include "model/GlobalState.h"
#include "model/PublicState.h"
#include "zones/Bound.h"

using namespace model;

using base::Bug;

namespace compiler {

namespace {

// fp before the first call: no frame. RETURN refuses it.
constexpr int32_t kNoFrame = -1;

}  // namespace

int32_t Program::testClockConstraint(PublicState* state, int32_t i, int32_t j, int32_t bound, int32_t strict,
                                     int32_t pc) const {
    if (state == nullptr) fail("Constant expression expected", pc);
    if (bound < -zones::kMaxConstant || bound > zones::kMaxConstant) fail("Clock bound out of range", pc);
    GlobalState* whole = state->globalState();
    if (whole == nullptr) return 1;
    const int32_t dim = whole->zone().dimension();
    if (i < 0 || i >= dim || j < 0 || j >= dim)
        throw Bug("cexpr at %d: clock indices %d and %d outside the zone of dimension %d", pc, i, j, dim);
    const zones::raw_t raw = strict != 0 ? zones::strictBound(bound) : zones::nonStrictBound(bound);
    return whole->mayHold(i, j, raw) ? 1 : 0;
}

template <bool kNotingInstructions>
int32_t Program::interpret(PublicState* state, int32_t start) {
    const int32_t codeSize = size();
    if (start < 0 || start >= codeSize) throw Bug("Run starts at %d outside the code of %d words", start, codeSize);

    const int32_t* const code = code_.data();
    const base::Handle<Variable>* const slots = variables_->slots().data();
    const uint32_t slotCount = variables_->size();
    int32_t* stack = stack_.data();
    // Pushes stay below this index, so HALT always has a word at stack[sp].
    uint32_t pushLimit = static_cast<uint32_t>(stack_.size()) - 1;

    int32_t acc = 0;
    uint32_t sp = 0;
    int32_t fp = kNoFrame;
    // The opcode word of the instruction being executed; instructions move
    // it on only after their work, so every error below can name it.
    int32_t pc = start;

    auto push = [&](int32_t value) {
        if (sp >= pushLimit) {
            growStack(pc);
            stack = stack_.data();
            pushLimit = static_cast<uint32_t>(stack_.size()) - 1;
        }
        stack[sp++] = value;
    };
    auto pop = [&]() -> int32_t {
        if (sp == 0) failUnderflow(pc);
        return stack[--sp];
    };
    auto slot = [&](int32_t address) -> Variable* {
        if (static_cast<uint32_t>(address) >= slotCount) failAddress(pc, address);
        return slots[address].get();
    };
    // A run of n slots from the address lies in the table.
    auto checkSlots = [&](int32_t address, int32_t n) {
        if (address < 0 || int64_t{address} + n > int64_t{slotCount}) failAddress(pc, int64_t{address} + n - 1);
    };
    auto target = [&](int32_t index) -> int32_t {
        if (index < 0 || index >= codeSize) failTarget(pc, index);
        return index;
    };

    for (;;) {
        if constexpr (kNotingInstructions) {
            currentInstruction_ = pc;
            if (stepsLeft_-- == 0) fail("Evaluation step limit reached", pc);
        }
        switch (code[pc]) {
        case Opcode::PUSH:
            push(acc);
            acc = code[pc + 1];
            pc += 2;
            break;
        case Opcode::LOADVAR:
            acc = slot(acc)->evaluate(state);
            pc += 1;
            break;
        case Opcode::LOADVARN: {
            const int32_t n = code[pc + 1];
            if (n > 0) {
                const int32_t address = acc;
                checkSlots(address, n);
                for (int32_t k = 0; k < n; ++k) push(slots[address + k]->evaluate(state));
            }
            acc = pop();
            pc += 2;
            break;
        }
        case Opcode::LID: {
            Variable* variable = slot(code[pc + 1]);
            push(acc);
            acc = variable->evaluate(state);
            pc += 2;
            break;
        }
        case Opcode::PLUS:
            acc = wrapping::plus(pop(), acc);
            pc += 1;
            break;
        case Opcode::MULT:
            acc = wrapping::mult(pop(), acc);
            pc += 1;
            break;
        case Opcode::DIV:
            if (acc == 0) fail("Division by zero", pc);
            acc = wrapping::divide(pop(), acc);
            pc += 1;
            break;
        case Opcode::MOD:
            if (acc == 0) fail("Division by zero", pc);
            acc = wrapping::remainder(pop(), acc);
            pc += 1;
            break;
        case Opcode::BAND:
            acc = pop() & acc;
            pc += 1;
            break;
        case Opcode::BOR:
            acc = pop() | acc;
            pc += 1;
            break;
        case Opcode::BXOR:
            acc = pop() ^ acc;
            pc += 1;
            break;
        case Opcode::BLSH:
            if (acc < 0) fail("Left shift count is negative", pc);
            acc = wrapping::shiftLeft(pop(), acc);
            pc += 1;
            break;
        case Opcode::BRSH:
            if (acc < 0) fail("Right shift count is negative", pc);
            acc = wrapping::shiftRight(pop(), acc);
            pc += 1;
            break;
        case Opcode::AND:
            acc = binary::logicalAnd(pop(), acc);
            pc += 1;
            break;
        case Opcode::LT:
            acc = binary::less(pop(), acc);
            pc += 1;
            break;
        case Opcode::LE:
            acc = binary::lessEqual(pop(), acc);
            pc += 1;
            break;
        case Opcode::EQ:
            acc = binary::equal(pop(), acc);
            pc += 1;
            break;
        case Opcode::MIN:
            acc = binary::minimum(pop(), acc);
            pc += 1;
            break;
        case Opcode::MAX:
            acc = binary::maximum(pop(), acc);
            pc += 1;
            break;
        case Opcode::ASSIGN: {
            const int32_t address = pop();
            if (!slot(address)->setValue(state, acc)) fail("Assignment is out of range", pc);
            acc = address;
            pc += 1;
            break;
        }
        case Opcode::ASSIGNN: {
            const int32_t n = code[pc + 1];
            const int32_t source = acc;
            const int32_t destination = pop();
            acc = destination;
            if (n > 0) {
                checkSlots(source, n);
                checkSlots(destination, n);
                for (int32_t k = 0; k < n; ++k) {
                    if (!slots[destination + k]->setValue(state, slots[source + k]->evaluate(state)))
                        fail("Assignment is out of range", pc);
                }
            }
            pc += 2;
            break;
        }
        case Opcode::INCREMENT: {
            const int32_t address = pop();
            if (!slot(address)->increment(state, acc)) fail("Assignment is out of range", pc);
            acc = address;
            pc += 1;
            break;
        }
        case Opcode::UMINUS:
            acc = wrapping::negate(acc);
            pc += 1;
            break;
        case Opcode::NOT:
            acc = acc == 0 ? 1 : 0;
            pc += 1;
            break;
        case Opcode::COPY:
            push(acc);
            pc += 1;
            break;
        case Opcode::POP:
            acc = pop();
            pc += 1;
            break;
        case Opcode::SWAP: {
            if (sp == 0) failUnderflow(pc);
            const int32_t top = stack[sp - 1];
            stack[sp - 1] = acc;
            acc = top;
            pc += 1;
            break;
        }
        case Opcode::CEXPR: {
            if (sp < 2) failUnderflow(pc);
            const int32_t j = stack[sp - 1];
            const int32_t i = stack[sp - 2];
            sp -= 2;
            acc = testClockConstraint(state, i, j, acc, code[pc + 1], pc);
            pc += 2;
            break;
        }
        case Opcode::ARRAY:
            if (acc < 0 || acc >= code[pc + 1]) fail("Array index out of range", pc);
            acc = wrapping::plus(wrapping::mult(acc, code[pc + 2]), pop());
            pc += 3;
            break;
        case Opcode::JMP:
            pc = target(code[pc + 1]);
            break;
        case Opcode::JMPZ: {
            // The target is checked on both paths, so that malformed code
            // fails whatever the data.
            const int32_t taken = target(code[pc + 1]);
            const int32_t next = acc == 0 ? taken : pc + 2;
            acc = pop();
            pc = next;
            break;
        }
        case Opcode::HALT:
            stack[sp] = acc;
            return static_cast<int32_t>(sp);
        case Opcode::CALL: {
            push(pc + 1);
            const int32_t entry = target(slot(acc)->evaluate(state));
            acc = fp;
            fp = static_cast<int32_t>(sp);
            pc = entry;
            break;
        }
        case Opcode::RETURN: {
            // The callee's first push saved the caller's fp at stack[fp],
            // so a frame has at least that word above fp - 1.
            if (fp < 1 || static_cast<uint32_t>(fp) >= sp) throw Bug("return at %d: no frame", pc);
            const int32_t saved = stack[fp];
            const int32_t returnIndex = target(stack[fp - 1]);
            sp = static_cast<uint32_t>(fp - 1);
            fp = saved;
            pc = returnIndex;
            break;
        }
        case Opcode::NOP:
            pc += 1;
            break;
        default:
            failAtOpcode(pc);
        }
    }
}

int32_t Program::run(PublicState* state, int32_t start) {
    if (state != nullptr) return interpret<false>(state, start);
    // Only a run without a state can meet a slot that needs one; that run
    // notes each instruction before it executes it, so that the error can
    // name it without keeping the hot loop's pc in memory.
    try {
        return interpret<true>(nullptr, start);
    } catch (const ConstantExpressionExpected&) {
        fail("Constant expression expected", currentInstruction_);
    }
}

int32_t Program::runWithin(int32_t start, uint64_t steps) {
    stepsLeft_ = steps;
    try {
        const int32_t top = run(nullptr, start);
        stepsLeft_ = UINT64_MAX;
        return top;
    } catch (...) {
        stepsLeft_ = UINT64_MAX;
        throw;
    }
}

}  // namespace compiler
