#pragma once

// What the two-operand instructions without a failure case compute, as one
// set of functions for the machine and for the optimiser's constant folding,
// so that folded and run code always agree. `left` is the value popped from
// the stack, `right` the accumulator.

#include <cstdint>

#include "compiler/Program.h"
#include "compiler/WrappingArithmetic.h"

namespace compiler {

namespace binary {

constexpr int32_t logicalAnd(int32_t left, int32_t right) { return left != 0 && right != 0 ? 1 : 0; }
constexpr int32_t less(int32_t left, int32_t right) { return left < right ? 1 : 0; }
constexpr int32_t lessEqual(int32_t left, int32_t right) { return left <= right ? 1 : 0; }
constexpr int32_t equal(int32_t left, int32_t right) { return left == right ? 1 : 0; }
// MIN keeps the accumulator unless the popped value is smaller or equal.
constexpr int32_t minimum(int32_t left, int32_t right) { return right >= left ? left : right; }
// MAX takes the popped value when it is larger or equal.
constexpr int32_t maximum(int32_t left, int32_t right) { return left >= right ? left : right; }

// The instructions the optimiser folds when both operands are constants.
// DIV, MOD and the shifts are not among them: their errors must stay in the
// code until it runs.
constexpr bool isFoldable(int32_t opcode) {
    switch (opcode) {
    case Opcode::PLUS: case Opcode::MULT: case Opcode::BAND: case Opcode::BOR: case Opcode::BXOR:
    case Opcode::AND: case Opcode::LT: case Opcode::LE: case Opcode::EQ: case Opcode::MIN:
    case Opcode::MAX:
        return true;
    default:
        return false;
    }
}

// The result of a foldable instruction (isFoldable); 0 for any other opcode.
constexpr int32_t fold(int32_t opcode, int32_t left, int32_t right) {
    switch (opcode) {
    case Opcode::PLUS: return wrapping::plus(left, right);
    case Opcode::MULT: return wrapping::mult(left, right);
    case Opcode::BAND: return left & right;
    case Opcode::BOR: return left | right;
    case Opcode::BXOR: return left ^ right;
    case Opcode::AND: return logicalAnd(left, right);
    case Opcode::LT: return less(left, right);
    case Opcode::LE: return lessEqual(left, right);
    case Opcode::EQ: return equal(left, right);
    case Opcode::MIN: return minimum(left, right);
    case Opcode::MAX: return maximum(left, right);
    default: return 0;
    }
}

}  // namespace binary

}  // namespace compiler
