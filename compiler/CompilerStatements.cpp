// The code of the statements of function bodies.
//
// Every statement's code leaves the evaluation stack and the accumulator as
// it found them, so statements follow each other freely; a loop's way out
// lands on whatever follows it with the stack as it was before the loop.
// Jump targets are taken as labels, which also keeps the optimiser from
// folding an instruction into the one before a target. Each visit sets the
// position from the expression it compiles.

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/WrappingArithmetic.h"
#include "lang/Statement.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::typedesc_t;

namespace compiler {

void Compiler::compileStatement(VORN::Statement* statement) {
    if (statement != nullptr) statement->accept(*this);
}

void Compiler::compileEffect(const expression_t& expression) {
    if (expression.empty()) return;
    setPosition(expression);
    compileExpression(expression);
    emit(Opcode::POP);
}

int Compiler::visitEmptyStatement(VORN::EmptyStatement&) { return 0; }

int Compiler::visitExprStatement(VORN::ExprStatement& statement) {
    compileEffect(statement.expression);
    return 0;
}

int Compiler::visitForStatement(VORN::ForStatement& statement) {
    compileEffect(statement.initialisation);
    compileLoop(statement.condition, statement.body.get(), statement.step);
    return 0;
}

int Compiler::visitWhileStatement(VORN::WhileStatement& statement) {
    compileLoop(statement.condition, statement.body.get(), expression_t());
    return 0;
}

void Compiler::compileLoop(const expression_t& condition, VORN::Statement* body, const expression_t& step) {
    const int32_t start = program_->label();
    setPosition(condition);
    compileValue(condition);
    const int32_t exit = program_->label();
    emit(Opcode::JMPZ, 0);
    compileStatement(body);
    compileEffect(step);
    emit(Opcode::JMP, start);
    program_->set(exit + 1, program_->label());
}

int Compiler::visitDoWhileStatement(VORN::DoWhileStatement& statement) {
    const int32_t start = program_->label();
    compileStatement(statement.body.get());
    setPosition(statement.condition);
    compileValue(statement.condition);
    emit(Opcode::NOT);
    emit(Opcode::JMPZ, start);
    return 0;
}

int Compiler::visitIfStatement(VORN::IfStatement& statement) {
    setPosition(statement.condition);
    compileValue(statement.condition);
    const int32_t toElse = program_->label();
    emit(Opcode::JMPZ, 0);
    compileStatement(statement.thenStatement.get());
    if (!statement.elseStatement) {
        program_->set(toElse + 1, program_->label());
        return 0;
    }
    const int32_t toEnd = program_->label();
    emit(Opcode::JMP, 0);
    program_->set(toElse + 1, program_->label());
    compileStatement(statement.elseStatement.get());
    program_->set(toEnd + 1, program_->label());
    return 0;
}

// Locals are set every time their block is entered: to their initialiser,
// or to their defaults. Parameters, in the frame of a function's body, take
// no initial value here.
int Compiler::visitBlockStatement(VORN::BlockStatement& block) {
    for (uint32_t i = 0; i < block.frame.getSize(); ++i) {
        Symbol* node = currentSymbol_->find(block.frame.getSymbol(i));
        if (node == nullptr || !node->initialisable) continue;
        if (node->initialiser.empty())
            compileDefaultInitialiser(*node);
        else
            compileInitialiser(*node, node->initialiser);
    }
    for (const std::unique_ptr<VORN::Statement>& statement : block) compileStatement(statement.get());
    return 0;
}

// for (i : int[lo, hi]) runs its body for lo, lo + 1, ..., hi, at least once
// when lo <= hi and not at all (no code) when hi < lo, and leaves i at hi.
// The variable's address stays in the accumulator while the body runs.
int Compiler::visitIterationStatement(VORN::IterationStatement& statement) {
    const auto bounds = statement.symbol.getType().getRange();
    if (bounds.first.empty() || bounds.second.empty())
        throw Bug("Iteration over %s without a range", statement.symbol.getName().c_str());
    const int32_t lower = evaluateConstant(bounds.first);
    const int32_t upper = evaluateConstant(bounds.second);
    if (upper < lower) return 0;

    requireSlots(1);
    const int32_t address =
        static_cast<int32_t>(variables_->addStatic(statement.symbol.getName(), lower, upper)->index);
    Symbol* node = iteratorNode(statement.symbol);
    node->setOffset(static_cast<uint32_t>(address));
    node->size = 1;

    emit(Opcode::PUSH, address);
    emit(Opcode::PUSH, lower);
    emit(Opcode::ASSIGN);
    const int32_t start = program_->label();
    compileStatement(statement.body.get());
    // Done when the value just used is hi; otherwise the next one.
    emit(Opcode::LOADVAR);
    emit(Opcode::PUSH, wrapping::negate(upper));
    emit(Opcode::PLUS);
    const int32_t exit = program_->label();
    emit(Opcode::JMPZ, 0);
    emit(Opcode::PUSH, address);
    emit(Opcode::PUSH, 1);
    emit(Opcode::INCREMENT);
    emit(Opcode::JMP, start);
    program_->set(exit + 1, program_->label());
    return 0;
}

Symbol* Compiler::iteratorNode(const VORN::symbolref_t& iterator) {
    Symbol* node = currentSymbol_->find(iterator);
    if (node != nullptr && node->parent() == currentSymbol_) return node;
    node = currentSymbol_->addDeclaration(iterator.getName(), iterator.getType(), nullptr);
    if (node == nullptr) throw Bug("Cannot add variable");
    node->setSymbol(iterator);
    return node;
}

int Compiler::visitReturnStatement(VORN::ReturnStatement& statement) {
    if (function_ == nullptr) throw Bug("Return outside a function");
    if (statement.value.empty()) {
        emit(Opcode::PUSH, 0);
    } else {
        setPosition(statement.value);
        const typedesc_t returned = function_->type.getReturnType().getBase();
        if (returned == typedesc_t::RECORD)
            compileReference(statement.value);  // the caller copies the record from this address
        else if (returned == typedesc_t::BOOL)
            compileTruthValue(statement.value);
        else
            compileValue(statement.value);
    }
    emit(Opcode::RETURN);
    return 0;
}

int Compiler::visitSwitchStatement(VORN::SwitchStatement&) { throw Bug("Not implemented"); }
int Compiler::visitCaseStatement(VORN::CaseStatement&) { throw Bug("Not implemented"); }
int Compiler::visitDefaultStatement(VORN::DefaultStatement&) { throw Bug("Not implemented"); }
int Compiler::visitBreakStatement(VORN::BreakStatement&) { throw Bug("Not implemented"); }
int Compiler::visitContinueStatement(VORN::ContinueStatement&) { throw Bug("Not implemented"); }

}  // namespace compiler
