// Code generation for expressions: the one code generator behind compiled
// guards, invariants, updates, compile-time evaluation and function bodies.
//
// Conventions of the generated code: the code of any expression begins with
// an instruction that pushes (push or lid) and has the net effect of pushing
// the accumulator it found once and leaving its result in the accumulator,
// so that after the code of two operands the first is on the stack and the
// second in the accumulator, as every two-operand instruction expects. A
// result is a value, or a reference: the address of the first slot of the
// designated variable, with the scope node that describes its layout.
//
// Code is emitted in one pass; constant operands are left to the peephole
// optimiser, which folds them as they are emitted. Every instruction carries
// the compiler's current position, which the caller sets.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerLimits.h"
#include "compiler/ExpressionShape.h"
#include "compiler/ExpressionRewriting.h"
#include "compiler/WrappingArithmetic.h"
#include "lang/IntRange.h"
#include "model/RuntimeError.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::kind_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

// The instruction of a two-operand operator with a single instruction.
int32_t operatorCode(int32_t kind) {
    switch (kind) {
    case kind_t::PLUS: return Opcode::PLUS;
    case kind_t::MULT: case kind_t::ASSMULT: return Opcode::MULT;
    case kind_t::DIV: case kind_t::ASSDIV: return Opcode::DIV;
    case kind_t::MOD: case kind_t::ASSMOD: return Opcode::MOD;
    case kind_t::BIT_AND: case kind_t::ASSAND: return Opcode::BAND;
    case kind_t::BIT_OR: case kind_t::ASSOR: return Opcode::BOR;
    case kind_t::BIT_XOR: case kind_t::ASSXOR: return Opcode::BXOR;
    case kind_t::BIT_LSHIFT: case kind_t::ASSLSHIFT: return Opcode::BLSH;
    case kind_t::BIT_RSHIFT: case kind_t::ASSRSHIFT: return Opcode::BRSH;
    case kind_t::MIN: return Opcode::MIN;
    case kind_t::MAX: return Opcode::MAX;
    case kind_t::LT: return Opcode::LT;
    case kind_t::LEQ: return Opcode::LE;
    case kind_t::EQ: return Opcode::EQ;
    default: throw Bug("No instruction for operator %d", kind);
    }
}

// True when the code of the expression leaves 0 or 1 by construction, so
// that storing it into a bool needs no normalisation.
bool yieldsTruthValue(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    if (VORN::isComparisonKind(kind)) return true;
    switch (kind) {
    case kind_t::NOT:
    case kind_t::AND:
    case kind_t::OR:
        return true;
    case kind_t::CONSTANT:
        return expression.getValue() == 0 || expression.getValue() == 1;
    case kind_t::IDENTIFIER:
    case kind_t::ARRAY:
    case kind_t::DOT:
        // A bool slot only ever holds 0 or 1.
        return baseOf(expression) == typedesc_t::BOOL;
    case kind_t::INLINEIF:
        return yieldsTruthValue(expression[1]) && yieldsTruthValue(expression[2]);
    case kind_t::COMMA:
        return yieldsTruthValue(expression[1]);
    case kind_t::FORALL:
    case kind_t::EXISTS:
        // 0, 1 or the last instance's value.
        return yieldsTruthValue(expression[1]);
    case kind_t::FUNCALL:
        // A bool function normalises what it returns.
        return baseOf(expression) == typedesc_t::BOOL;
    default:
        // An assignment to a bool designates the bool slot.
        return kind >= kind_t::ASSIGN && kind <= kind_t::ASSRSHIFT && baseOf(expression[0]) == typedesc_t::BOOL;
    }
}

}  // namespace

Symbol* Compiler::compileExpression(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    switch (kind) {
    case kind_t::OR: compileOr(expression); return nullptr;
    case kind_t::AND: compileAnd(expression); return nullptr;
    case kind_t::FORALL:
    case kind_t::EXISTS: compileQuantifier(expression); return nullptr;
    default: break;
    }
    const typedesc_t type = baseOf(expression);
    if (type == typedesc_t::INVARIANT || type == typedesc_t::GUARD) {
        compileClockComparison(expression);
        return nullptr;
    }

    switch (kind) {
    case kind_t::IDENTIFIER: return compileIdentifier(expression);
    case kind_t::CONSTANT: emit(Opcode::PUSH, expression.getValue()); return nullptr;
    case kind_t::ARRAY: return compileIndexing(expression);
    case kind_t::DOT: return compileMember(expression);
    case kind_t::PLUS:
    case kind_t::MULT:
    case kind_t::DIV:
    case kind_t::MOD:
    case kind_t::BIT_AND:
    case kind_t::BIT_OR:
    case kind_t::BIT_XOR:
    case kind_t::BIT_LSHIFT:
    case kind_t::BIT_RSHIFT:
    case kind_t::MIN:
    case kind_t::MAX:
    case kind_t::LT:
    case kind_t::LEQ: emitBinary(expression, operatorCode(kind)); return nullptr;
    case kind_t::MINUS:
        compileValue(expression[0]);
        compileValue(expression[1]);
        emit(Opcode::UMINUS);
        emit(Opcode::PLUS);
        return nullptr;
    case kind_t::EQ:
    case kind_t::NEQ:
        if (baseOf(expression[0]) == typedesc_t::RECORD) {
            compileRecordComparison(expression);
            return nullptr;
        }
        emitBinary(expression, Opcode::EQ);
        if (kind == kind_t::NEQ) emit(Opcode::NOT);
        return nullptr;
    case kind_t::GEQ:
    case kind_t::GT:
        emitBinary(expression, kind == kind_t::GEQ ? Opcode::LT : Opcode::LE);
        emit(Opcode::NOT);
        return nullptr;
    case kind_t::NOT:
        compileValue(expression[0]);
        emit(Opcode::NOT);
        return nullptr;
    case kind_t::UNARY_MINUS:
        compileValue(expression[0]);
        emit(Opcode::UMINUS);
        return nullptr;
    case kind_t::PREINCREMENT:
    case kind_t::PREDECREMENT:
    case kind_t::POSTINCREMENT:
    case kind_t::POSTDECREMENT: return compileIncrement(expression);
    case kind_t::ASSIGN: return compileAssignment(expression);
    case kind_t::ASSPLUS:
    case kind_t::ASSMINUS:
    case kind_t::ASSDIV:
    case kind_t::ASSMOD:
    case kind_t::ASSMULT:
    case kind_t::ASSAND:
    case kind_t::ASSOR:
    case kind_t::ASSXOR:
    case kind_t::ASSLSHIFT:
    case kind_t::ASSRSHIFT: return compileCompoundAssignment(expression);
    case kind_t::INLINEIF: return compileConditional(expression);
    case kind_t::COMMA:
        compileExpression(expression[0]);
        emit(Opcode::POP);
        return compileExpression(expression[1]);
    case kind_t::LIST:
        for (uint32_t i = 0; i < expression.operandCount(); ++i) compileValue(expression[i]);
        return nullptr;
    case kind_t::SYNC:
        compileValue(expression[0]);
        if (expression.getSync() == 0) emit(Opcode::UMINUS);
        return nullptr;
    case kind_t::FUNCALL: return compileCall(expression);
    default: throw Bug("Cannot build expression");
    }
}

void Compiler::compileTruthValue(const expression_t& expression) {
    compileValue(expression);
    emitTruthNormalisation(expression);
}

void Compiler::emitTruthNormalisation(const expression_t& expression) {
    if (!yieldsTruthValue(expression)) {
        emit(Opcode::NOT);
        emit(Opcode::NOT);
    }
}

void Compiler::emitBinary(const expression_t& expression, int32_t opcode) {
    compileValue(expression[0]);
    compileValue(expression[1]);
    emit(opcode);
}

Symbol* Compiler::followReference(Symbol* node) {
    if (!node->isReference) return node;
    emit(Opcode::LOADVAR);
    return node->firstChild();
}

Symbol* Compiler::compileIdentifier(const expression_t& expression) {
    Symbol* node = nodeOf(expression.getSymbol());
    emit(Opcode::PUSH, static_cast<int32_t>(node->getOffset()));
    return followReference(node);
}

Symbol* Compiler::compileIndexing(const expression_t& expression) {
    // A process of an array laid out differently lies where its own layout
    // says; its indices are constant, so no code finds it.
    const Symbol* declared = analyser_->resolveNode(expression[0]);
    if (declared != nullptr && declared->elementsDifferInLayout()) {
        Symbol* element = analyser_->differingElement(*declared, expression[1]);
        emit(Opcode::PUSH, static_cast<int32_t>(element->getOffset()));
        return element;
    }
    Symbol* array = compileReference(expression[0]);
    compileValue(expression[1]);
    emit(Opcode::PUSH, wrapping::negate(array->lower));
    emit(Opcode::PLUS);
    // Sizes passed the slot limit, so the count fits an operand; an array
    // without elements fails every index.
    Symbol* element = array->firstChild();
    emit(Opcode::ARRAY, static_cast<int32_t>(std::min<int64_t>(array->indexCount(), INT32_MAX)),
         static_cast<int32_t>(element->size));
    return element;
}

Symbol* Compiler::compileMember(const expression_t& expression) {
    Symbol* record = compileReference(expression[0]);
    Symbol* member = record->getChild(expression.getIndex());
    if (member == nullptr) throw Bug("No member %d in %s", expression.getIndex(), record->name.c_str());
    emit(Opcode::PUSH, static_cast<int32_t>(member->offset));
    emit(Opcode::PLUS);
    return followReference(member);
}

Symbol* Compiler::compileAssignment(const expression_t& expression) {
    Symbol* target = compileReference(expression[0]);
    const typedesc_t type = baseOf(expression[0]);
    if (type == typedesc_t::INT || type == typedesc_t::SCALAR || type == typedesc_t::CLOCK) {
        if (type == typedesc_t::CLOCK) noteClockWrite(&expression[1]);
        compileValue(expression[1]);
        emit(Opcode::ASSIGN);
    } else if (type == typedesc_t::BOOL) {
        compileTruthValue(expression[1]);
        emit(Opcode::ASSIGN);
    } else if (type == typedesc_t::RECORD) {
        compileReference(expression[1]);
        emit(Opcode::ASSIGNN, static_cast<int32_t>(target->size));
    } else {
        throw Bug("Not supported");
    }
    return target;
}

Symbol* Compiler::compileIncrement(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    const int32_t step = kind == kind_t::PREINCREMENT || kind == kind_t::POSTINCREMENT ? 1 : -1;
    Symbol* target = compileReference(expression[0]);
    if (baseOf(expression[0]) == typedesc_t::CLOCK) noteClockWrite(nullptr);
    emit(Opcode::COPY);
    emit(Opcode::LOADVAR);
    if (kind == kind_t::PREINCREMENT || kind == kind_t::PREDECREMENT) {
        emit(Opcode::PUSH, step);
        emit(Opcode::PLUS);
        emit(Opcode::ASSIGN);
        return target;
    }
    // The old value stays below the address while the new one is stored,
    // and is the result.
    emit(Opcode::SWAP);
    emit(Opcode::COPY);
    emit(Opcode::LOADVAR);
    emit(Opcode::PUSH, step);
    emit(Opcode::PLUS);
    emit(Opcode::ASSIGN);
    emit(Opcode::POP);
    return nullptr;
}

Symbol* Compiler::compileCompoundAssignment(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    Symbol* target = compileReference(expression[0]);
    if (baseOf(expression[0]) == typedesc_t::CLOCK) noteClockWrite(nullptr);
    if (kind == kind_t::ASSPLUS || kind == kind_t::ASSMINUS) {
        compileValue(expression[1]);
        if (kind == kind_t::ASSMINUS) emit(Opcode::UMINUS);
        emit(Opcode::INCREMENT);
        return target;
    }
    emit(Opcode::COPY);
    emit(Opcode::LOADVAR);
    compileValue(expression[1]);
    emit(operatorCode(kind));
    if (baseOf(expression[0]) == typedesc_t::BOOL) {
        emit(Opcode::NOT);
        emit(Opcode::NOT);
    }
    emit(Opcode::ASSIGN);
    return target;
}

Symbol* Compiler::compileConditional(const expression_t& expression) {
    compileValue(expression[0]);
    const int32_t toElse = program_->label();
    emit(Opcode::JMPZ, 0);
    Symbol* thenNode = compileExpression(expression[1]);
    // Filled in below: the then branch's way out, and its conversion to a
    // value when only the else branch is one.
    const int32_t reserved = program_->reserve(position_, 3);
    program_->set(toElse + 1, program_->label());
    Symbol* elseNode = compileExpression(expression[2]);
    if (thenNode == nullptr && elseNode != nullptr) emit(Opcode::LOADVAR);
    const int32_t end = program_->label();
    if (thenNode != nullptr && elseNode == nullptr) {
        program_->set(reserved, Opcode::LOADVAR);
        program_->set(reserved + 1, Opcode::JMP);
        program_->set(reserved + 2, end);
        return nullptr;
    }
    program_->set(reserved, Opcode::JMP);
    program_->set(reserved + 1, end);
    program_->set(reserved + 2, Opcode::NOP);
    return thenNode;
}

void Compiler::compileOr(const expression_t& expression) {
    // Jumps out with 0 (the negated left operand) when the left operand
    // holds; the final not turns either way into the truth of the whole.
    compileValue(expression[0]);
    emit(Opcode::NOT);
    emit(Opcode::COPY);
    const int32_t decided = program_->label();
    emit(Opcode::JMPZ, 0);
    compileValue(expression[1]);
    emit(Opcode::NOT);
    emit(Opcode::AND);
    program_->set(decided + 1, program_->label());
    emit(Opcode::NOT);
}

void Compiler::compileAnd(const expression_t& expression) {
    compileValue(expression[0]);
    emit(Opcode::COPY);
    const int32_t decided = program_->label();
    emit(Opcode::JMPZ, 0);
    compileValue(expression[1]);
    emit(Opcode::AND);
    program_->set(decided + 1, program_->label());
}

void Compiler::compileQuantifier(const expression_t& expression) {
    const VORN::symbolref_t variable = expression[0].getSymbol();
    const auto bounds = variable.getType().getRange();
    const int32_t lower = evaluateConstant(bounds.first);
    const int32_t upper = evaluateConstant(bounds.second);
    setPosition(expression);
    const bool exists = expression.getKind() == kind_t::EXISTS;
    const VORN::intrange_t values(lower, upper);
    if (values.isEmpty()) {
        // No instance: forall holds, exists does not.
        emit(Opcode::PUSH, exists ? 0 : 1);
        return;
    }
    // At most 2^16 times 2^32: no overflow.
    const uint64_t instances = enclosingInstances_ * values.size();
    if (instances > CompilerLimits::kMaxQuantifierInstances) {
        throw RuntimeError("Quantifier range too large (more than %llu instances)",
                           static_cast<unsigned long long>(CompilerLimits::kMaxQuantifierInstances));
    }
    const uint64_t outerInstances = enclosingInstances_;
    enclosingInstances_ = instances;
    // Every instance but the last leaves early on the value that decides
    // (0 for forall, not 0 for exists); the last one's value is the result.
    std::vector<int32_t> decided;
    for (int64_t value = lower; value < upper; ++value) {
        compileValue(substituteIdentifier(expression[1], variable, static_cast<int32_t>(value)));
        if (exists) emit(Opcode::NOT);
        decided.push_back(program_->label());
        emit(Opcode::JMPZ, 0);
    }
    compileValue(substituteIdentifier(expression[1], variable, upper));
    const int32_t last = program_->label();
    emit(Opcode::JMP, 0);
    const int32_t early = program_->label();
    emit(Opcode::PUSH, exists ? 1 : 0);
    for (int32_t jump : decided) program_->set(jump + 1, early);
    program_->set(last + 1, program_->label());
    enclosingInstances_ = outerInstances;
}

void Compiler::compileClockComparison(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    if (kind != kind_t::LT && kind != kind_t::LEQ && kind != kind_t::EQ && kind != kind_t::GEQ && kind != kind_t::GT)
        throw Bug("Cannot normalise %s", expression.toString().c_str());
    ClockTerms terms;
    collectClockTerms(terms, expression[0], true);
    collectClockTerms(terms, expression[1], false);
    if (kind == kind_t::LT || kind == kind_t::LEQ) {
        emitClockConstraint(terms.plusClock, terms.minusClock, false, terms.bound, kind == kind_t::LT);
    } else if (kind == kind_t::GEQ || kind == kind_t::GT) {
        emitClockConstraint(terms.minusClock, terms.plusClock, true, terms.bound, kind == kind_t::GT);
    } else {
        emitClockConstraint(terms.plusClock, terms.minusClock, false, terms.bound, false);
        emitClockConstraint(terms.minusClock, terms.plusClock, true, terms.bound, false);
        emit(Opcode::AND);
    }
}

// Two records of one type are equal when every slot is: both have the same
// layout, nested records and arrays included. Each operand's address is
// found once (a constant one needs no code), then slot k of each is loaded
// and compared, and the comparisons are conjoined, leaving one value.
void Compiler::compileRecordComparison(const expression_t& expression) {
    int32_t left = 0;
    int32_t right = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    const uint32_t slots = compileRecordAddress(expression[0], left, leftHeld);
    compileRecordAddress(expression[1], right, rightHeld);
    auto loadSlot = [this](int32_t address, bool held, uint32_t slot) {
        if (!held) {
            emit(Opcode::LID, address + static_cast<int32_t>(slot));
            return;
        }
        emit(Opcode::LID, address);
        emit(Opcode::PUSH, static_cast<int32_t>(slot));
        emit(Opcode::PLUS);
        emit(Opcode::LOADVAR);
    };
    if (slots == 0) emit(Opcode::PUSH, 1);
    for (uint32_t slot = 0; slot < slots; ++slot) {
        loadSlot(left, leftHeld, slot);
        loadSlot(right, rightHeld, slot);
        emit(Opcode::EQ);
        if (slot > 0) emit(Opcode::AND);
    }
    if (expression.getKind() == kind_t::NEQ) emit(Opcode::NOT);
}

uint32_t Compiler::compileRecordAddress(const expression_t& record, int32_t& address, bool& held) {
    const int32_t start = program_->label();
    const Symbol* node = compileReference(record);
    if (program_->size() == start + 2 && program_->word(start) == Opcode::PUSH) {
        // A constant address: the slots are loaded from it directly.
        address = program_->word(start + 1);
        held = false;
        program_->erase(start);
        return node->size;
    }
    // Any other address is kept in a temporary slot of its own; the store
    // leaves the stack and the accumulator as they were.
    requireSlots(1);
    address = static_cast<int32_t>(variables_->addStatic(std::string(), 0, INT32_MAX)->index);
    held = true;
    emit(Opcode::PUSH, address);
    emit(Opcode::SWAP);
    emit(Opcode::ASSIGN);
    emit(Opcode::POP);
    return node->size;
}

}  // namespace compiler
