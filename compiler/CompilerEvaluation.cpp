// Compile-time evaluation, run-time expressions and the small operations
// every compilation shares.
//
// Compile-time evaluation reuses the one program: the temporary code is
// appended at the end, run without a state and erased again, so no second
// machine is needed and the program ends up holding only code that run-time
// expressions refer to.

#include <unordered_map>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/WrappingArithmetic.h"
#include "model/RuntimeError.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::kind_t;

namespace compiler {

namespace {

// One Constant per value for the whole process; never cleared.
std::unordered_map<int32_t, base::Handle<Constant>>& constantCache() {
    // Being local to the function, the map is built on first use, whatever the order in which
    // other files' statics are initialised.
    static std::unordered_map<int32_t, base::Handle<Constant>> cache;
    return cache;
}

}  // namespace

// The lookup inserts an empty handle for a value not seen before, which is then filled through the
// reference, so later requests for that value share one object.
base::Handle<Constant> Compiler::getConstant(int32_t value) {
    base::Handle<Constant>& cached = constantCache()[value];
    if (!cached) cached = new Constant(value);
    return cached;
}

void Compiler::setPosition(const expression_t& expression) { position_ = expression.getPosition().start; }

// The analyser resolves names too, so it must follow every change of scope once it exists.
void Compiler::setCurrentSymbol(Symbol* node) {
    currentSymbol_ = node;
    if (analyser_) analyser_->setCurrentSymbol(node);
}

void Compiler::emit(int32_t opcode, int32_t operand, int32_t secondOperand) {
    program_->emit(position_, opcode, operand, secondOperand);
}

Symbol* Compiler::nodeOf(const VORN::symbolref_t& symbol) const {
    Symbol* node = currentSymbol_ != nullptr ? currentSymbol_->find(symbol) : nullptr;
    if (node == nullptr) throw Bug("No scope node for %s", symbol.getName().c_str());
    return node;
}

// Leaves the program as it found it but the position moved to the expression. The final erase runs
// only if nothing throws, hence the wrapper around the whole body.
int32_t Compiler::evaluateConstant(const expression_t& expression, uint64_t steps) {
    return undoingOnFailure([&] {
        const int32_t start = program_->label();
        setPosition(expression);
        compileValue(expression);
        emit(Opcode::HALT);
        // The run returns the index of the topmost stack word, which holds the result; it is read
        // before the code is erased.
        const int32_t top = program_->runWithin(start, steps);
        const int32_t value = program_->stackWord(static_cast<uint32_t>(top));
        program_->erase(start);
        return value;
    });
}

// Only a CannotEvaluateExpression becomes an empty result; other exceptions pass through. The
// position is put back because the caller may still be emitting code for an enclosing expression.
std::optional<int32_t> Compiler::tryEvaluate(const expression_t& expression, uint64_t steps) {
    const int32_t position = position_;
    try {
        const int32_t value = evaluateConstant(expression, steps);
        position_ = position;
        return value;
    } catch (const CannotEvaluateExpression&) {
        position_ = position;
        return std::nullopt;
    }
}

// Appends to out without clearing it. Returns true only if a reference was asked for and the
// expression designates a variable; out then receives its address instead of its contents.
bool Compiler::evaluateValues(const expression_t& expression, std::vector<int32_t>& out, bool asReference) {
    return undoingOnFailure([&] {
        const int32_t start = program_->label();
        setPosition(expression);
        bool isAddress = false;
        if (asReference)
            isAddress = compileExpression(expression) != nullptr;
        else
            compileValue(expression);
        emit(Opcode::HALT);
        const int32_t top = program_->run(nullptr, start);
        // Word 0 is the accumulator the code pushed on entry, so results start at 1: a list of 4
        // and 7 leaves top at 2 and appends 4, then 7.
        for (int32_t index = 1; index <= top; ++index) out.push_back(program_->stackWord(static_cast<uint32_t>(index)));
        program_->erase(start);
        return isAddress;
    });
}

// Unlike makeExpression, loads nothing through a reference, so an expression that designates a
// variable yields its address.
base::Handle<ProgramExpression> Compiler::makeProgramExpression(const expression_t& expression) {
    return undoingOnFailure([&] {
        const int32_t start = program_->label();
        setPosition(expression);
        compileExpression(expression);
        emit(Opcode::HALT);
        // The code is not erased, as the new object runs it from start.
        return base::Handle<ProgramExpression>(new ProgramExpression(program_, start));
    });
}

// Constants, plain names and synchronisations on a plain name add no code to the program;
// everything else is compiled to a value. The lambda names its return type because the branches
// return different pointer types.
ExpressionHandle Compiler::makeExpression(const expression_t& expression) {
    return undoingOnFailure([&]() -> ExpressionHandle {
        // The slot a name designates: through a reference, the slot the
        // reference holds the address of.
        auto slotOf = [this](const VORN::symbolref_t& symbol) {
            const Symbol* node = nodeOf(symbol);
            int32_t address = static_cast<int32_t>(node->getOffset());
            // Evaluated without a state, so the reference must already be bound at compile time.
            // If its slot holds 40, the result is slot 40.
            if (node->isReference) address = variables_->get(address)->evaluate(nullptr);
            return variables_->get(address);
        };
        switch (expression.getKind()) {
        case kind_t::CONSTANT:
            return getConstant(expression.getValue());
        case kind_t::IDENTIFIER:
            return slotOf(expression.getSymbol());
        case kind_t::SYNC:
            if (expression[0].getKind() == kind_t::IDENTIFIER) {
                const int32_t id = slotOf(expression[0].getSymbol())->evaluate(nullptr);
                // Folds what compileExpression would emit as UMINUS: id 5 gives -5 when getSync()
                // is 0, and 5 otherwise.
                return getConstant(expression.getSync() == 0 ? wrapping::negate(id) : id);
            }
            // Any other operand, such as an array element, has to be computed by compiled code.
            break;
        default:
            break;
        }
        const int32_t start = program_->label();
        setPosition(expression);
        compileValue(expression);
        emit(Opcode::HALT);
        return new ProgramExpression(program_, start);
    });
}

// A null node means the result is already a value. Otherwise the address is replaced by every slot
// of the variable, so a record of three slots leaves three words.
void Compiler::compileValue(const expression_t& expression) {
    const Symbol* node = compileExpression(expression);
    if (node != nullptr) emit(Opcode::LOADVARN, static_cast<int32_t>(node->size));
}

Symbol* Compiler::compileReference(const expression_t& expression) {
    Symbol* node = compileExpression(expression);
    if (node == nullptr) throw Bug("Expression does not evaluate to a reference");
    return node;
}

// Constrains i - j to be below the bound, or at most the bound if not strict. A lower limit
// arrives with the clocks swapped and negate set: x >= 5 becomes 0 - x <= -5.
void Compiler::emitClockConstraint(const expression_t& i, const expression_t& j, bool negate, const expression_t& bound,
                                   bool strict) {
    for (const expression_t* clock : {&i, &j}) {
        // A missing clock counts as 0, and is still pushed because CEXPR expects both clocks and
        // the bound, in this order.
        if (clock->empty())
            emit(Opcode::PUSH, 0);
        else
            compileValue(*clock);
    }
    // A missing bound is 0, which negation would not change.
    if (bound.empty()) {
        emit(Opcode::PUSH, 0);
    } else {
        compileValue(bound);
        if (negate) emit(Opcode::UMINUS);
    }
    emit(Opcode::CEXPR, strict ? 1 : 0);
}

}  // namespace compiler
