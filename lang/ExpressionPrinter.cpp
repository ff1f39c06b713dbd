/*
 * Turns an expression tree back into model text by a recursive walk that appends to one shared
 * string. `appendExpressionText` first asks the infix table, then the prefix table, each of which
 * answers null for a kind it does not hold, and leaves the rest to its own switch. The parent
 * decides whether an operand gets parentheses, by comparing the operand's precedence with a bound
 * of its own. `oldAssign` is handed down unchanged through the whole walk and matters only where a
 * plain assignment is printed. `toString` and the stream operator are thin wrappers that start the
 * walk with an empty string.
 */
#include <cstdio>
#include <ostream>

#include "lang/Expression.h"
#include "lang/Printing.h"

namespace VORN {

namespace {

// The operator text of an infix kind, or null for any other kind.
const char* infixText(int32_t kind, bool oldAssign) {
    // A kind listed here must have two operands: on any text but null, the caller reads operands 0
    // and 1. The spaces around the operator belong to the text.
    switch (kind) {
    case kind_t::PLUS: return " + ";
    case kind_t::MINUS: return " - ";
    case kind_t::MULT: return " * ";
    case kind_t::DIV: return " / ";
    case kind_t::MOD: return " % ";
    case kind_t::BIT_AND: return " & ";
    case kind_t::BIT_OR: return " | ";
    case kind_t::BIT_XOR: return " ^ ";
    case kind_t::BIT_LSHIFT: return " << ";
    case kind_t::BIT_RSHIFT: return " >> ";
    case kind_t::AND: return " && ";
    case kind_t::OR: return " || ";
    case kind_t::MIN: return " <? ";
    case kind_t::MAX: return " >? ";
    case kind_t::LT: return " < ";
    case kind_t::LEQ: return " <= ";
    case kind_t::EQ: return " == ";
    case kind_t::NEQ: return " != ";
    case kind_t::GEQ: return " >= ";
    case kind_t::GT: return " > ";
    // The flag changes this text alone: "x := 1" with it, "x = 1" without. Compound assignments
    // read the same either way.
    case kind_t::ASSIGN: return oldAssign ? " := " : " = ";
    case kind_t::ASSPLUS: return " += ";
    case kind_t::ASSMINUS: return " -= ";
    case kind_t::ASSDIV: return " /= ";
    case kind_t::ASSMOD: return " %= ";
    case kind_t::ASSMULT: return " *= ";
    case kind_t::ASSAND: return " &= ";
    case kind_t::ASSOR: return " |= ";
    case kind_t::ASSXOR: return " ^= ";
    case kind_t::ASSLSHIFT: return " <<= ";
    case kind_t::ASSRSHIFT: return " >>= ";
    default: return nullptr;
    }
}

// The text written before the operand of a one-operand prefix kind, or null.
const char* prefixText(int32_t kind) {
    // The property texts end in a space and the operators do not, since the operand is appended
    // directly behind: "A[] p", but "!p".
    switch (kind) {
    case kind_t::NOT: return "!";
    case kind_t::UNARY_MINUS: return "-";
    case kind_t::PREINCREMENT: return "++";
    case kind_t::PREDECREMENT: return "--";
    case kind_t::EF: return "E<> ";
    case kind_t::EG: return "E[] ";
    case kind_t::AF: return "A<> ";
    case kind_t::AG: return "A[] ";
    default: return nullptr;
    }
}

// An operand's precedence below this bound gets parentheses around it.
int32_t parenthesesBelow(int32_t kind) {
    switch (kind) {
    case kind_t::NOT:
    case kind_t::UNARY_MINUS:
        return 90;
    case kind_t::PREINCREMENT:
    case kind_t::PREDECREMENT:
        return 100;
    default:
        // No precedence is less than INT32_MIN, so the caller's `<` test is false for every
        // operand.
        return INT32_MIN;  // the property kinds never parenthesise
    }
}

// The caller decides on the parentheses because the bound depends on the parent's kind and on the
// side the operand stands on.
void appendOperand(std::string& out, const expression_t& operand, bool parenthesise, bool oldAssign) {
    if (parenthesise) out += '(';
    appendExpressionText(out, operand, oldAssign);
    if (parenthesise) out += ')';
}

// Operand 0 names the bound variable and operand 1 is the body, as in "forall (i:T) body". Any
// kind but FORALL prints as "exists", so only the two quantifier kinds may come here.
void appendQuantifier(std::string& out, const expression_t& quantifier, bool oldAssign) {
    out += quantifier.getKind() == kind_t::FORALL ? "forall (" : "exists (";
    symbolref_t variable = quantifier[0].getSymbol();
    out += variable.getName();
    out += ':';
    appendTypeText(out, variable.getType());
    out += ") ";
    appendExpressionText(out, quantifier[1], oldAssign);
}

// A member access prints only over a record or process. One whose index
// names no member (the builder's -1 after an error) prints as "s.".
void appendMemberAccess(std::string& out, const expression_t& dot, bool oldAssign) {
    const expression_t& owner = dot[0];
    typedesc_t ownerType = owner.getType();
    typedesc_t base = ownerType.getBase();
    // Leaves before anything is appended, so the owner is not printed either.
    if (base != typedesc_t::RECORD && base != typedesc_t::PROCESS) return;
    appendOperand(out, owner, owner.precedence() < 100, oldAssign);
    out += '.';
    // The member's symbol comes from the access node itself, not from a lookup in the owner's
    // fields.
    symbolref_t member = dot.getSymbol();
    out += member.getName();
}

void appendConstant(std::string& out, int32_t value) {
    // The longest text is "-2147483648": 11 characters and the terminating NUL, which fit in 16.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    out += digits;
}

// `first` lets a call skip its callee at operand 0, while a list starts at 0. With no operand from
// `first` on, nothing is appended.
void appendSeparated(std::string& out, const expression_t& expression, uint32_t first, bool oldAssign) {
    for (uint32_t i = first, n = expression.operandCount(); i < n; ++i) {
        if (i > first) out += ", ";
        appendExpressionText(out, expression[i], oldAssign);
    }
}

}  // namespace

void appendExpressionText(std::string& out, const expression_t& expression, bool oldAssign) {
    // Must come before the kind is read; a missing operand thus adds no text.
    if (expression.empty()) return;
    int32_t kind = expression.getKind();
    int32_t precedence = expression.precedence();
    if (const char* text = infixText(kind, oldAssign)) {
        // Left-nested chains of one operator print without parentheses; a
        // right operand of the same precedence keeps them: "a - (b - c)".
        appendOperand(out, expression[0], expression[0].precedence() < precedence, oldAssign);
        out += text;
        // `<=` here against `<` on the left is what keeps the grouping of the tree: (a - b) - c
        // prints as "a - b - c". The rule does not look at the operator, so a + (b + c) keeps its
        // parentheses too.
        appendOperand(out, expression[1], expression[1].precedence() <= precedence, oldAssign);
        return;
    }
    if (const char* text = prefixText(kind)) {
        out += text;
        // Compared with a fixed bound per kind, not with this node's own precedence as the infix
        // operators do.
        appendOperand(out, expression[0], expression[0].precedence() < parenthesesBelow(kind), oldAssign);
        return;
    }
    switch (kind) {
    case kind_t::POSTINCREMENT:
    case kind_t::POSTDECREMENT:
        // The same bound of 100 guards the operand in front of "++", "[" and ".", so that the
        // suffix applies to the whole operand and not just to its last part.
        appendOperand(out, expression[0], expression[0].precedence() < 100, oldAssign);
        out += kind == kind_t::POSTINCREMENT ? "++" : "--";
        break;
    case kind_t::RATE:
        appendExpressionText(out, expression[0], oldAssign);
        out += '\'';
        break;
    case kind_t::FORALL:
    case kind_t::EXISTS:
        appendQuantifier(out, expression, oldAssign);
        break;
    case kind_t::LEADSTO:
        // Neither side is ever parenthesised, as with the other property kinds.
        appendExpressionText(out, expression[0], oldAssign);
        out += " --> ";
        appendExpressionText(out, expression[1], oldAssign);
        break;
    case kind_t::IDENTIFIER:
        out += expression.getSymbol().getName();
        break;
    case kind_t::CONSTANT:
        appendConstant(out, expression.getValue());
        break;
    case kind_t::ARRAY:
        appendOperand(out, expression[0], expression[0].precedence() < 100, oldAssign);
        out += '[';
        // The brackets already delimit the index, so it needs no precedence test.
        appendExpressionText(out, expression[1], oldAssign);
        out += ']';
        break;
    case kind_t::LIST:
        out += "{ ";
        // An empty list leaves both inner spaces standing: "{  }".
        appendSeparated(out, expression, 0, oldAssign);
        out += " }";
        break;
    case kind_t::DOT:
        appendMemberAccess(out, expression, oldAssign);
        break;
    case kind_t::INLINEIF:
        // `<=` in all three places puts parentheses around an operand of precedence 15 as well, so
        // the text does not depend on which way such operands would group.
        appendOperand(out, expression[0], expression[0].precedence() <= 15, oldAssign);
        out += " ? ";
        appendOperand(out, expression[1], expression[1].precedence() <= 15, oldAssign);
        out += " : ";
        appendOperand(out, expression[2], expression[2].precedence() <= 15, oldAssign);
        break;
    case kind_t::COMMA:
        appendExpressionText(out, expression[0], oldAssign);
        out += ", ";
        appendExpressionText(out, expression[1], oldAssign);
        break;
    case kind_t::SYNC:
        appendExpressionText(out, expression[0], oldAssign);
        // 1 is the sending side and 0 the receiving one; with any other value only the channel
        // expression is printed.
        if (expression.getSync() == 1) out += '!';
        if (expression.getSync() == 0) out += '?';
        break;
    case kind_t::DEADLOCK:
        out += "deadlock";
        break;
    case kind_t::FUNCALL:
        if (expression.operandCount() == 0) break;  // a call always holds its callee
        appendExpressionText(out, expression[0], oldAssign);
        out += '(';
        appendSeparated(out, expression, 1, oldAssign);
        out += ')';
        break;
    default:
        break;  // codes that never occur print nothing
    }
}

std::string expression_t::toString(bool oldAssign) const {
    std::string text;
    appendExpressionText(text, *this, oldAssign);
    return text;
}

std::ostream& operator<<(std::ostream& out, const expression_t& expression) {
    // Streams use the "=" form; the ":=" form is to be had only through `toString(true)`.
    return out << expression.toString(false);
}

}  // namespace VORN
