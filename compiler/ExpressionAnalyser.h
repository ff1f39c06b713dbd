#pragma once

// Questions about model-language expressions answered without running them,
// for the compiler that owns the analyser:
// - the range of values an integer expression can take;
// - which variable slots an expression designating a variable may designate
//   (its possible indices), e.g. every element of an array its index allows;
// - which slots an expression reads, and which it writes on every path.
//
// Ranges become the bounds of clock constraints and, through them, the
// constants of zone extrapolation, so every range contains every value the
// expression can take in a run that does not fail; an empty range means no
// run yields a value. Bounds are computed in 64 bits: where one leaves the
// int range the machine wraps, and the range is the whole int range.
//
// Names resolve from the current scope node, which follows the compiler's.
// Range bounds and constants are evaluated with the compiler's program, as
// compile-time evaluation. Nothing is cached; the analyses run once per
// compiled guard, update or property, never during a search.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "compiler/Symbol.h"
#include "lang/Expression.h"
#include "lang/IntRange.h"
#include "lang/Position.h"
#include "lang/Type.h"

namespace compiler {

class Compiler;

// Asked for the range of something that has none (a clock, a channel, a
// record, a name without scope node). getRange locates it at the innermost
// expression whose range failed, so that the model text can be named.
class UndefinedRangeException : public std::exception {
public:
    UndefinedRangeException() = default;
    explicit UndefinedRangeException(const VORN::position_t& span) : span_(span), located_(true) {}

    const char* what() const noexcept override { return "UndefinedRangeException"; }

    // Whether the span of the expression is known, and the span.
    bool located() const { return located_; }
    const VORN::position_t& span() const { return span_; }

private:
    VORN::position_t span_{0, 0};
    bool located_ = false;
};

// A variable an expression may designate: the node describing its layout
// and the absolute address of its first slot. Ordered by node identity, then
// address.
struct PossibleIndex {
    Symbol* node = nullptr;
    uint32_t address = 0;

    bool operator<(const PossibleIndex& other) const {
        return node != other.node ? node < other.node : address < other.address;
    }
    bool operator==(const PossibleIndex& other) const = default;
};

class ExpressionAnalyser : public base::Object {
public:
    explicit ExpressionAnalyser(Compiler* compiler) : compiler_(compiler) {}

    // The node names resolve from; the compiler sets it with its own.
    void setCurrentSymbol(Symbol* node) { currentSymbol_ = node; }
    Symbol* currentSymbol() const { return currentSymbol_; }

    // The values the expression can take. UndefinedRangeException, located
    // at the innermost expression without a range, when there is none.
    VORN::intrange_t getRange(const VORN::expression_t& expression);

    // The values of `left kind right` for a two-operand operator (PLUS to
    // MAX, LT to GT).
    VORN::intrange_t getOperatorRange(const VORN::expression_t& left, int32_t kind,
                                      const VORN::expression_t& right);

    // The values the variable the expression designates can hold: its
    // declared range, a constant's values, a parameter's as its argument
    // gives them. A process member named from outside its process (a
    // property's P[0].z) holds what the processes it may designate laid
    // it out with.
    VORN::intrange_t getDeclaredRange(const VORN::expression_t& expression);

    // The values a variable of the type can hold, array levels stripped:
    // [0, 1] for bool and location, the evaluated range for an integer or a
    // scalar set (see Compiler::evaluateRange).
    VORN::intrange_t getTypeRange(const VORN::typedesc_t& type);

    // The node of the variable the expression designates, or null. An
    // element of a process array laid out differently is its own layout
    // (differingElement).
    Symbol* resolveNode(const VORN::expression_t& expression);

    // The layout of the element of `array`, a level of a process array
    // whose processes laid out differently, that the index designates. The
    // index must have one value (a constant, a quantified variable
    // replaced by its values): RuntimeError "Elements of process array %s
    // differ in layout" otherwise, and for a value outside the array.
    Symbol* differingElement(const Symbol& array, const VORN::expression_t& index);

    // Appends the values of the constant (part) the expression designates
    // that its indices allow, and answers the node of that part.
    Symbol* collectConstantValues(const VORN::expression_t& expression, std::vector<int32_t>& values);

    // Adds the variables the expression may designate.
    void collectPossibleIndex(const VORN::expression_t& expression, std::set<PossibleIndex>& out);
    // The one variable the expression designates, or (null, 0) when it may
    // designate none or several.
    PossibleIndex uniquePossibleIndex(const VORN::expression_t& expression);

    // Adds the addresses the expression reads: slots that are operands of an
    // operator or indices. The left side of an assignment is not read, and a
    // call adds nothing.
    void collectReads(const VORN::expression_t& expression, std::set<int32_t>& out);
    // Adds the addresses the expression writes on every path.
    void collectWrites(const VORN::expression_t& expression, std::set<int32_t>& out);

private:
    // Counts the getRange calls under way; when the outermost one ends, the
    // ranges of functions found during it are forgotten (the next query may
    // be made for another process, whose functions return other values).
    class Query;

    // getRange without locating its failure.
    VORN::intrange_t rangeOf(const VORN::expression_t& expression);

    // The values of a call (CallRanges.cpp): a call with constant arguments
    // is run; otherwise, or when that fails, the values of the function's
    // returns. The whole int range where neither can be given.
    VORN::intrange_t getCallRange(const VORN::expression_t& call);
    // The call's value, run at compile time with the value of each argument
    // in place of the argument: none unless every argument is a value with
    // one possible value, and the run ends in time without reading the
    // state or failing.
    std::optional<int32_t> constantCallValue(const VORN::expression_t& call, const Symbol& function);
    // The hull of the values of the function's return expressions, its
    // parameters and locals holding what their types allow (their
    // assignments are checked); the whole int range for a function under
    // analysis already (a call of itself).
    VORN::intrange_t functionRange(Symbol& function);
    // The values a parameter or local of a function (or part of one) can
    // hold: its type's range; the whole int range for a constant one.
    VORN::intrange_t functionMemberRange(const Symbol& member);
    VORN::intrange_t getAssignmentRange(const VORN::expression_t& expression);
    // The hull of the ranges and constant values of the slots every variable
    // the expression may designate was laid out with.
    VORN::intrange_t getLaidOutRange(const VORN::expression_t& expression);
    // The values a process parameter bound to an argument holds.
    VORN::intrange_t getArgumentRange(const Symbol& parameter);
    // Adds the variable at the address that the node describes, or, for a
    // reference, the variables its argument designates.
    void addReferencedIndex(Symbol& node, uint32_t address, std::set<PossibleIndex>& out);
    // Adds the addresses of every slot the expression may designate.
    void collectSlots(const VORN::expression_t& expression, std::set<int32_t>& out);
    // Adds the addresses of the slots of the target's one possible index.
    void collectWrittenSlots(const VORN::expression_t& target, std::set<int32_t>& out);

    Compiler* compiler_;
    Symbol* currentSymbol_ = nullptr;

    int queryDepth_ = 0;
    std::map<const Symbol*, VORN::intrange_t> functionRanges_;
    std::set<const Symbol*> functionsUnderAnalysis_;
};

}  // namespace compiler
