#include "compiler/Program.h"

#include <string>

#include "base/Bug.h"
#include "compiler/Switches.h"

using namespace model;

using base::Bug;

namespace compiler {

namespace {

// Operand words per opcode, in encoding order.
constexpr int8_t kOperandCounts[Opcode::kCount] = {
    1, 0, 1, 1,                                // push loadvar loadvarN lid
    0, 0, 0, 0, 0, 0, 0, 0, 0,                 // plus mult div mod band bor bxor blsh brsh
    0, 0, 0, 0, 0, 0,                          // and lt le eq min max
    0, 1, 0, 0, 0, 0, 0, 0,                    // assign assignN increment uminus not copy pop swap
    1, 2, 1, 1, 0, 0, 0, 0,                    // cexpr array jmp jmpz halt call return nop
};

// The mnemonic of the instruction at pc for a message, without the blank
// that separates it from its operands in the listing.
std::string instructionName(const Program& program, int32_t pc) {
    std::string name = Program::mnemonic(program.word(pc));
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

bool& optimisingDefault() {
    static bool optimising = !optimiserDisabled();
    return optimising;
}

}  // namespace

Program::Program(base::Handle<VariableTable> variables)
    : variables_(std::move(variables)),
      code_(kGuardWords, kGuardWord),
      stack_(kInitialStackWords, 0),
      optimising_(optimisingDefault()) {
    if (!variables_) throw Bug("Program without a variable table");
}

bool Program::optimisingByDefault() { return optimisingDefault(); }

void Program::setOptimisingByDefault(bool on) { optimisingDefault() = on; }

int32_t Program::operandCount(int32_t opcode) {
    if (opcode < 0 || opcode >= Opcode::kCount) throw Bug("Unsupported operation");
    return kOperandCounts[opcode];
}

void Program::appendWord(int32_t word, int32_t position) {
    // The first guard becomes the word and a new guard closes the code.
    code_[positions_.size()] = word;
    code_.push_back(kGuardWord);
    positions_.push_back(position);
}

void Program::emit(int32_t position, int32_t opcode, int32_t operand, int32_t secondOperand) {
    const int32_t operands = operandCount(opcode);
    window_.push_back(size());
    appendWord(opcode, position);
    if (operands >= 1) appendWord(operand, position);
    if (operands >= 2) appendWord(secondOperand, position);
    if (opcode == Opcode::HALT) window_.clear();
    if (optimising_) optimise();
}

int32_t Program::label() {
    window_.clear();
    return size();
}

int32_t Program::reserve(int32_t position, int32_t n) {
    window_.clear();
    const int32_t first = size();
    for (int32_t k = 0; k < n; ++k) emit(position, Opcode::NOP);
    // The reserved words become jump instructions or targets later; a rule
    // that read them as the NOPs they are now would rewrite the wrong code.
    window_.clear();
    return first;
}

void Program::set(int32_t index, int32_t word) {
    if (index < 0 || index >= size()) throw Bug("Word %d outside the code of %d words", index, size());
    code_[static_cast<size_t>(index)] = word;
}

void Program::erase(int32_t index) {
    if (index < 0 || index > size()) throw Bug("Cannot erase from %d in code of %d words", index, size());
    if (keptWords_ != kAllKept && index < keptWords_)
        throw Bug("Cannot erase from %d: the first %d words are kept", index, keptWords_);
    positions_.resize(static_cast<size_t>(index));
    code_.resize(static_cast<size_t>(index) + kGuardWords);
    for (int32_t guard = 0; guard < kGuardWords; ++guard) code_[static_cast<size_t>(index + guard)] = kGuardWord;
    while (!window_.empty() && window_.back() >= index) window_.pop_back();
}

void Program::keepCodeSoFar() {
    if (keptWords_ != kAllKept) throw Bug("The kept code of a program is fixed once");
    keptWords_ = label();
}

bool Program::dropUnusedTransientCode() {
    if (keptWords_ == kAllKept) return true;
    if (size() > keptWords_ && transientExpressions_ == 0) erase(keptWords_);
    return size() == keptWords_;
}

void Program::fail(const char* message, int32_t pc) const {
    throw CannotEvaluateExpression(message, static_cast<uint32_t>(positions_[static_cast<size_t>(pc)]));
}

void Program::failAddress(int32_t pc, int64_t address) const {
    throw Bug("%s at %d: address %lld outside the variable table of %u slots", instructionName(*this, pc).c_str(), pc,
              static_cast<long long>(address), variables_->size());
}

void Program::failTarget(int32_t pc, int32_t target) const {
    throw Bug("%s at %d: target %d outside the code of %d words", instructionName(*this, pc).c_str(), pc, target,
              size());
}

void Program::failUnderflow(int32_t pc) const {
    throw Bug("%s at %d: evaluation stack underflow", instructionName(*this, pc).c_str(), pc);
}

void Program::failAtOpcode(int32_t pc) const {
    if (pc >= size()) throw Bug("Code ends without halt at %d", pc);
    throw Bug("Unsupported operation");
}

void Program::growStack(int32_t pc) {
    if (stack_.size() >= kMaxStackWords) fail("Evaluation stack overflow", pc);
    stack_.resize(stack_.size() * 2, 0);
}

}  // namespace compiler
