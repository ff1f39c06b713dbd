/*
 * Evaluates constant expressions by a recursive walk that appends integer cells to one vector
 * passed down through all levels. Scalar operands are taken back off its end, while an array or
 * member access appends the whole aggregate and then cuts it down to the chosen part. Evaluation
 * and type sizes call each other, because array bounds are expressions themselves. Results are
 * remembered per symbol and per access node, and one depth counter covers both recursions.
 * Failures travel as exceptions; the fault class derives from the plain one, so a handler that
 * tells them apart must catch the fault first.
 */
#include "lang/Interpreter.h"

#include <algorithm>

#include "lang/ExpressionKinds.h"
#include "lang/Symbol.h"

namespace VORN {

namespace {

// With both factors at most this large, count times element size stays below 2^62 and cannot
// overflow int64. It also makes the narrowing cast in `sizeOf` lossless.
constexpr int64_t kMaxCells = INT32_MAX;

// Keeps `count` cells starting `offset` cells after `before` and drops every
// other cell from `before` on: the selection of one element or field out of
// the values of a whole array or record.
void keepCells(std::vector<int32_t>& values, size_t before, int64_t offset, int64_t count) {
    // Cells in front of `before` belong to enclosing evaluations and stay untouched. With values
    // {9, 10, 11, 12, 13}, before 1, offset 2 and count 2, the result is {9, 12, 13}. The caller
    // must have checked that offset + count cells exist.
    auto first = values.begin() + static_cast<std::ptrdiff_t>(before);
    auto kept = first + static_cast<std::ptrdiff_t>(offset);
    std::copy(kept, kept + static_cast<std::ptrdiff_t>(count), first);
    values.resize(before + static_cast<size_t>(count));
}

}  // namespace

// Counts one level of evaluation for as long as it lives; refuses a level
// beyond the limit before anything is evaluated there.
class Interpreter::Nesting {
public:
    // Throwing before the increment keeps the counter balanced, since the destructor does not run
    // for an object whose constructor threw. The refusal is counted first so that `evaluateArray`
    // can see it while the exception passes through.
    Nesting(int32_t& depth, int32_t& refusals) : depth_(depth) {
        if (depth_ >= kInterpreterDepthLimit) {
            ++refusals;
            throw InterpreterException();
        }
        ++depth_;
    }
    // A copy would decrement the counter a second time for a single increment.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { --depth_; }

private:
    int32_t& depth_;
};

// The index range and cell counts of an array type.
struct Interpreter::ArrayShape {
    // Subtracted from an index to make it zero-based: in a range [3, 7], index 5 is element 2.
    int32_t lower;
    int64_t count;        // elements, 1 to INT32_MAX
    int64_t elementSize;  // cells per element; count * elementSize <= INT32_MAX
};

void Interpreter::addValuation(const valuation_t& valuation) {
    for (const auto& entry : valuation) {
        if (valueOf(entry.first) == nullptr) added_.insert(entry);
    }
    // The remembered accesses include failures, and a new symbol may turn one of those into a
    // value. `known_` holds successes only and can stay.
    cells_.clear();
}

const expression_t* Interpreter::valueOf(const symbolref_t& symbol) const {
    // The order of the two lookups is of no consequence, as `addValuation` never adds a symbol
    // that the base already has. The pointer refers into a std::map, whose entries do not move
    // when others are inserted.
    if (base_ != nullptr) {
        const auto found = base_->find(symbol);
        if (found != base_->end()) return &found->second;
    }
    const auto found = added_.find(symbol);
    return found != added_.end() ? &found->second : nullptr;
}

int32_t Interpreter::evaluate(const expression_t& expression) {
    std::vector<int32_t> values;
    evaluateValues(expression, values);
    // An empty initialiser list succeeds without giving a value. An aggregate is accepted here,
    // unlike in `evaluateSingle`: {4, 5} evaluates to 4.
    if (values.empty()) throw InterpreterException();
    return values.front();
}

intrange_t Interpreter::evaluateRange(const std::pair<expression_t, expression_t>& bounds) {
    int32_t lower = evaluate(bounds.first);
    int32_t upper = evaluate(bounds.second);
    return intrange_t(lower, upper);
}

void Interpreter::evaluateValues(const expression_t& expression, std::vector<int32_t>& values) {
    if (expression.empty()) throw InterpreterException();
    // Lives until the call returns, so everything evaluated below this node counts as one level
    // deeper.
    Nesting nesting(depth_, limitRefusals_);
    const int32_t kind = expression.getKind();
    switch (kind) {
    case kind_t::IDENTIFIER:
        evaluateIdentifier(expression, values);
        return;
    case kind_t::CONSTANT:
        values.push_back(expression.getValue());
        return;
    case kind_t::NOT:
        values.push_back(evaluateSingle(expression[0], values) == 0 ? 1 : 0);
        return;
    case kind_t::UNARY_MINUS:
        // Computed as 0 - x to share the wrapping subtraction: negating INT_MIN gives INT_MIN
        // instead of a signed overflow.
        values.push_back(applyOperator(0, kind_t::MINUS, evaluateSingle(expression[0], values)));
        return;
    case kind_t::INLINEIF:
        // Only the chosen branch needs to be constant.
        evaluateValues(evaluateSingle(expression[0], values) != 0 ? expression[1] : expression[2], values);
        return;
    case kind_t::LIST:
        // Nested lists flatten in order: { {1, 2}, {3} } appends 1, 2, 3.
        for (uint32_t i = 0; i < expression.operandCount(); ++i) evaluateValues(expression[i], values);
        return;
    case kind_t::ARRAY:
        evaluateArray(expression, values);
        return;
    case kind_t::DOT:
        evaluateDot(expression, values);
        return;
    default:
        if (!isOperatorKind(kind)) throw InterpreterException();
        // Both operands are evaluated, also for && and ||: an operand that
        // is not constant makes the whole expression not constant.
        int32_t left = evaluateSingle(expression[0], values);
        int32_t right = 0;
        try {
            right = evaluateSingle(expression[1], values);
        } catch (const InterpreterFault&) {
            // The compiled code skips the right operand of && and || when
            // the left one decides, and so never meets its fault.
            const bool decided = (kind == kind_t::AND && left == 0) || (kind == kind_t::OR && left != 0);
            // In "0 && 1 / 0" the fault becomes plain "not constant"; in "1 && 1 / 0" it goes on
            // unchanged. A right operand that is merely not constant never enters this handler.
            if (decided) throw InterpreterException();
            throw;
        }
        try {
            values.push_back(applyOperator(left, kind, right));
        } catch (const InterpreterFault& fault) {
            // `applyOperator` sees only numbers, so the fault gets its span here. Handing on the
            // message pointer is fine because it points to a literal, not into the caught object.
            throw InterpreterFault(fault.what(), expression.getPosition());
        }
        return;
    }
}

void Interpreter::evaluateIdentifier(const expression_t& expression, std::vector<int32_t>& values) {
    const symbolref_t symbol = expression.getSymbol();
    auto known = known_.find(symbol);
    if (known != known_.end()) {
        values.insert(values.end(), known->second.begin(), known->second.end());
        return;
    }
    const expression_t* value = valueOf(symbol);
    if (value == nullptr) throw InterpreterException();
    // `values` may already hold cells of enclosing expressions; only those from here on belong to
    // this symbol.
    const size_t before = values.size();
    evaluateValues(*value, values);
    // Stored only after success. A constant defined through itself is therefore not found in
    // `known_` on the way down, and the nesting limit is what ends that recursion.
    known_.emplace(symbol, std::vector<int32_t>(values.begin() + static_cast<std::ptrdiff_t>(before), values.end()));
}

// Evaluates an operand that must give exactly one value and takes that value
// back off `values`.
int32_t Interpreter::evaluateSingle(const expression_t& expression, std::vector<int32_t>& values) {
    const size_t before = values.size();
    evaluateValues(expression, values);
    // Refuses arrays and records of several cells, and empty lists, where a scalar is needed.
    if (values.size() != before + 1) throw InterpreterException();
    int32_t value = values.back();
    values.pop_back();
    return value;
}

void Interpreter::evaluateArray(const expression_t& expression, std::vector<int32_t>& values) {
    const void* key = expression.nodeKey();
    const auto remembered = cells_.find(key);
    if (remembered != cells_.end()) {
        // The fault is tested first: a faulted access and a merely non-constant one both lack a
        // value, and only this order keeps the message and span on a repeat.
        if (remembered->second.fault) throw *remembered->second.fault;
        if (!remembered->second.value) throw InterpreterException();
        values.push_back(*remembered->second.value);
        return;
    }
    // Compared again in the handlers: if the count has moved, the nesting limit interfered, and
    // the same access might succeed from a shallower start.
    const int32_t refusals = limitRefusals_;
    const size_t before = values.size();
    try {
        const ArrayShape shape = arrayShape(expression[0].getType());
        // The difference needs 64 bits: index INT32_MAX with lower bound -1 gives 2^31. The index
        // is checked before the array is evaluated, so a bad one is reported without that work.
        const int64_t element = int64_t{evaluateSingle(expression[1], values)} - shape.lower;
        if (element < 0 || element >= shape.count) throw InterpreterFault("Array index out of range", expression.getPosition());
        evaluateValues(expression[0], values);
        // An initialiser may give fewer or more cells than the type asks for; `keepCells` would
        // then select the wrong cells or reach past the end.
        if (static_cast<int64_t>(values.size() - before) != shape.count * shape.elementSize) {
            throw InterpreterException();
        }
        // In an array of 3 rows of 4 cells, element 2 starts at offset 8 and keeps 4 cells, which
        // an enclosing access can index further.
        keepCells(values, before, element * shape.elementSize, shape.elementSize);
    } catch (const InterpreterFault& fault) {
        // This handler must stand before the general one, which would also match a fault and
        // remember it without its message.
        if (limitRefusals_ == refusals) cells_.emplace(key, RememberedCell{expression, std::nullopt, fault});
        throw;
    } catch (const InterpreterException&) {
        if (limitRefusals_ == refusals) cells_.emplace(key, RememberedCell{expression, std::nullopt, std::nullopt});
        throw;
    }
    // Only single cells are kept: a row of a large array would cost as much
    // memory as the array for every access to it.
    if (values.size() == before + 1) cells_.emplace(key, RememberedCell{expression, values.back(), std::nullopt});
}

void Interpreter::evaluateDot(const expression_t& expression, std::vector<int32_t>& values) {
    const typedesc_t type = expression[0].getType();
    const typedesc_t base = type.getBase();
    if (base != typedesc_t::RECORD && base != typedesc_t::PROCESS) throw InterpreterException();
    const int64_t size = cellCount(type);
    const size_t before = values.size();
    evaluateValues(expression[0], values);
    // Ensures that the offset computed below lies within the cells just appended.
    if (static_cast<int64_t>(values.size() - before) != size) throw InterpreterException();

    const scope_t fields = type.getRecordFields();
    const int32_t index = expression.getIndex();
    // Also turns away the index -1 of an access whose member was not found.
    if (index < 0 || static_cast<uint32_t>(index) >= fields.getSize()) throw InterpreterException();
    int64_t offset = 0;
    // The fields before the chosen one determine its offset: for fields of 1, 3 and 1 cells, index
    // 2 starts at cell 4.
    for (uint32_t i = 0; i < static_cast<uint32_t>(index); ++i) offset += cellCount(fields.getSymbol(i).getType());
    keepCells(values, before, offset, cellCount(fields.getSymbol(static_cast<uint32_t>(index)).getType()));
}

Interpreter::ArrayShape Interpreter::arrayShape(const typedesc_t& type) {
    if (type.getBase() != typedesc_t::ARRAY) throw InterpreterException();
    const auto bounds = type.getArraySize().getRange();
    if (bounds.first.empty() || bounds.second.empty()) throw InterpreterException();
    const intrange_t range = evaluateRange(bounds);
    // 0 for an empty range, 2^32 for the full int32 range.
    const auto count = static_cast<int64_t>(range.size());
    if (count == 0 || count > kMaxCells) throw InterpreterException();
    const int64_t elementSize = cellCount(type.getSub());
    // Tested on the product, since each factor can be within the limit while the whole array is
    // not: 65536 elements of 65536 cells make 2^32.
    if (count * elementSize > kMaxCells) throw InterpreterException();
    return ArrayShape{range.lower, count, elementSize};
}

int32_t Interpreter::sizeOf(const typedesc_t& type) { return static_cast<int32_t>(cellCount(type)); }

// sizeOf, kept in 64 bits while it is summed up; never above INT32_MAX.
int64_t Interpreter::cellCount(const typedesc_t& type) {
    // Type nesting draws on the same counter as expressions, because array bounds lead back into
    // `evaluateValues`.
    Nesting nesting(depth_, limitRefusals_);
    const typedesc_t base = type.getBase();
    if (base == typedesc_t::CHANNEL || base == typedesc_t::CLOCK || base == typedesc_t::INT ||
        base == typedesc_t::BOOL || base == typedesc_t::LOCATION) {
        return 1;
    }
    if (base == typedesc_t::ARRAY) {
        const ArrayShape shape = arrayShape(type);
        return shape.count * shape.elementSize;
    }
    if (base == typedesc_t::RECORD || base == typedesc_t::PROCESS) {
        const scope_t fields = type.getFrame();
        int64_t total = 0;
        for (uint32_t i = 0; i < fields.getSize(); ++i) {
            total += cellCount(fields.getSymbol(i).getType());
            // Tested after each field, so the running total never gets beyond twice the limit,
            // however many fields there are.
            if (total > kMaxCells) throw InterpreterException();
        }
        return total;
    }
    return 0;
}

int32_t Interpreter::applyOperator(int32_t left, int32_t kind, int32_t right) {
    // Sums, differences, products and left shifts wrap around in 32 bits.
    const auto l = static_cast<uint32_t>(left);
    const auto r = static_cast<uint32_t>(right);
    switch (kind) {
    // Unsigned arithmetic is used because signed overflow is undefined in C++. 65536 * 65536 gives
    // 0 this way.
    case kind_t::PLUS: return static_cast<int32_t>(l + r);
    case kind_t::MINUS: return static_cast<int32_t>(l - r);
    case kind_t::MULT: return static_cast<int32_t>(l * r);
    case kind_t::DIV:
    case kind_t::MOD:
        if (right == 0) throw InterpreterFault("Division by zero");
        // It would trap in the processor.
        if (left == INT32_MIN && right == -1) throw InterpreterException();
        // -7 / 2 is -3 and -7 % 2 is -1.
        return kind == kind_t::DIV ? left / right : left % right;
    case kind_t::BIT_AND: return left & right;
    case kind_t::BIT_OR: return left | right;
    case kind_t::BIT_XOR: return left ^ right;
    case kind_t::BIT_LSHIFT:
        if (right < 0) throw InterpreterFault("Left shift count is negative");
        // A shift by 32 or more is undefined in C++; the mask makes 1 << 33 the same as 1 << 1,
        // which is 2.
        return static_cast<int32_t>(l << (r & 31u));
    case kind_t::BIT_RSHIFT:
        if (right < 0) throw InterpreterFault("Right shift count is negative");
        // Shifts the signed operand, so the sign is carried along: -8 >> 1 is -4.
        return left >> (r & 31u);
    // Logical operators and comparisons give exactly 0 or 1, whatever the operands: 5 && 2 is 1.
    case kind_t::AND: return left != 0 && right != 0;
    case kind_t::OR: return left != 0 || right != 0;
    case kind_t::MIN: return std::min(left, right);
    case kind_t::MAX: return std::max(left, right);
    case kind_t::LT: return left < right;
    case kind_t::LEQ: return left <= right;
    case kind_t::EQ: return left == right;
    case kind_t::NEQ: return left != right;
    case kind_t::GEQ: return left >= right;
    case kind_t::GT: return left > right;
    // `evaluateValues` filters the kinds beforehand, but this function is public and can be called
    // with any code.
    default: throw InterpreterException();
    }
}

}  // namespace VORN
