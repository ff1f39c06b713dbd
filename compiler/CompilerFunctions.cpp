// Functions: their static slots, their entry and body, the code of calls,
// the initialisers of locals, and which functions assign clocks.
//
// Parameters and locals are static: each has StaticVariable slots of its
// own, made once when the function is compiled, right after the slot that
// holds the function's entry. The machine's frame only holds the return
// index and the caller's frame index. A function cannot call itself, nor
// one declared after it, so it is active at most once and its slots never
// serve two active calls.
//
// A call evaluates every argument before it writes any parameter slot. An
// argument may itself call the same function, as in sub(10, sub(2, 1)):
// were each argument stored as soon as it is known, the inner call would
// overwrite the a = 10 the outer one had stored, and the outer call would
// compute 2 - 1. So the arguments wait on the evaluation stack, one word
// each (a value, an address, or the address of a record to copy), and are
// stored from the last to the first once all are known.

#include <climits>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/LayoutNames.h"
#include "lang/Declarations.h"
#include "lang/ExpressionKinds.h"
#include "lang/Statement.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::intrange_t;
using VORN::kind_t;
using VORN::prefix_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

bool isIntegerBase(const typedesc_t& base) { return base == typedesc_t::INT || base == typedesc_t::SCALAR; }

// Whether evaluating the expression may change a variable: it assigns,
// increments or calls.
bool mayWrite(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    if (VORN::isAssignmentKind(kind) || VORN::isIncrementOrDecrementKind(kind) || kind == kind_t::FUNCALL) return true;
    for (uint32_t i = 0; i < expression.operandCount(); ++i)
        if (mayWrite(expression[i])) return true;
    return false;
}

}  // namespace

void Compiler::compileFunction(Symbol& node, const std::string& fullName) {
    auto* record = static_cast<VORN::funcdecl_t*>(node.data);
    if (record == nullptr) throw Bug("No function record for %s", fullName.c_str());
    // The slot at the node's offset holds the entry: the first instruction
    // of the body. Laying out the parameters only evaluates (and erases)
    // code, so the body starts there.
    const int32_t entry = program_->label();
    requireSlots(1);
    variables_->addConstant(entry);

    Symbol* const outerNode = currentSymbol_;
    Symbol* const outerFunction = function_;
    const bool outerWritten = clockWritten_;
    setCurrentSymbol(&node);

    // The children after "return value": the parameters, then the locals of
    // every block. Nodes without a declaration record past the parameters
    // are the iteration variables an earlier compilation of this node added
    // (a template's function, once per process); they get their slots when
    // the body is compiled.
    const uint32_t parameters = node.type.getParameters().getSize();
    const std::string prefix = fullName + ".";
    const std::vector<base::Handle<Symbol>>& children = node.children();
    for (size_t k = 1; k < children.size(); ++k) {
        Symbol& child = *children[k];
        const bool parameter = k <= parameters;
        if (!parameter && child.data == nullptr) continue;
        if (parameter) child.hasArgument = true;
        layoutParameters(prefix, child);
    }
    if (program_->label() != entry) throw Bug("Code emitted before the entry of %s", fullName.c_str());

    function_ = &node;
    clockWritten_ = false;
    if (record->body) record->body->accept(*this);
    // A function of another return type ends with a return on every path
    // (the front end requires it).
    if (node.type.getReturnType().getBase() == typedesc_t::VOID) {
        emit(Opcode::PUSH, 0);
        emit(Opcode::RETURN);
    }
    if (clockWritten_)
        clockAssigningFunctions_.insert(&node);
    else
        clockAssigningFunctions_.erase(&node);

    function_ = outerFunction;
    clockWritten_ = outerWritten;
    setCurrentSymbol(outerNode);
}

void Compiler::layoutParameters(const std::string& prefix, Symbol& node) {
    computeSize(node);
    std::string fullName = prefix + node.name;
    std::map<const Symbol*, intrange_t> ranges;
    layoutStatics(node, fullName, ranges);
}

void Compiler::layoutStatics(Symbol& node, std::string& fullName, std::map<const Symbol*, intrange_t>& ranges) {
    node.setOffset(variables_->size());
    const typedesc_t base = node.type.getBase();
    if (node.isReference) {
        variables_->addStatic(fullName, 0, INT32_MAX);
    } else if (base == typedesc_t::ARRAY) {
        forEachElement(node, fullName, [&](Symbol& element) { layoutStatics(element, fullName, ranges); });
    } else if (base == typedesc_t::RECORD) {
        forEachField(node, fullName, [&](Symbol& field) { layoutStatics(field, fullName, ranges); });
    } else if (isIntegerBase(base)) {
        if (node.type.hasPrefix(prefix_t::CONSTANT)) {
            variables_->addStatic(fullName, INT32_MIN, INT32_MAX);
        } else {
            auto known = ranges.find(&node);
            if (known == ranges.end()) known = ranges.emplace(&node, evaluateRange(node.type)).first;
            variables_->addStatic(fullName, known->second.lower, known->second.upper);
        }
    } else if (base == typedesc_t::BOOL) {
        variables_->addStatic(fullName, 0, 1);
    } else {
        throw Bug("Cannot add variable");
    }
    node.size = variables_->size() - node.getOffset();
}

void Compiler::compileDefaultInitialiser(Symbol& node) {
    std::vector<int32_t> values;
    defaultValues(node, values);
    requireSlots(values.size());
    const int32_t first = static_cast<int32_t>(variables_->size());
    for (int32_t value : values) variables_->addConstant(value);
    emit(Opcode::PUSH, static_cast<int32_t>(node.getOffset()));
    emit(Opcode::PUSH, first);
    emit(Opcode::ASSIGNN, static_cast<int32_t>(node.size));
    emit(Opcode::POP);
}

void Compiler::compileInitialiser(Symbol& node, const expression_t& initialiser) {
    compileInitialiserAt(node, node.getOffset(), initialiser);
}

// The elements of an array share their node, so the place of each is
// carried as an address rather than read from the node's offset.
void Compiler::compileInitialiserAt(const Symbol& node, uint32_t address, const expression_t& initialiser) {
    const typedesc_t base = node.type.getBase();
    if (initialiser.getKind() == kind_t::LIST) {
        const uint32_t count = initialiser.operandCount();
        if (base == typedesc_t::RECORD) {
            const std::vector<base::Handle<Symbol>>& fields = node.children();
            for (uint32_t i = 0; i < count && i < fields.size(); ++i)
                compileInitialiserAt(*fields[i], address + fields[i]->offset, initialiser[i]);
        } else if (base == typedesc_t::ARRAY) {
            const Symbol& element = *node.firstChild();
            for (uint32_t i = 0; i < count && i < node.indexCount(); ++i)
                compileInitialiserAt(element, address + i * element.size, initialiser[i]);
        } else {
            throw Bug("A list cannot initialise %s", node.name.c_str());
        }
        return;
    }
    setPosition(initialiser);
    emit(Opcode::PUSH, static_cast<int32_t>(address));
    if (base == typedesc_t::BOOL) {
        // Loaded and normalised even when it designates a variable: an int
        // copied slot to slot would reach the bool unnormalised.
        compileTruthValue(initialiser);
        emit(Opcode::ASSIGN);
    } else if (compileExpression(initialiser) != nullptr) {
        emit(Opcode::ASSIGNN, static_cast<int32_t>(node.size));
    } else {
        emit(Opcode::ASSIGN);
    }
    emit(Opcode::POP);
}

Symbol* Compiler::compileCall(const expression_t& call) {
    // The accumulator holds the address of the function's slot, whose value
    // is its entry, from here to the call.
    Symbol* function = compileReference(call[0]);
    if (assignsClock(*function)) noteClockWrite(nullptr);
    const std::vector<base::Handle<Symbol>>& children = function->children();
    const uint32_t arguments = call.operandCount() - 1;
    if (children.size() <= arguments) throw Bug("Too many arguments for %s", function->name.c_str());

    // A returned record is copied into slots of this call site: the
    // function's own record is overwritten by its next call.
    Symbol& result = *children.front();
    const bool returnsRecord = result.type.getBase() == typedesc_t::RECORD;
    if (returnsRecord) {
        // Sizing evaluates the record's array bounds, which moves the
        // position; the call's instructions keep the call's.
        const int32_t callPosition = position_;
        layoutParameters(std::string(), result);
        position_ = callPosition;
    }

    std::vector<bool> laterMayWrite(arguments, false);
    for (uint32_t k = arguments; k-- > 1;) laterMayWrite[k - 1] = laterMayWrite[k] || mayWrite(call[k + 1]);
    std::vector<Passing> passing;
    passing.reserve(arguments);
    for (uint32_t k = 0; k < arguments; ++k)
        passing.push_back(evaluateArgument(*children[k + 1], call[k + 1], laterMayWrite[k]));
    // The last argument's word is in the accumulator, the others below it.
    for (uint32_t k = arguments; k-- > 0;) storeArgument(*children[k + 1], passing[k]);

    emit(Opcode::CALL);
    if (!returnsRecord) return nullptr;
    // The function returned its record's address.
    emit(Opcode::PUSH, static_cast<int32_t>(result.getOffset()));
    emit(Opcode::SWAP);
    emit(Opcode::ASSIGNN, static_cast<int32_t>(result.size));
    return &result;
}

Compiler::Passing Compiler::evaluateArgument(const Symbol& parameter, const expression_t& argument,
                                             bool laterArgumentsMayWrite) {
    const typedesc_t base = parameter.type.getBase();
    if (parameter.isReference) {
        if (compileExpression(argument) != nullptr) return Passing::Address;
        // A value given to a constant reference: one slot's worth.
        if (parameter.firstChild()->size != 1) throw Bug("Expression does not evaluate to a reference");
        if (base == typedesc_t::BOOL) emitTruthNormalisation(argument);
        return Passing::Temporary;
    }
    if (base == typedesc_t::RECORD) {
        const Symbol* source = compileReference(argument);
        if (!laterArgumentsMayWrite) return Passing::RecordAddress;
        // A later argument could change the record before the parameter is
        // written: its value is taken now, into slots of this call site.
        requireSlots(source->size);
        const int32_t copy = static_cast<int32_t>(variables_->size());
        for (uint32_t k = 0; k < source->size; ++k) variables_->addStatic(std::string(), INT32_MIN, INT32_MAX);
        emit(Opcode::PUSH, copy);
        emit(Opcode::SWAP);
        emit(Opcode::ASSIGNN, static_cast<int32_t>(source->size));
        return Passing::RecordAddress;
    }
    if (base == typedesc_t::BOOL)
        compileTruthValue(argument);
    else
        compileValue(argument);
    return Passing::Value;
}

void Compiler::storeArgument(const Symbol& parameter, Passing passing) {
    const int32_t slot = static_cast<int32_t>(parameter.getOffset());
    if (passing == Passing::RecordAddress) {
        emit(Opcode::PUSH, slot);
        emit(Opcode::SWAP);
        emit(Opcode::ASSIGNN, static_cast<int32_t>(parameter.size));
        emit(Opcode::POP);
        return;
    }
    if (passing == Passing::Temporary) {
        // The value goes into a temporary of this call site, which leaves
        // its address for the parameter.
        requireSlots(1);
        emit(Opcode::PUSH, static_cast<int32_t>(variables_->addStatic(std::string(), INT32_MIN, INT32_MAX)->index));
        emit(Opcode::SWAP);
        emit(Opcode::ASSIGN);
    }
    emit(Opcode::PUSH, slot);
    emit(Opcode::SWAP);
    emit(Opcode::ASSIGN);
    emit(Opcode::POP);
}

void Compiler::noteClockWrite(const expression_t* value) {
    if (value == nullptr || value->getKind() != kind_t::CONSTANT || value->getValue() != 0) clockWritten_ = true;
}

bool Compiler::assignsClock(const Symbol& function) const { return clockAssigningFunctions_.count(&function) != 0; }

bool Compiler::callsClockAssigningFunction(const expression_t& expression) const {
    if (expression.empty()) return false;
    if (expression.getKind() == kind_t::FUNCALL) {
        const expression_t& callee = expression[0];
        // Functions are called by name; anything else may be any function.
        if (callee.getKind() != kind_t::IDENTIFIER || assignsClock(*nodeOf(callee.getSymbol()))) return true;
    }
    for (uint32_t i = 0; i < expression.operandCount(); ++i)
        if (callsClockAssigningFunction(expression[i])) return true;
    return false;
}

}  // namespace compiler
