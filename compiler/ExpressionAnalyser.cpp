/*
 * Works out which values an expression can take, which slots of the variable table it can
 * designate, and which slots it reads and writes. A range question enters at getRange, is split by
 * kind in rangeOf, and for a variable ends in getDeclaredRange, which chooses between laid-out
 * slots, arguments, constant values and the type. Addresses need index ranges, so
 * collectPossibleIndex calls back into getRange, and the collection of reads and writes builds on
 * its result. Names resolve from currentSymbol_, which must be the scope the expression belongs
 * to, and addresses make sense once the variables have their offsets.
 */
#include "compiler/ExpressionAnalyser.h"

#include <algorithm>
#include <iterator>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/RangeArithmetic.h"
#include "compiler/Variable.h"
#include "compiler/VariableTable.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::intrange_t;
using VORN::kind_t;
using VORN::prefix_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

// Goes into the message of the Bug that addReferencedIndex throws.
constexpr const char* kPossibleIndexSignature =
    "void ExpressionAnalyser::collectPossibleIndex(const VORN::expression_t&, std::set<PossibleIndex>&)";

// Relies on the numbering of kind_t: both runs must hold binary operators alone, because callers
// go on to use operands 0 and 1 of whatever passes this test.
bool isOperator(int32_t kind) {
    return (kind >= kind_t::PLUS && kind <= kind_t::MAX) || (kind >= kind_t::LT && kind <= kind_t::GT);
}

// Takes in the plain ASSIGN as well as the compound kinds, so a caller that needs the operator has
// to deal with ASSIGN before it calls operatorOf.
bool isAssignment(int32_t kind) { return kind >= kind_t::ASSIGN && kind <= kind_t::ASSRSHIFT; }

bool isIncrement(int32_t kind) {
    return kind == kind_t::PREINCREMENT || kind == kind_t::PREDECREMENT || kind == kind_t::POSTINCREMENT ||
           kind == kind_t::POSTDECREMENT;
}

// Looks at the form alone. An identifier that passes may still have no node, which is why
// getArgumentRange also asks resolveNode.
bool designatesVariable(int32_t kind) {
    return kind == kind_t::IDENTIFIER || kind == kind_t::ARRAY || kind == kind_t::DOT;
}

typedesc_t baseOf(const expression_t& expression) { return expression.getType().getBase(); }

// The operator a compound assignment applies.
int32_t operatorOf(int32_t assignment) {
    switch (assignment) {
    case kind_t::ASSPLUS: return kind_t::PLUS;
    case kind_t::ASSMINUS: return kind_t::MINUS;
    case kind_t::ASSMULT: return kind_t::MULT;
    case kind_t::ASSDIV: return kind_t::DIV;
    case kind_t::ASSMOD: return kind_t::MOD;
    case kind_t::ASSAND: return kind_t::BIT_AND;
    case kind_t::ASSOR: return kind_t::BIT_OR;
    case kind_t::ASSXOR: return kind_t::BIT_XOR;
    case kind_t::ASSLSHIFT: return kind_t::BIT_LSHIFT;
    case kind_t::ASSRSHIFT: return kind_t::BIT_RSHIFT;
    default: throw Bug("Not a compound assignment: %d", assignment);
    }
}

// [the smallest, the largest] of the values; empty for none.
intrange_t spanOf(const std::vector<int32_t>& values) {
    if (values.empty()) return intrange_t();
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    return intrange_t(*smallest, *largest);
}

// Keeps, of every run of `chunk` values, those at positions from `first` up
// to, not including, `last`; positions outside the run keep nothing.
void keepWithinChunks(std::vector<int32_t>& values, int64_t chunk, int64_t first, int64_t last) {
    // An array or record without slots has no values to keep, and the remainder below would divide
    // by zero.
    if (chunk <= 0) {
        values.clear();
        return;
    }
    // A remainder means that the number of values and the sizes in the symbol tree disagree, and
    // cutting would then mix neighbouring parts.
    if (values.size() % static_cast<uint64_t>(chunk) != 0)
        throw Bug("%zu constant values do not divide into parts of %lld", values.size(),
                  static_cast<long long>(chunk));
    first = std::max<int64_t>(first, 0);
    last = std::min(last, chunk);
    // Compacts in place: kept cannot overtake the position being read, so no value is overwritten
    // before it is copied. With values 1 2 3 4 5 6, chunk 3, first 1 and last 3, the result is 2 3
    // 5 6.
    size_t kept = 0;
    for (size_t start = 0; start < values.size(); start += static_cast<size_t>(chunk))
        for (int64_t position = first; position < last; ++position)
            values[kept++] = values[start + static_cast<size_t>(position)];
    values.resize(kept);
}

// The addresses of every slot of the variable.
void addSlots(const PossibleIndex& index, std::set<int32_t>& out) {
    for (uint32_t slot = 0; slot < index.node->size; ++slot) out.insert(static_cast<int32_t>(index.address + slot));
}

// The values a laid-out slot can hold: a state variable's range, a
// constant's value.
intrange_t slotValues(const Variable& slot) {
    if (const auto* regular = dynamic_cast<const RegularVariable*>(&slot))
        return intrange_t(regular->lower(), regular->upper());
    if (const auto* meta = dynamic_cast<const MetaVariable*>(&slot)) return intrange_t(meta->lower(), meta->upper());
    if (const auto* constant = dynamic_cast<const ConstantVariable*>(&slot)) return intrange_t(constant->value());
    // Other kinds of slot have no range of integers to report.
    throw UndefinedRangeException();
}

// Whether the node is a member of a process (or part of one) named from
// outside that process: the current node is not within it.
bool namedFromOutsideItsProcess(const Symbol& node, const Symbol* current) {
    // Starts at the parent, so a process node itself does not count as a member of a process.
    const Symbol* process = node.parent();
    while (process != nullptr && process->type.getBase() != typedesc_t::PROCESS) process = process->parent();
    if (process == nullptr) return false;
    // The current node counts as its own scope, so a name used directly in the process is inside,
    // as is one used in a function or block below it.
    for (const Symbol* scope = current; scope != nullptr; scope = scope->parent())
        if (scope == process) return false;
    return true;
}

// Whether the node is a parameter or local of a function, or part of one.
bool isFunctionMember(const Symbol& node) {
    // The nearest enclosing function or process decides. A local of a function declared in a
    // process meets the function first, while a plain member of the process stops at the process.
    for (const Symbol* scope = node.parent(); scope != nullptr; scope = scope->parent()) {
        const typedesc_t base = scope->type.getBase();
        if (base == typedesc_t::FUNCTION) return true;
        if (base == typedesc_t::PROCESS) return false;
    }
    return false;
}

// A missing member is a Bug here, where resolveNode passes it on as null for its caller to handle.
Symbol* memberOf(const Symbol& record, const expression_t& access) {
    Symbol* member = record.getChild(access.getIndex());
    if (member == nullptr) throw Bug("No member %d in %s", access.getIndex(), record.name.c_str());
    return member;
}

}  // namespace

// Works on elementBase(type), so an array can be asked about as well as a single variable. A
// record, for one, ends in UndefinedRangeException.
intrange_t ExpressionAnalyser::getTypeRange(const typedesc_t& type) {
    const typedesc_t element = elementBase(type);
    const typedesc_t base = element.getBase();
    if (base == typedesc_t::BOOL || base == typedesc_t::LOCATION) return intrange_t(0, 1);
    if (base == typedesc_t::INT || base == typedesc_t::SCALAR) return compiler_->evaluateRange(element);
    throw UndefinedRangeException();
}

// Finds the tree node that describes what the expression designates, or null when a name does not
// resolve. The node gives type and size; for an array element its offset need not be that of the
// element meant, so addresses come from collectPossibleIndex.
Symbol* ExpressionAnalyser::resolveNode(const expression_t& expression) {
    switch (expression.getKind()) {
    case kind_t::ARRAY: {
        Symbol* array = resolveNode(expression[0]);
        if (array == nullptr) return nullptr;
        // Elements laid out alike share the first child, whatever the index. When they differ, the
        // index has to name a single element.
        return array->elementsDifferInLayout() ? differingElement(*array, expression[1]) : array->firstChild();
    }
    case kind_t::DOT: {
        Symbol* record = resolveNode(expression[0]);
        return record != nullptr ? record->getChild(expression.getIndex()) : nullptr;
    }
    default:
        return currentSymbol_ != nullptr ? currentSymbol_->find(expression.getSymbol()) : nullptr;
    }
}

// An index with range 1 to 1 selects the layout of element 1; one with range 0 to 1 is refused,
// since no single layout describes both. The refusal must not return, because collectPossibleIndex
// takes the offset of the result without a null test.
Symbol* ExpressionAnalyser::differingElement(const Symbol& array, const expression_t& index) {
    const intrange_t values = getRange(index);
    Symbol* element = values.lower == values.upper ? array.elementLayout(values.lower) : nullptr;
    if (element == nullptr) refuseDifferingElements(array);
    return element;
}

// The order of the tests matters: a constant parameter has an argument too and must be answered
// from that argument, before the general case for constants evaluates the expression, and the type
// is the last resort because it is the widest answer.
intrange_t ExpressionAnalyser::getDeclaredRange(const expression_t& expression) {
    const Symbol* node = resolveNode(expression);
    if (node == nullptr) throw UndefinedRangeException();
    if (!node->isReference && namedFromOutsideItsProcess(*node, currentSymbol_)) {
        // Its type and values may name the process's parameters, which
        // resolve only inside it, and the processes of an array share the
        // node; the slots each process laid out hold its own range.
        const typedesc_t base = elementBase(node->type).getBase();
        // Other bases go on to the tests below; a location, for instance, gets its 0 to 1 from the
        // type and needs no slots.
        if (base == typedesc_t::INT || base == typedesc_t::SCALAR || base == typedesc_t::BOOL)
            return getLaidOutRange(expression);
    }
    if (isFunctionMember(*node)) return functionMemberRange(*node);
    if (node->hasArgument) return getArgumentRange(*node);
    // A constant is as narrow as the values the expression can reach. For constant values 4, 9, 2
    // and an index from 0 to 1, the range is 4 to 9, not 2 to 9 and not the whole type.
    if (node->type.hasPrefix(prefix_t::CONSTANT)) {
        std::vector<int32_t> values;
        collectConstantValues(expression, values);
        return spanOf(values);
    }
    return getTypeRange(node->type);
}

// Joins the ranges of all slots at all possible addresses: if one process holds 0 to 3 and another
// 0 to 5, an index that may name either gives 0 to 5. The slots must already be in the table. With
// no possible address the range stays empty.
intrange_t ExpressionAnalyser::getLaidOutRange(const expression_t& expression) {
    std::set<PossibleIndex> indices;
    collectPossibleIndex(expression, indices);
    const VariableTable& slots = *compiler_->variables();
    intrange_t values;
    for (const PossibleIndex& index : indices)
        for (uint32_t slot = 0; slot < index.node->size; ++slot)
            values = ranges::hull(values, slotValues(*slots.get(static_cast<int32_t>(index.address + slot))));
    return values;
}

intrange_t ExpressionAnalyser::getArgumentRange(const Symbol& parameter) {
    const expression_t& argument = parameter.initialiser;
    if (parameter.isReference) {
        // What the reference designates: a variable or constant passed
        // holds its declared values, anything else is a value of its own.
        if (designatesVariable(argument.getKind()) && resolveNode(argument) != nullptr)
            return getDeclaredRange(argument);
        return getRange(argument);
    }
    // A parameter that is not constant is a variable of the process, which
    // its template may assign anything its type holds.
    if (!parameter.type.hasPrefix(prefix_t::CONSTANT)) return getTypeRange(parameter.type);
    // A constant parameter passed by value keeps its argument's value, so the argument's range is
    // exact enough. A bool stores the truth value: an argument from 2 to 7 becomes 1.
    const intrange_t values = getRange(argument);
    return parameter.type.getBase() == typedesc_t::BOOL ? ranges::truth(values) : values;
}

// Appends the values the expression can reach and returns the node describing one such part. The
// identifier at the root supplies the whole constant, and each access on the way out cuts it down.
// For two records {1,2} and {3,4}, index 1 keeps 3 4 and the second member then keeps 4; with
// index 0 to 1 all four stay and the member keeps 2 4. That is why the cut works on every run of
// the parent's size.
Symbol* ExpressionAnalyser::collectConstantValues(const expression_t& expression, std::vector<int32_t>& values) {
    // The parts are cut from values of their own, so that what the caller
    // holds already never counts as part of an array or record.
    std::vector<int32_t> collected;
    Symbol* part = nullptr;
    switch (expression.getKind()) {
    case kind_t::ARRAY: {
        const Symbol* array = collectConstantValues(expression[0], collected);
        part = array->firstChild();
        const intrange_t indices = getRange(expression[1]);
        // Positions count from the array's lower bound, and indices outside the array are dropped.
        // For bounds 2 to 6, one slot per element and an index from 5 to 9, first is 5 and last is
        // 6, so positions 3 and 4 are kept.
        const int64_t first = std::max(indices.lower, array->lower);
        const int64_t last = std::min(indices.upper, array->upper);
        const int64_t slots = part->size;
        keepWithinChunks(collected, array->size, (first - array->lower) * slots, (last - array->lower + 1) * slots);
        break;
    }
    case kind_t::DOT: {
        const Symbol* record = collectConstantValues(expression[0], collected);
        part = memberOf(*record, expression);
        keepWithinChunks(collected, record->size, part->offset, int64_t{part->offset} + part->size);
        break;
    }
    default:
        compiler_->evaluateValues(expression, collected, false);
        part = currentSymbol_ != nullptr ? currentSymbol_->find(expression.getSymbol()) : nullptr;
        if (part == nullptr) throw Bug("No scope node for %s", expression.getSymbol().getName().c_str());
        break;
    }
    values.insert(values.end(), collected.begin(), collected.end());
    return part;
}

// Marks one range question as running. Ranges are computed by nested calls of getRange, and what
// is remembered about functions is shared by all of them, then dropped when the outermost ends,
// also when an exception ends it. A copy would lower the depth twice, hence the deleted
// operations.
class ExpressionAnalyser::Query {
public:
    explicit Query(ExpressionAnalyser& analyser) : analyser_(analyser) { ++analyser_.queryDepth_; }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() {
        if (--analyser_.queryDepth_ > 0) return;
        analyser_.functionRanges_.clear();
        analyser_.functionsUnderAnalysis_.clear();
    }

private:
    ExpressionAnalyser& analyser_;
};

// The innermost call that fails adds its expression's position, and the enclosing calls see a
// located failure and pass it on unchanged. The error thus points at the operand without a range,
// not at the whole expression.
intrange_t ExpressionAnalyser::getRange(const expression_t& expression) {
    const Query query(*this);
    try {
        return rangeOf(expression);
    } catch (const UndefinedRangeException& failure) {
        if (failure.located() || expression.empty()) throw;
        throw UndefinedRangeException(expression.getPosition());
    }
}

intrange_t ExpressionAnalyser::rangeOf(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    if (isOperator(kind)) {
        // Records compare slot by slot into 0 or 1; they have no range.
        if ((kind == kind_t::EQ || kind == kind_t::NEQ) && baseOf(expression[0]) == typedesc_t::RECORD)
            return intrange_t(0, 1);
        return getOperatorRange(expression[0], kind, expression[1]);
    }
    // The prefix forms yield the stored value and are treated as assignments; the postfix forms
    // yield the value before the step and take the operand's range further down.
    if (isAssignment(kind) || kind == kind_t::PREINCREMENT || kind == kind_t::PREDECREMENT)
        return getAssignmentRange(expression);
    switch (kind) {
    case kind_t::CONSTANT: return intrange_t(expression.getValue());
    case kind_t::IDENTIFIER:
    case kind_t::ARRAY:
    case kind_t::DOT: return getDeclaredRange(expression);
    case kind_t::UNARY_MINUS: return ranges::negation(getRange(expression[0]));
    case kind_t::NOT: return ranges::logicalNot(getRange(expression[0]));
    case kind_t::POSTINCREMENT:
    case kind_t::POSTDECREMENT: return getRange(expression[0]);
    // The left operand is not asked for its range, so it may be an expression that has none.
    case kind_t::COMMA: return getRange(expression[1]);
    case kind_t::FORALL:
    case kind_t::EXISTS:
        // A quantified formula is true or false.
        return intrange_t(0, 1);
    case kind_t::INLINEIF: {
        // The branches the condition can choose.
        const intrange_t condition = getRange(expression[0]);
        intrange_t values;
        // A branch the condition rules out is not examined at all, so it neither widens the result
        // nor fails for want of a range. The join below relies on hull taking an empty range as
        // neutral.
        if (ranges::canBeNonZero(condition)) values = getRange(expression[1]);
        if (ranges::canBeZero(condition)) values = ranges::hull(values, getRange(expression[2]));
        return values;
    }
    case kind_t::FUNCALL: return getCallRange(expression);
    default: throw UndefinedRangeException();
    }
}

// The two ranges are combined without regard to what the operands share: x - x with x from 0 to 3
// gives -3 to 3. The result may be wider than the real values.
intrange_t ExpressionAnalyser::getOperatorRange(const expression_t& left, int32_t kind, const expression_t& right) {
    if (!isOperator(kind)) throw UndefinedRangeException();
    const intrange_t leftValues = getRange(left);
    const intrange_t rightValues = getRange(right);
    return ranges::binary(kind, leftValues, rightValues);
}

// What the assigned variable holds afterwards: the new value as the machine
// computes it (wrapping), limited to what the variable accepts; a bool
// receives the normalised value of assignments and compound operators.
intrange_t ExpressionAnalyser::getAssignmentRange(const expression_t& expression) {
    const int32_t kind = expression.getKind();
    const expression_t& target = expression[0];
    const intrange_t declared = getDeclaredRange(target);
    intrange_t stored;
    bool normalised = false;
    if (kind == kind_t::ASSIGN) {
        stored = getRange(expression[1]);
        normalised = true;
    } else if (kind == kind_t::PREINCREMENT || kind == kind_t::PREDECREMENT) {
        // For a variable from 0 to 5, ++ gives 1 to 6, which the final intersection cuts to 1 to
        // 5.
        stored = ranges::binary(kind == kind_t::PREINCREMENT ? kind_t::PLUS : kind_t::MINUS, declared, intrange_t(1));
    } else {
        stored = getOperatorRange(target, operatorOf(kind), expression[1]);
        // For a bool, += and -= are cut to the declared range and not turned into a truth value: b
        // += 1 gives 1 to 2 and leaves 1.
        normalised = kind != kind_t::ASSPLUS && kind != kind_t::ASSMINUS;
    }
    if (normalised && baseOf(target) == typedesc_t::BOOL) return ranges::truth(stored);
    // Empty when no computed value is acceptable, as for the value 7 assigned to a variable from 0
    // to 3.
    return stored.intersect(declared);
}

// Adds each node and address the expression may designate, erring towards too many. An assignment
// or prefix step stands for its target.
void ExpressionAnalyser::collectPossibleIndex(const expression_t& expression, std::set<PossibleIndex>& out) {
    const int32_t kind = expression.getKind();
    if (isAssignment(kind) || kind == kind_t::PREINCREMENT || kind == kind_t::PREDECREMENT) {
        collectPossibleIndex(expression[0], out);
        return;
    }
    switch (kind) {
    case kind_t::IDENTIFIER: {
        Symbol* node = currentSymbol_ != nullptr ? currentSymbol_->find(expression.getSymbol()) : nullptr;
        if (node == nullptr) throw Bug("No scope node for %s", expression.getSymbol().getName().c_str());
        addReferencedIndex(*node, node->getOffset(), out);
        break;
    }
    case kind_t::ARRAY: {
        std::set<PossibleIndex> arrays;
        collectPossibleIndex(expression[0], arrays);
        const intrange_t indices = getRange(expression[1]);
        for (const PossibleIndex& array : arrays) {
            // An element with a layout of its own carries its own offset, so index arithmetic on
            // the array's address is not needed.
            if (array.node->elementsDifferInLayout()) {
                Symbol* element = differingElement(*array.node, expression[1]);
                out.insert({element, element->getOffset()});
                continue;
            }
            Symbol* element = array.node->firstChild();
            // Clamping first bounds the loop by the size of the array, however wide the index
            // range is. For an array at address 10 with bounds 2 to 6, elements of 3 slots and an
            // index from 4 to 9, the addresses are 16, 19 and 22.
            const int64_t first = std::max(indices.lower, array.node->lower);
            const int64_t last = std::min(indices.upper, array.node->upper);
            for (int64_t index = first; index <= last; ++index) {
                const int64_t offset = (index - array.node->lower) * element->size;
                out.insert({element, array.address + static_cast<uint32_t>(offset)});
            }
        }
        break;
    }
    case kind_t::DOT: {
        std::set<PossibleIndex> records;
        collectPossibleIndex(expression[0], records);
        for (const PossibleIndex& record : records) {
            Symbol* member = memberOf(*record.node, expression);
            // The member's offset is relative to its record, so it is added to each possible
            // record address; for an identifier getOffset gives the whole address.
            addReferencedIndex(*member, record.address + member->offset, out);
        }
        break;
    }
    // Both branches count even when the condition is constant, unlike in rangeOf.
    case kind_t::INLINEIF:
        collectPossibleIndex(expression[1], out);
        collectPossibleIndex(expression[2], out);
        break;
    case kind_t::COMMA: collectPossibleIndex(expression[1], out); break;
    // Anything else, such as a constant or a sum, designates no slot. This lets collectSlots be
    // called on any operand.
    default: break;
    }
}

// For a reference with an argument the address handed in is ignored: the slots are those of the
// variable passed, found by following its own references in turn. A reference without an argument
// has no target to follow.
void ExpressionAnalyser::addReferencedIndex(Symbol& node, uint32_t address, std::set<PossibleIndex>& out) {
    if (!node.isReference) {
        out.insert({&node, address});
    } else if (node.hasArgument) {
        // The variable passed.
        collectPossibleIndex(node.initialiser, out);
    } else {
        throw Bug("Not Implemented: %s", kPossibleIndexSignature);
    }
}

// Returns an entry with a null node both for no address and for several, so callers test the node
// before using the address.
PossibleIndex ExpressionAnalyser::uniquePossibleIndex(const expression_t& expression) {
    std::set<PossibleIndex> indices;
    collectPossibleIndex(expression, indices);
    return indices.size() == 1 ? *indices.begin() : PossibleIndex{};
}

void ExpressionAnalyser::collectSlots(const expression_t& expression, std::set<int32_t>& out) {
    std::set<PossibleIndex> indices;
    collectPossibleIndex(expression, indices);
    for (const PossibleIndex& index : indices) addSlots(index, out);
}

// Each operand is treated twice: collectReads finds what is read on the way to it, such as
// indices, and collectSlots adds the slots it may designate itself. A bare variable adds nothing
// on its own; the operator that uses its value adds it. For a[i] = x the reads are i and x.
void ExpressionAnalyser::collectReads(const expression_t& expression, std::set<int32_t>& out) {
    if (expression.empty()) return;
    const int32_t kind = expression.getKind();
    if (isOperator(kind)) {
        collectReads(expression[0], out);
        collectReads(expression[1], out);
        collectSlots(expression[0], out);
        collectSlots(expression[1], out);
    } else if (kind == kind_t::RATE || kind == kind_t::NOT || kind == kind_t::UNARY_MINUS || isIncrement(kind)) {
        collectReads(expression[0], out);
        collectSlots(expression[0], out);
    } else if (isAssignment(kind) || kind == kind_t::ARRAY) {
        // The left side of an assignment is written, not read.
        collectReads(expression[0], out);
        collectReads(expression[1], out);
        collectSlots(expression[1], out);
    } else if (kind == kind_t::INLINEIF) {
        for (uint32_t i = 0; i < 3; ++i) collectReads(expression[i], out);
        // The condition's own value is used here, while the chosen branch is handed on to the
        // enclosing expression, which adds its slots if it reads them.
        collectSlots(expression[0], out);
    } else if (kind == kind_t::DOT || kind == kind_t::SYNC || kind == kind_t::FORALL || kind == kind_t::EXISTS) {
        collectReads(expression[0], out);
    } else if (kind == kind_t::COMMA) {
        collectReads(expression[0], out);
        collectReads(expression[1], out);
    }
}

// A target counts when it has exactly one possible address. With i from 0 to 1, a[i] = 0 adds
// nothing, since neither slot is certain to be written. Reads err the other way and include every
// candidate.
void ExpressionAnalyser::collectWrittenSlots(const expression_t& target, std::set<int32_t>& out) {
    const PossibleIndex index = uniquePossibleIndex(target);
    if (index.node != nullptr) addSlots(index, out);
}

// Collects the slots certain to be written. Operands are searched too, so an assignment inside an
// index or a right-hand side is found.
void ExpressionAnalyser::collectWrites(const expression_t& expression, std::set<int32_t>& out) {
    if (expression.empty()) return;
    const int32_t kind = expression.getKind();
    if (isAssignment(kind)) {
        collectWrites(expression[0], out);
        collectWrites(expression[1], out);
        collectWrittenSlots(expression[0], out);
    } else if (isIncrement(kind)) {
        collectWrites(expression[0], out);
        collectWrittenSlots(expression[0], out);
    } else if (kind == kind_t::INLINEIF) {
        // Only what both branches write is written on every path.
        collectWrites(expression[0], out);
        // The branches need sets of their own: intersecting with out would bring in writes found
        // earlier. If one branch writes x and y and the other x, x alone is added.
        std::set<int32_t> thenWrites;
        std::set<int32_t> elseWrites;
        collectWrites(expression[1], thenWrites);
        collectWrites(expression[2], elseWrites);
        std::set_intersection(thenWrites.begin(), thenWrites.end(), elseWrites.begin(), elseWrites.end(),
                              std::inserter(out, out.end()));
    } else if (kind == kind_t::AND || kind == kind_t::OR || kind == kind_t::RATE || kind == kind_t::NOT ||
               kind == kind_t::UNARY_MINUS || kind == kind_t::DOT) {
        // The right operand of && and || may not run.
        collectWrites(expression[0], out);
    } else if (isOperator(kind) || kind == kind_t::ARRAY || kind == kind_t::COMMA) {
        collectWrites(expression[0], out);
        collectWrites(expression[1], out);
    } else if (kind == kind_t::FORALL || kind == kind_t::EXISTS) {
        collectWrites(expression[1], out);
    }
}

}  // namespace compiler
