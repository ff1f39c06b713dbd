/*
 * Implements expression trees as reference-counted nodes reached through expression_t handles. The
 * factories allocate a node, fill its operands, type and symbol, and hand it out; the accessors
 * then read it and give neutral answers for the empty handle. A node's kind and value together
 * determine how many operands it has, and operandCountOf is the one place that works this out for
 * construction, destruction, indexing, comparison and cloning. Copying a handle shares the node,
 * so a change made through one handle shows through all the others, and clone is the way to get a
 * separate top node.
 */
#include "lang/Expression.h"

#include <algorithm>
#include <memory>

#include "base/Bug.h"
#include "lang/ExpressionKinds.h"

using base::Bug;

namespace VORN {

namespace {

// The number of operands a node of the kind holds, not counting LIST and
// FUNCALL, whose count is their value.
uint32_t fixedOperandCount(int32_t kind) {
    // A kind that is neither listed nor an operator or assignment counts as a leaf and gets no
    // operand array. A new kind with operands must be added here first, or the factories will drop
    // what they are given.
    switch (kind) {
    case kind_t::RATE:
    case kind_t::NOT:
    case kind_t::EF:
    case kind_t::EG:
    case kind_t::AF:
    case kind_t::AG:
    case kind_t::POSTINCREMENT:
    case kind_t::PREINCREMENT:
    case kind_t::POSTDECREMENT:
    case kind_t::PREDECREMENT:
    case kind_t::UNARY_MINUS:
    case kind_t::DOT:
    case kind_t::SYNC:
        return 1;
    case kind_t::FORALL:
    case kind_t::EXISTS:
    case kind_t::LEADSTO:
    case kind_t::ARRAY:
    case kind_t::COMMA:
        return 2;
    case kind_t::INLINEIF:
        return 3;
    default:
        // The condition is the whole "or": both operators and assignments give 2.
        return isOperatorKind(kind) || isAssignmentKind(kind) ? 2 : 0;
    }
}

uint32_t operandCountOf(int32_t kind, int32_t value) {
    // A negative value counts as zero, so the cast cannot produce a huge count: 3 gives 3
    // operands, -1 gives none.
    if (kind == kind_t::LIST || kind == kind_t::FUNCALL) return value > 0 ? static_cast<uint32_t>(value) : 0;
    return fixedOperandCount(kind);
}

// getPosition returns a reference, so the empty expression needs an object that outlives the call.
const position_t kNoPosition{0, 0};

}  // namespace

// Kind and value must stay as constructed: the array is sized from them once, and later loops
// recompute the count from them. Raising the value of a LIST from 2 to 3 would make those loops
// run past the array.
class ExpressionNode : public CountedNode {
public:
    ExpressionNode(int32_t kind, const position_t& position, int32_t value)
        : position(position), kind(kind), value(value), operands(makeOperands(operandCountOf(kind, value))) {}

    // Operands go from the last to the first, then the type, then the symbol.
    ~ExpressionNode() override {
        // Counting down from n and using i - 1 keeps the unsigned index from wrapping at zero.
        // Releasing the last handle to an operand runs this destructor for that node too, so the
        // recursion goes as deep as the unshared part of the tree.
        for (uint32_t i = operandCountOf(kind, value); i > 0; --i) operands[i - 1] = expression_t();
    }

    position_t position;
    int32_t kind;
    // Its meaning depends on the kind: the operand count for LIST and FUNCALL, the number of a
    // CONSTANT, the direction of a SYNC, the member index of a DOT, and 0 from the other
    // factories.
    int32_t value;
    // The order of these three members matters: they are destroyed in reverse, which gives the
    // type-then-symbol release promised at the destructor.
    symbolref_t symbol;
    typedesc_t type;
    // Null for a node without operands, so check operandCount() before indexing.
    std::unique_ptr<expression_t[]> operands;

private:
    static std::unique_ptr<expression_t[]> makeOperands(uint32_t count) {
        // make_unique default-constructs each handle, so a slot that no factory fills is a valid
        // empty expression.
        return count == 0 ? nullptr : std::make_unique<expression_t[]>(count);
    }
};

// Adopt and not Share, because a new node already carries a count of 1. Sharing would raise it to
// 2 and the node would never be freed.
expression_t::expression_t(ExpressionNode* node) : CountedHandle(node, Adopt()) {}

// ---- factories -------------------------------------------------------------

expression_t expression_t::create(int32_t kind, const position_t& position) {
    // With value 0 a LIST or FUNCALL made here has no operands, while a kind of fixed arity gets
    // its slots, all empty.
    return expression_t(new ExpressionNode(kind, position, 0));
}

expression_t expression_t::createDeadlock(const position_t& position) {
    expression_t result = create(kind_t::DEADLOCK, position);
    result.node()->type = typedesc_t::CONSTRAINT;
    return result;
}

expression_t expression_t::createIdentifier(const position_t& position, const symbolref_t& symbol) {
    expression_t result = create(kind_t::IDENTIFIER, position);
    result.node()->symbol = symbol;
    // The type is stored in the node, so getType does not go back to the symbol. An unresolved
    // name still yields a node, typed UNKNOWN.
    result.node()->type = symbol.empty() ? typedesc_t::UNKNOWN : symbol.getType();
    return result;
}

expression_t expression_t::createConstant(const position_t& position, int32_t value) {
    expression_t result(new ExpressionNode(kind_t::CONSTANT, position, value));
    result.node()->type = typedesc_t::INT;
    return result;
}

expression_t expression_t::createSync(const position_t& position, const expression_t& channel, int32_t direction) {
    // No type is set here; it stays the default one until setType is called.
    expression_t result(new ExpressionNode(kind_t::SYNC, position, direction));
    result.node()->operands[0] = channel;
    return result;
}

expression_t expression_t::createDot(const position_t& position, const expression_t& record, int32_t index,
                                     const typedesc_t& type) {
    // The index is stored unchecked, even -1; getSymbol does the range check when it looks the
    // member up.
    expression_t result(new ExpressionNode(kind_t::DOT, position, index));
    result.node()->operands[0] = record;
    result.node()->type = type;
    return result;
}

expression_t expression_t::createUnary(const position_t& position, int32_t kind, const expression_t& operand,
                                       const typedesc_t& type) {
    // The kind decides the arity, not the factory chosen: an ARRAY built through here has two
    // slots and the second stays empty.
    return createNary(position, kind, {operand}, type);
}

expression_t expression_t::createBinary(const position_t& position, int32_t kind, const expression_t& left,
                                        const expression_t& right, const typedesc_t& type) {
    return createNary(position, kind, {left, right}, type);
}

expression_t expression_t::createTernary(const position_t& position, int32_t kind, const expression_t& first,
                                         const expression_t& second, const expression_t& third,
                                         const typedesc_t& type) {
    return createNary(position, kind, {first, second, third}, type);
}

expression_t expression_t::createNary(const position_t& position, int32_t kind,
                                      const std::vector<expression_t>& operands, const typedesc_t& type) {
    bool counted = kind == kind_t::LIST || kind == kind_t::FUNCALL;
    int32_t value = counted ? static_cast<int32_t>(operands.size()) : 0;
    expression_t result(new ExpressionNode(kind, position, value));
    // A fixed-arity kind given the wrong number of operands keeps only the
    // slots its kind has; missing ones stay empty.
    uint32_t slots = std::min<uint64_t>(result.operandCount(), operands.size());
    // NOT given two operands copies min(1, 2) = 1 of them; INLINEIF given one copies min(3, 1) = 1
    // and leaves slots 1 and 2 empty. A counted kind takes its count from the vector, so all its
    // operands fit.
    for (uint32_t i = 0; i < slots; ++i) result.node()->operands[i] = operands[i];
    result.node()->type = type;
    return result;
}

// ---- accessors -------------------------------------------------------------

int32_t expression_t::getKind() const { return empty() ? kNoKind : node()->kind; }

// The reference points into the node, so it must not be kept beyond the last handle to that node.
const position_t& expression_t::getPosition() const { return empty() ? kNoPosition : node()->position; }

uint32_t expression_t::operandCount() const { return empty() ? 0 : operandCountOf(node()->kind, node()->value); }

typedesc_t expression_t::getType() const { return empty() ? typedesc_t() : node()->type; }

void expression_t::setType(const typedesc_t& type) {
    if (empty()) throw Bug("setType on the empty expression");
    // Writes to the shared node, so every handle to it sees the new type.
    node()->type = type;
}

int32_t expression_t::getValue() const { return empty() ? 0 : node()->value; }

// A const handle still gives a mutable operand, since constness covers the handle and not the
// node. Assigning to the result replaces the operand for all sharers of this node.
expression_t& expression_t::operator[](uint32_t i) const {
    // Also covers the empty expression and leaves, whose count is 0, so the null operand array is
    // never indexed.
    if (i >= operandCount()) throw Bug("Operand %u of an expression of kind %d with %u operands", i, getKind(),
                                       operandCount());
    return node()->operands[i];
}

// Follows the tree down to the symbol that the expression designates. For ++a[2] it goes from
// PREINCREMENT to ARRAY to the IDENTIFIER and returns a.
symbolref_t expression_t::getSymbol() const {
    switch (getKind()) {
    case kind_t::IDENTIFIER:
        return node()->symbol;
    case kind_t::ARRAY:
    case kind_t::PREINCREMENT:
    case kind_t::PREDECREMENT:
    case kind_t::SYNC:
        return node()->operands[0].getSymbol();
    case kind_t::INLINEIF:
    case kind_t::COMMA:
        // Operand 1 is the result of a comma, so "a, b" gives b. For "c ? x : y" it is x; the
        // symbol y is not reported.
        return node()->operands[1].getSymbol();
    case kind_t::DOT: {
        // The builder makes member accesses with index -1 for a missing
        // member or a non-record operand: those designate nothing.
        scope_t fields = node()->operands[0].getType().getFrame();
        int32_t index = node()->value;
        // With three fields, index 2 is the last one accepted and 3 gives the empty symbol. The
        // sign is tested first so that the cast sees no negative number.
        if (index < 0 || static_cast<uint32_t>(index) >= fields.getSize()) return symbolref_t();
        return fields.getSymbol(static_cast<uint32_t>(index));
    }
    default:
        // An assignment designates its left side: x = 3 gives x.
        return isAssignmentKind(getKind()) ? node()->operands[0].getSymbol() : symbolref_t();
    }
}

// A larger number binds tighter: MULT at 80 sits inside PLUS at 70 without parentheses. The
// bitwise operators rank below comparison as in C, so a & b == c groups as a & (b == c), with 37
// against 40.
int32_t expression_t::precedence() const {
    switch (getKind()) {
    case kind_t::PLUS:
    case kind_t::MINUS:
        return 70;
    case kind_t::MULT:
    case kind_t::DIV:
    case kind_t::MOD:
        return 80;
    case kind_t::BIT_AND:
        return 37;
    case kind_t::BIT_OR:
        return 30;
    case kind_t::BIT_XOR:
        return 35;
    case kind_t::BIT_LSHIFT:
    case kind_t::BIT_RSHIFT:
        return 60;
    case kind_t::AND:
        return 25;
    case kind_t::OR:
        return 20;
    case kind_t::MIN:
    case kind_t::MAX:
        return 55;
    case kind_t::LT:
    case kind_t::LEQ:
    case kind_t::GEQ:
    case kind_t::GT:
        return 50;
    case kind_t::EQ:
    case kind_t::NEQ:
        return 40;
    case kind_t::RATE:
    case kind_t::ARRAY:
    case kind_t::POSTINCREMENT:
    case kind_t::PREINCREMENT:
    case kind_t::POSTDECREMENT:
    case kind_t::PREDECREMENT:
    case kind_t::DOT:
        return 100;
    case kind_t::NOT:
    case kind_t::UNARY_MINUS:
        return 90;
    case kind_t::FORALL:
    case kind_t::EXISTS:
        return 13;
    case kind_t::EF:
    case kind_t::EG:
    case kind_t::AF:
    case kind_t::AG:
    case kind_t::LEADSTO:
    case kind_t::LIST:
        // Lower than every other value returned here, including the 0 of SYNC and of unlisted
        // kinds.
        return -1;
    case kind_t::IDENTIFIER:
    case kind_t::CONSTANT:
    case kind_t::DEADLOCK:
    case kind_t::FUNCALL:
        return 110;
    case kind_t::INLINEIF:
        return 15;
    case kind_t::COMMA:
        return 5;
    case kind_t::SYNC:
        return 0;
    default:
        // An unlisted kind silently gets 0, so a new operator needs its own case above to be
        // ranked properly.
        return isAssignmentKind(getKind()) ? 10 : 0;
    }
}

// ---- equality and clone ----------------------------------------------------

bool expression_t::equal(const expression_t& other) const {
    // Settles shared nodes without a walk, and also two empty handles, so the next line sees at
    // most one empty side.
    if (identity() == other.identity()) return true;
    if (empty() || other.empty()) return false;
    const ExpressionNode& a = *node();
    const ExpressionNode& b = *other.node();
    uint32_t count = operandCount();
    // Position and type are left out: the same text at two places compares equal. The value is
    // compared, which tells constant 3 from constant 4 and one member index from another.
    if (count != other.operandCount() || a.kind != b.kind || a.value != b.value || a.symbol != b.symbol) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Operands are compared slot by slot, so a + b and b + a differ.
        if (!a.operands[i].equal(b.operands[i])) return false;
    }
    return true;
}

expression_t expression_t::clone() const {
    if (empty()) return expression_t();
    const ExpressionNode& original = *node();
    expression_t copy(new ExpressionNode(original.kind, original.position, original.value));
    copy.node()->symbol = original.symbol;
    copy.node()->type = original.type;
    // Copies handles, not subtrees. Replacing an operand of the copy leaves the original alone,
    // but setType on copy[0] shows in both, because that node is shared.
    for (uint32_t i = 0, n = operandCount(); i < n; ++i) copy.node()->operands[i] = original.operands[i];
    return copy;
}

}  // namespace VORN
