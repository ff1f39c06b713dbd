#pragma once

// The byte code of one compiled model and the machine that runs it.
//
// Every guard, invariant, update, function body and compile-time evaluation
// of a model is byte code in one Program: a growing sequence of 32-bit words
// with one source position per word, from which each compiled piece runs by
// its entry index. An instruction is an opcode word (0 to 34, see Opcode)
// followed by 0, 1 or 2 operand words; jump targets are absolute word
// indices. A compiled piece ends with HALT.
//
// The machine keeps the top of the evaluation stack in an accumulator and
// the rest in a stack owned by the Program and shared by all of its runs
// (runs never overlap: the server evaluates one expression at a time).
// Named values are never stored in the machine: instructions reach them
// through the Variable slots of the VariableTable, which read and change the
// state they are given.
//
// Instruction effects ("push v": stack[sp++] := v; "pop": stack[--sp]; acc
// starts at 0, so the first value a piece pushes lands in stack[0] and a
// finished expression leaves its value at index 1 or above):
//
//   0 PUSH n       push acc; acc := n
//   1 LOADVAR      acc := read slot acc
//   2 LOADVARN n   a := acc; push read a + k for k = 0..n-1; acc := pop
//                  (with n <= 0 only acc := pop)
//   3 LID a        push acc; acc := read slot a
//   4 PLUS, 5 MULT acc := pop + acc, pop * acc (wrapping)
//   6 DIV, 7 MOD   acc == 0: "Division by zero"; else acc := pop / acc,
//                  pop % acc (truncating; INT32_MIN / -1 is INT32_MIN and
//                  INT32_MIN % -1 is 0)
//   8 BAND, 9 BOR, 10 BXOR   acc := pop & | ^ acc
//   11 BLSH        acc < 0: "Left shift count is negative"; else
//                  acc := pop << (acc mod 32)
//   12 BRSH        acc < 0: "Right shift count is negative"; else
//                  acc := pop >> (acc mod 32), filling with the sign
//   13 AND         v := pop; acc := v != 0 && acc != 0
//   14 LT, 15 LE, 16 EQ      acc := pop < <= == acc
//   17 MIN, 18 MAX v := pop; acc := the smaller (larger) of v and acc
//   19 ASSIGN      a := pop; write slot a := acc, refused: "Assignment is
//                  out of range"; acc := a
//   20 ASSIGNN n   src := acc; dst := pop; acc := dst; write slot dst + k :=
//                  read slot src + k for k = 0..n-1, stopping at the first
//                  refusal with "Assignment is out of range"
//   21 INCREMENT   a := pop; slot a += acc, refused: "Assignment is out of
//                  range"; acc := a
//   22 UMINUS      acc := -acc (wrapping)
//   23 NOT         acc := acc == 0
//   24 COPY        push acc
//   25 POP         acc := pop
//   26 SWAP        exchange acc and the top of the stack
//   27 CEXPR s     j := pop; i := pop; acc := whether the state's zone meets
//                  x_i - x_j < acc (s != 0) or <= acc (s == 0); 1 on a state
//                  without a GlobalState; the zone is only read
//   28 ARRAY n m   acc < 0 or acc >= n: "Array index out of range"; else
//                  acc := acc * m + pop
//   29 JMP t       pc := t
//   30 JMPZ t      pc := t when acc == 0; acc := pop on both paths
//   31 HALT        stack[sp] := acc; the run returns sp
//   32 CALL        push the return index; e := read slot acc (the function's
//                  entry); acc := fp; fp := sp; pc := e. The callee's first
//                  instruction pushes, saving the caller's fp at stack[fp].
//   33 RETURN      pc := stack[fp - 1]; sp := fp - 1; fp := stack[fp]; acc
//                  keeps the result
//   34 NOP
//
// Errors of compiled code (the messages above, and those listed with run)
// are CannotEvaluateExpression carrying the position of the failing
// instruction's opcode word; the run stops at once and what it wrote to the
// state stays written. Malformed code (a compiler fault) ends in Bug and
// never reads or writes outside the code, the stack or the table.

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "base/Object.h"
#include "compiler/VariableTable.h"
#include "model/Expression.h"

namespace model {
class PublicState;
}  // namespace model

namespace compiler {

// The opcodes, in encoding order. Kept in a struct scope so that they stay
// plain ints.
struct Opcode {
    enum : int32_t {
        PUSH = 0,
        LOADVAR = 1,
        LOADVARN = 2,
        LID = 3,
        PLUS = 4,
        MULT = 5,
        DIV = 6,
        MOD = 7,
        BAND = 8,
        BOR = 9,
        BXOR = 10,
        BLSH = 11,
        BRSH = 12,
        AND = 13,
        LT = 14,
        LE = 15,
        EQ = 16,
        MIN = 17,
        MAX = 18,
        ASSIGN = 19,
        ASSIGNN = 20,
        INCREMENT = 21,
        UMINUS = 22,
        NOT = 23,
        COPY = 24,
        POP = 25,
        SWAP = 26,
        CEXPR = 27,
        ARRAY = 28,
        JMP = 29,
        JMPZ = 30,
        HALT = 31,
        CALL = 32,
        RETURN = 33,
        NOP = 34,
    };
    static constexpr int32_t kCount = 35;
};

class Program : public base::Object {
public:
    // The evaluation stack starts with kInitialStackWords words and doubles
    // whenever a run needs more, up to kMaxStackWords (4 MiB); a run that
    // needs more than that fails with "Evaluation stack overflow". A run
    // thus allocates only when it needs more stack than every run before it.
    static constexpr uint32_t kInitialStackWords = 1024;
    static constexpr uint32_t kMaxStackWords = uint32_t{1} << 20;

    explicit Program(base::Handle<VariableTable> variables);

    // Whether new programs run the peephole optimiser after every emit. It
    // starts as the absence of "ZELKOR_DISABLE_OPTIMISER" at start-up; tests
    // may change it.
    static bool optimisingByDefault();
    static void setOptimisingByDefault(bool on);
    // This program's setting, copied from the default when it was made.
    bool optimising() const { return optimising_; }
    void setOptimising(bool on) { optimising_ = on; }

    // Appends one instruction with as many of the operands as operandCount
    // (opcode) says (the rest are ignored), each word carrying the position;
    // then lets the optimiser rewrite the tail of the code. An opcode outside
    // 0 to 34 is Bug "Unsupported operation" and appends nothing.
    void emit(int32_t position, int32_t opcode, int32_t operand = 0, int32_t secondOperand = 0);

    // The index the next instruction will get. The optimiser never combines
    // instructions across a label: code generators take one before emitting
    // the target of a jump.
    int32_t label();

    // Emits n NOP words with the position and returns the index of the first;
    // the caller overwrites them later with set. Nothing emitted before or
    // after them is ever combined with them by the optimiser.
    int32_t reserve(int32_t position, int32_t n);

    // Overwrites one word (jump targets, reserved words); Bug outside the code.
    void set(int32_t index, int32_t word);

    // Removes every word from the index on (index 0 to size, else Bug; below
    // the kept code, see keepCodeSoFar, Bug too).
    void erase(int32_t index);

    // The code so far is the model's own and stays for the program's life;
    // code appended after it is transient: the formulas of verification
    // requests, which a long session compiles by the thousand, each of which
    // would otherwise stay as long as the model. Called once, when the
    // model's code is complete; before, all code stays.
    void keepCodeSoFar();
    // Erases the transient code when no ProgramExpression runs any of it
    // (the requests that compiled it are over); answers whether the program
    // now holds only the kept code. Never call it while code is being
    // emitted for an expression not made yet.
    bool dropUnusedTransientCode();
    // ProgramExpressions alive whose code is transient.
    int32_t transientExpressions() const { return transientExpressions_; }

    // 0, 1 or 2; Bug "Unsupported operation" outside 0 to 34.
    static int32_t operandCount(int32_t opcode);

    // Runs from the start index until HALT and returns the stack index where
    // HALT left the result (values of several words occupy 1 to that index).
    // The state may be null (compile-time evaluation).
    //
    // Failures beyond the instruction errors, with the position of the
    // failing instruction: "Evaluation stack overflow" (more than
    // kMaxStackWords); without a state, reading an integer, meta or location
    // slot, writing a clock and CEXPR give "Constant expression expected";
    // a CEXPR bound outside +-zones::kMaxConstant gives "Clock bound out of
    // range". Bug for malformed code: a word outside 0 to 34 as an opcode
    // ("Unsupported operation"), an address outside the table, a jump, call
    // or return target or a start outside the code, running past the end of
    // the code, RETURN without a frame, popping an empty stack, or CEXPR
    // clock indices outside the zone.
    int32_t run(model::PublicState* state, int32_t start);

    // As run without a state, but a run that has not halted after `steps`
    // instructions fails with "Evaluation step limit reached": for
    // evaluations that may be given up (a function called with constants,
    // for the range of the call), so that a long or endless loop costs a
    // bounded time.
    int32_t runWithin(int32_t start, uint64_t steps);

    // Rewrites the tail of the code (see ProgramOptimiser.cpp); emit calls it.
    void optimise();

    // Words of code.
    int32_t size() const { return static_cast<int32_t>(positions_.size()); }
    // Word and source position at an index below size.
    int32_t word(int32_t index) const { return code_[static_cast<size_t>(index)]; }
    int32_t positionOf(int32_t index) const { return positions_[static_cast<size_t>(index)]; }
    // A word of the evaluation stack as the last run left it (index below
    // the stack's current size).
    int32_t stackWord(uint32_t index) const { return stack_[index]; }
    uint32_t stackCapacity() const { return static_cast<uint32_t>(stack_.size()); }

    const base::Handle<VariableTable>& variables() const { return variables_; }

    // The listing: one line per instruction, "<index>: <mnemonic><operands>",
    // each ended by a newline and a flush; numbers in the stream's current
    // format. Bug "Unsupported operation" at a word that is not an opcode.
    void print(std::ostream& out) const;

    // The listing text of an opcode (0 to 34), operand separator included
    // ("push ", "call ", "halt").
    static const char* mnemonic(int32_t opcode);

private:
    // Code is followed by this many words that are no opcode, so that the
    // machine needs no bound check per fetch: an instruction at the end of
    // the code reads at most two operand words beyond it and the next fetch
    // then meets a guard.
    static constexpr int32_t kGuardWords = 3;
    static constexpr int32_t kGuardWord = INT32_MIN;

    void appendWord(int32_t word, int32_t position);
    // One rewrite at the tail; true when the optimiser must look again.
    bool rewriteTail();
    void growStack(int32_t pc);
    // The interpreter loop; kNotingInstructions keeps currentInstruction_.
    template <bool kNotingInstructions>
    int32_t interpret(model::PublicState* state, int32_t start);

    [[noreturn]] void fail(const char* message, int32_t pc) const;
    [[noreturn]] void failAddress(int32_t pc, int64_t address) const;
    [[noreturn]] void failTarget(int32_t pc, int32_t target) const;
    [[noreturn]] void failUnderflow(int32_t pc) const;
    [[noreturn]] void failAtOpcode(int32_t pc) const;
    int32_t testClockConstraint(model::PublicState* state, int32_t i, int32_t j, int32_t bound, int32_t strict,
                                int32_t pc) const;

    base::Handle<VariableTable> variables_;
    std::vector<int32_t> code_;       // size() words, then kGuardWords guards
    std::vector<int32_t> positions_;  // one per word of code
    std::vector<int32_t> stack_;
    // Start indices of the instructions emitted since the last label,
    // reserve or HALT: all the optimiser may rewrite.
    std::vector<int32_t> window_;
    bool optimising_;
    // The instruction a run without a state is executing.
    int32_t currentInstruction_ = 0;
    // The instructions a run without a state may still execute.
    uint64_t stepsLeft_ = UINT64_MAX;

    // Words of kept code; all code is kept until keepCodeSoFar.
    static constexpr int32_t kAllKept = INT32_MAX;
    int32_t keptWords_ = kAllKept;
    int32_t transientExpressions_ = 0;

    // Expressions count themselves in and out, so that transient code is
    // never erased under one.
    friend class ProgramExpression;
    void expressionMade(int32_t start) {
        if (start >= keptWords_) ++transientExpressions_;
    }
    void expressionGone(int32_t start) {
        if (start >= keptWords_) --transientExpressions_;
    }
};

std::ostream& operator<<(std::ostream& out, const Program& program);

// A run-time expression that runs its program from an entry index: what the
// runtime model, the search and the verifier evaluate byte code through.
// Visitors see it as an opaque leaf.
class ProgramExpression : public model::Expression {
public:
    ProgramExpression(base::Handle<Program> program, int32_t start)
        : program_(std::move(program)), start_(start) {
        program_->expressionMade(start_);
    }
    ~ProgramExpression() override { program_->expressionGone(start_); }

    void accept(model::ExpressionVisitor*) override {}
    // The word the run leaves at the index HALT returns; 0 when that index
    // is 0 (nothing pushed).
    int32_t evaluate(model::PublicState* state) override {
        const int32_t top = program_->run(state, start_);
        return top == 0 ? 0 : program_->stackWord(static_cast<uint32_t>(top));
    }

    const base::Handle<Program>& program() const { return program_; }
    int32_t start() const { return start_; }

private:
    base::Handle<Program> program_;
    int32_t start_;
};

}  // namespace compiler
