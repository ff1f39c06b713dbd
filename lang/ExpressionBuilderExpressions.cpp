#include <cstring>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "lang/ExpressionBuilder.h"
#include "lang/ExpressionKinds.h"
#include "lang/TypeException.h"

using base::Bug;

namespace VORN {

namespace {

// A keyword of another syntax reaches the builder behind an underscore the
// scanner added (system in a property is _system). A message names what the
// text holds: the name without that underscore when the text it came from,
// `width` characters, is one character shorter than the name.
const char* writtenName(const char* name, int32_t width) {
    const bool prefixed = name[0] == '_' && width == static_cast<int32_t>(std::strlen(name)) - 1;
    return prefixed ? name + 1 : name;
}

}  // namespace

void ExpressionBuilder::replaceTop(size_t count, const expression_t& result) {
    fragments_.pop(count);
    fragments_.push(result);
}

void ExpressionBuilder::exprFalse() {
    expression_t constant = makeConstant(0);
    constant.setType(typedesc_t::BOOL);
    fragments_.push(constant);
}

void ExpressionBuilder::exprTrue() {
    expression_t constant = makeConstant(1);
    constant.setType(typedesc_t::BOOL);
    fragments_.push(constant);
}

void ExpressionBuilder::exprNar(int value) { fragments_.push(makeConstant(value)); }

void ExpressionBuilder::exprId(const char* name) {
    symbolref_t symbol;
    if (resolveName(name, symbol)) {
        fragments_.push(expression_t::createIdentifier(span_, symbol));
        return;
    }
    // False stands in for the identifier, so that the operators around it
    // still find their operands.
    exprFalse();
    throw TypeException("Unknown identifier: %s", writtenName(name, span_.end - span_.start));
}

void ExpressionBuilder::exprDeadlock() { fragments_.push(expression_t::createDeadlock(span_)); }

void ExpressionBuilder::exprCallBegin() {}

void ExpressionBuilder::exprArg(int) {}

void ExpressionBuilder::exprCallEnd(int argCount) {
    if (argCount < 0) throw Bug("exprCallEnd with %d arguments", argCount);
    const size_t operandCount = static_cast<size_t>(argCount) + 1;
    fragments_.require(operandCount);
    // A callee that designates no symbol, such as (a + b) or f(), still makes
    // a call: the type checker reports it as not being a function.
    const symbolref_t symbol = fragments_[operandCount - 1].getSymbol();
    const typedesc_t callee = symbol.getType();
    const typedesc_t type = callee.getBase() == typedesc_t::FUNCTION ? callee.getReturnType() : typedesc_t::VOID;
    std::vector<expression_t> operands;
    operands.reserve(operandCount);
    for (size_t i = operandCount; i > 0; --i) operands.push_back(fragments_[i - 1]);
    replaceTop(operandCount, expression_t::createNary(span_, kind_t::FUNCALL, operands, type));
}

void ExpressionBuilder::exprArray() {
    fragments_.require(2);
    const expression_t array = fragments_[1];
    const typedesc_t arrayType = array.getType();
    const typedesc_t type = arrayType.getBase() == typedesc_t::ARRAY ? arrayType.getSub() : typedesc_t::UNKNOWN;
    replaceTop(2, expression_t::createBinary(span_, kind_t::ARRAY, array, fragments_[0], type));
}

namespace {

// Wraps the top expression in a one-operand node of the kind, typed as the
// operand.
void wrapTopTypedAsOperand(ExpressionFragments& fragments, const position_t& span, int32_t kind) {
    expression_t& top = fragments[0];
    top = expression_t::createUnary(span, kind, top, top.getType());
}

}  // namespace

void ExpressionBuilder::exprPostIncrement() { wrapTopTypedAsOperand(fragments_, span_, kind_t::POSTINCREMENT); }
void ExpressionBuilder::exprPreIncrement() { wrapTopTypedAsOperand(fragments_, span_, kind_t::PREINCREMENT); }
void ExpressionBuilder::exprPostDecrement() { wrapTopTypedAsOperand(fragments_, span_, kind_t::POSTDECREMENT); }
void ExpressionBuilder::exprPreDecrement() { wrapTopTypedAsOperand(fragments_, span_, kind_t::PREDECREMENT); }

void ExpressionBuilder::exprAssignment(int kind) {
    if (!isAssignmentKind(kind)) throw Bug("exprAssignment with kind %d", kind);
    fragments_.require(2);
    const expression_t left = fragments_[1];
    replaceTop(2, expression_t::createBinary(span_, kind, left, fragments_[0], left.getType()));
}

void ExpressionBuilder::exprUnary(int kind) {
    // Unary plus changes nothing, not even the span of its operand.
    if (kind == 0) return;
    if (kind == 1) kind = kind_t::UNARY_MINUS;
    if (kind != kind_t::UNARY_MINUS && kind != kind_t::NOT && kind != kind_t::RATE) {
        throw Bug("exprUnary with operator %d", kind);
    }
    fragments_.require(1);
    fragments_[0] = expression_t::createUnary(span_, kind, fragments_[0], typedesc_t::UNKNOWN);
}

void ExpressionBuilder::exprBinary(int kind) {
    if (!isOperatorKind(kind)) throw Bug("exprBinary with kind %d", kind);
    fragments_.require(2);
    replaceTop(2, expression_t::createBinary(span_, kind, fragments_[1], fragments_[0], typedesc_t::UNKNOWN));
}

void ExpressionBuilder::exprInlineIf() {
    fragments_.require(3);
    const expression_t then = fragments_[1];
    replaceTop(3, expression_t::createTernary(span_, kind_t::INLINEIF, fragments_[2], then, fragments_[0],
                                              then.getType()));
}

void ExpressionBuilder::exprComma() {
    fragments_.require(2);
    const expression_t right = fragments_[0];
    replaceTop(2, expression_t::createBinary(span_, kind_t::COMMA, fragments_[1], right, right.getType()));
}

void ExpressionBuilder::exprDot(const char* name) {
    fragments_.require(1);
    const expression_t owner = fragments_[0];
    const typedesc_t ownerType = owner.getType();
    const typedesc_t base = ownerType.getBase();
    // A member that is not there gives index -1: the node designates no
    // symbol and prints without a member name.
    int32_t index = -1;
    typedesc_t type = typedesc_t::UNKNOWN;
    if (base == typedesc_t::RECORD || base == typedesc_t::PROCESS) {
        const scope_t members = ownerType.getFrame();
        index = members.getIndexOf(name);
        if (index < 0) {
            // The member's text runs from after the dot to the end of the span.
            const int32_t memberWidth = span_.end - owner.getPosition().end - 1;
            errorf(*this, "%s has no member named %s", owner.toString().c_str(), writtenName(name, memberWidth));
        } else {
            const typedesc_t memberType = members.getSymbol(static_cast<uint32_t>(index)).getType();
            // A location of a process reads as an integer: whether the
            // process is there.
            type = memberType.getBase() == typedesc_t::LOCATION ? typedesc_t::INT : memberType;
        }
    } else {
        errorf(*this, "%s is not a structure", owner.toString().c_str());
    }
    fragments_[0] = expression_t::createDot(span_, owner, index, type);
}

void ExpressionBuilder::exprForAllBegin(const char* name) { beginQuantifier(name); }
void ExpressionBuilder::exprForAllEnd(const char*) { endQuantifier(kind_t::FORALL); }
void ExpressionBuilder::exprExistsBegin(const char* name) { beginQuantifier(name); }
void ExpressionBuilder::exprExistsEnd(const char*) { endQuantifier(kind_t::EXISTS); }

void ExpressionBuilder::beginQuantifier(const char* name) {
    typedesc_t type = typedesc_t::UNKNOWN;
    if (!typeFragments_.empty()) {
        type = typeFragments_[0].type;
        typeFragments_.pop();
    }
    scope_t scope = scope_t::createChild(scopes_.back());
    pushScope(scope);
    scope.addSymbol(name, type, nullptr);
    quantifiers_.push_back(OpenQuantifier{scopes_.size(), fragments_.size()});
    const typedesc_t base = type.getBase();
    if (base != typedesc_t::INT && base != typedesc_t::SCALAR) reportError("Quantifier must range over scalar type");
}

void ExpressionBuilder::endQuantifier(int32_t kind) {
    if (quantifiers_.empty()) throw TypeException("Missing expression");
    const OpenQuantifier open = quantifiers_.back();
    const symbolref_t bound = scopes_[open.scopeDepth - 1].getSymbol(0);
    restoreScopeDepth(open.scopeDepth - 1);
    // The body is what lies above the depth the Begin saw.
    if (fragments_.size() <= open.expressionDepth) throw TypeException("Missing expression");
    const expression_t variable = expression_t::createIdentifier(span_, bound);
    fragments_[0] = expression_t::createBinary(span_, kind, variable, fragments_[0], typedesc_t::UNKNOWN);
}

}  // namespace VORN
