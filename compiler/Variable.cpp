/*
 * Reads, writes and names the variable slots that byte code works on. A write first checks its
 * range and answers false with nothing stored when it refuses, and increment passes that answer
 * on. Clock and location slots work through the state handed in, while a static slot keeps its
 * value in itself. Integer and meta slots look their record up in the global tables twice: once at
 * construction, where a missing record is a Bug, and again for each name.
 */
#include "compiler/Variable.h"

#include <ostream>

#include "base/Bug.h"
#include "compiler/WrappingArithmetic.h"
#include "model/ControlState.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "zones/Bound.h"

using namespace model;

using base::Bug;

namespace compiler {

int32_t Variable::evaluate(PublicState*) { throw Bug("Variable::evaluate() should never be called."); }

bool Variable::setValue(PublicState*, int32_t) { throw Bug("Variable::setValue() should never be called."); }

// Both calls are virtual, so the slot's own range check judges the wrapped sum: INT32_MAX plus 1
// arrives in setValue as INT32_MIN.
bool Variable::increment(PublicState* state, int32_t delta) {
    return setValue(state, wrapping::plus(evaluate(state), delta));
}

std::string Variable::getName() const { return std::string(); }

void Variable::print(std::ostream& out) const { out << index << ": " << getName(); }

std::ostream& operator<<(std::ostream& out, const Variable& variable) {
    variable.print(out);
    return out;
}

void ConstantVariable::print(std::ostream& out) const {
    out << index << ": const " << getName() << " = " << value_;
}

bool ClockVariable::setValue(PublicState* state, int32_t value) {
    // Tested before the range, so that a missing state throws even for a value that would be
    // refused.
    if (state == nullptr) throw ConstantExpressionExpected();
    // Beyond kMaxConstant the zone library's bound arithmetic is undefined.
    if (value < 0 || value > zones::kMaxConstant) return false;
    state->resetClock(clock_, value);
    return true;
}

std::string ClockVariable::getName() const {
    return clock_ >= 0 && clock_ < ClockInfo::size() ? ClockInfo::at(clock_).name : std::string();
}

namespace {

// Called while the base class is being initialised, so a bad index throws before any slot exists.
// The reference is needed only until the constructor has copied the two bounds.
const VariableRecord& recordOf(const VariableInfo& table, int32_t index, const char* tableName) {
    if (index < 0 || index >= table.size()) throw Bug("No %s variable with index %d", tableName, index);
    return table.at(index);
}

// The listing name of a record; empty once the tables have been cleared.
std::string nameOf(const VariableInfo& table, int32_t index) {
    return index >= 0 && index < table.size() ? table.at(index).name : std::string();
}

}  // namespace

RegularVariable::RegularVariable(int32_t integerIndex)
    : StateValueVariable(integerIndex, recordOf(VariableInfo::integers(), integerIndex, "integer")) {}

std::string RegularVariable::getName() const { return nameOf(VariableInfo::integers(), tableIndex()); }

MetaVariable::MetaVariable(int32_t metaIndex)
    : StateValueVariable(metaIndex, recordOf(VariableInfo::metas(), metaIndex, "meta")) {}

std::string MetaVariable::getName() const { return nameOf(VariableInfo::metas(), tableIndex()); }

int32_t Location::evaluate(PublicState* state) {
    if (state == nullptr) throw ConstantExpressionExpected();
    // Compares with the stored location pointer, never by name. Location has no setValue of its
    // own, so assigning to one ends in the base kind's Bug.
    return state->location(process_) == location_ ? 1 : 0;
}

std::string Location::getName() const { return location_ ? location_->name() : std::string(); }

// A range of 3 to 7 starts at 3, -5 to -2 at -5, and -1 to 4 at 0. With upper below lower the
// value starts at lower and setValue refuses everything.
StaticVariable::StaticVariable(std::string name, int32_t lower, int32_t upper)
    : name_(std::move(name)), lower_(lower), upper_(upper), value_(lower <= 0 && 0 <= upper ? 0 : lower) {}

// The state is ignored, so this also works with a null one.
bool StaticVariable::setValue(PublicState*, int32_t value) {
    if (value < lower_ || value > upper_) return false;
    value_ = value;
    return true;
}

}  // namespace compiler
