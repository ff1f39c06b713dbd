#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "lang/CountedHandle.h"
#include "lang/Position.h"
#include "lang/Symbol.h"
#include "lang/Type.h"

namespace VORN {

class ExpressionNode;

// The deepest expression tree the model language accepts. The grammar
// refuses deeper nesting, so every recursion over expressions (printing,
// equality, the collections, releasing a tree) stays within this many levels
// of small, fixed-size stack frames, whatever the client sends.
constexpr int32_t kExpressionNestingLimit = 1000;

// The most dimensions an array declaration may have. Types are walked
// recursively too (releasing them, printing them, laying out variables), so
// the grammar refuses more, as it refuses too deep expressions.
constexpr int32_t kArrayDimensionLimit = 1000;

// Expression kinds. The codes are fixed: the grammar passes them to the
// builder callbacks and later stages switch on them. Kept in a struct scope
// so that they stay plain ints and do not collide with the prefix bits.
struct kind_t {
    enum : int32_t {
        PLUS = 0,
        MINUS = 1,
        MULT = 2,
        DIV = 3,
        MOD = 4,
        BIT_AND = 5,
        BIT_OR = 6,
        BIT_XOR = 7,
        BIT_LSHIFT = 8,
        BIT_RSHIFT = 9,
        AND = 10,
        OR = 11,
        MIN = 12,
        MAX = 13,
        RATE = 14,
        LT = 20,
        LEQ = 21,
        EQ = 22,
        NEQ = 23,
        GEQ = 24,
        GT = 25,
        NOT = 30,
        FORALL = 31,
        EXISTS = 32,
        ASSIGN = 40,
        ASSPLUS = 41,
        ASSMINUS = 42,
        ASSDIV = 43,
        ASSMOD = 44,
        ASSMULT = 45,
        ASSAND = 46,
        ASSOR = 47,
        ASSXOR = 48,
        ASSLSHIFT = 49,
        ASSRSHIFT = 50,
        EF = 60,
        EG = 61,
        AF = 62,
        AG = 63,
        LEADSTO = 64,
        IDENTIFIER = 512,
        CONSTANT = 513,
        ARRAY = 514,
        POSTINCREMENT = 515,
        PREINCREMENT = 516,
        POSTDECREMENT = 517,
        PREDECREMENT = 518,
        UNARY_MINUS = 519,
        LIST = 520,
        DOT = 521,
        INLINEIF = 522,
        COMMA = 523,
        SYNC = 525,
        DEADLOCK = 526,
        FUNCALL = 527,
    };
};

// The kind the empty expression answers; no node ever has it.
constexpr int32_t kNoKind = -1;

// A counted handle to an expression node; the empty handle is the absent
// expression (no guard, no initialiser). Copying shares the node, so a
// change made through one handle (setType, an operand reference) is seen
// through all.
//
// The empty expression answers kind -1, value 0, the span (0, 0), the empty
// type, no operands, no symbol and the text "".
class expression_t : public CountedHandle<ExpressionNode> {
public:
    expression_t() = default;

    // Factories. Each returns a new node with the given span. Nodes made
    // here have all their operand slots; callers fill every slot of a node
    // made by `create` before the tree is used.
    static expression_t create(int32_t kind, const position_t& position);
    static expression_t createDeadlock(const position_t& position);  // type CONSTRAINT
    // Type: the symbol's type, UNKNOWN for the empty symbol.
    static expression_t createIdentifier(const position_t& position, const symbolref_t& symbol);
    static expression_t createConstant(const position_t& position, int32_t value);  // type INT
    // Direction 1 sends, 0 receives; the type stays empty.
    static expression_t createSync(const position_t& position, const expression_t& channel, int32_t direction);
    // A member access; an index outside the record's fields (the builder
    // uses -1 for a missing member) designates no symbol.
    static expression_t createDot(const position_t& position, const expression_t& record, int32_t index,
                                  const typedesc_t& type);
    static expression_t createUnary(const position_t& position, int32_t kind, const expression_t& operand,
                                    const typedesc_t& type);
    static expression_t createBinary(const position_t& position, int32_t kind, const expression_t& left,
                                     const expression_t& right, const typedesc_t& type);
    static expression_t createTernary(const position_t& position, int32_t kind, const expression_t& first,
                                      const expression_t& second, const expression_t& third, const typedesc_t& type);
    // LIST and FUNCALL: the value is the number of operands.
    static expression_t createNary(const position_t& position, int32_t kind, const std::vector<expression_t>& operands,
                                   const typedesc_t& type);

    int32_t getKind() const;
    const position_t& getPosition() const;

    // The shared node, as a key: two handles give the same key exactly when
    // they share one node. A key outlives its node only as a number, so a
    // memo keyed by it holds the handle too.
    const void* nodeKey() const { return identity(); }
    // Fixed by the kind; the value for LIST and FUNCALL; 0 when empty.
    uint32_t operandCount() const;

    typedesc_t getType() const;
    // Replaces the type of the shared node; throws Bug on the empty handle.
    void setType(const typedesc_t& type);

    // The value field: the integer of a CONSTANT, the member index of a DOT,
    // the direction of a SYNC, the operand count of a LIST or FUNCALL. The
    // three readers are the same read.
    int32_t getValue() const;
    int32_t getIndex() const { return getValue(); }
    int32_t getSync() const { return getValue(); }

    // Operand i, as a reference into the shared node or as a copy. Throw Bug
    // when i >= operandCount().
    expression_t& operator[](uint32_t i) const;
    expression_t& at(uint32_t i) const { return (*this)[i]; }
    expression_t get(uint32_t i) const { return (*this)[i]; }

    // The variable the expression stands for as an l-value, or the empty
    // symbol: an identifier's own; operand 0's for ARRAY, the pre-increment
    // and pre-decrement, the assignments and SYNC; operand 1's for INLINEIF
    // and COMMA; the member for a DOT with a valid index.
    symbolref_t getSymbol() const;

    // The printing precedence of the kind; 0 for kinds that never occur.
    int32_t precedence() const;

    // The text of the expression; oldAssign spells ASSIGN " := " instead of
    // " = ". The empty expression prints as "".
    std::string toString(bool oldAssign = false) const;

    // Structural equality: the same node, or the same operand count, kind,
    // value and symbol (by identity) with equal operands. Positions and types
    // are not compared; the empty expression equals only itself.
    bool equal(const expression_t& other) const;

    // A new node with this node's kind, span, value, symbol and type that
    // shares the operands.
    expression_t clone() const;

    // Collections: each only adds to `symbols`; the empty expression adds
    // nothing.
    // The symbols an l-value may designate.
    void getSymbols(std::set<symbolref_t>& symbols) const;
    // The symbols the expression reads, with what called functions read.
    void collectDependencies(std::set<symbolref_t>& symbols) const;
    // The symbols the expression may assign, with what called functions
    // assign and the arguments passed to non-constant reference parameters.
    void collectChanges(std::set<symbolref_t>& symbols) const;

    // True when the corresponding collection meets `symbols`.
    bool isReferenceTo(const std::set<symbolref_t>& symbols) const;
    bool dependsOn(const std::set<symbolref_t>& symbols) const;
    bool changesVariable(const std::set<symbolref_t>& symbols) const;

private:
    explicit expression_t(ExpressionNode* node);
};

// Writes the text of the expression (assignments as " = ").
std::ostream& operator<<(std::ostream& out, const expression_t& expression);

}  // namespace VORN
