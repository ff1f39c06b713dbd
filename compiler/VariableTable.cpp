/*
 * Keeps the slots in a vector where position and address are the same number. The typed adders all
 * pass through make to add, which stamps the index and stores a counted handle; the pointers they
 * return are plain ones, and the table holds the handle. Lookups by address, including those of
 * the two index collectors, go through get and its bounds check.
 */
#include "compiler/VariableTable.h"

#include <ostream>
#include <typeinfo>

#include "base/Bug.h"

using namespace model;

using base::Bug;

namespace compiler {

Variable* VariableTable::add(Variable* variable) {
    // Counted before the append, so that a failing append releases it.
    base::Handle<Variable> held(variable);
    // Must precede the append: with three slots present the new one gets index 3, whereas size()
    // would answer 4 afterwards.
    variable->index = size();
    slots_.push_back(held);
    return variable;
}

StaticVariable* VariableTable::addStatic(const std::string& name, int32_t lower, int32_t upper) {
    return make<StaticVariable>(name, lower, upper);
}

Location* VariableTable::addLocation(int32_t process, ControlState* location) {
    return make<Location>(process, location);
}

MetaVariable* VariableTable::addMeta(int32_t metaIndex) { return make<MetaVariable>(metaIndex); }

// The constructor throws Bug when the integer table has no such record; add is then not reached
// and the table stays unchanged.
RegularVariable* VariableTable::addRegular(int32_t integerIndex) { return make<RegularVariable>(integerIndex); }

ClockVariable* VariableTable::addClock(int32_t clock) { return make<ClockVariable>(clock); }

ConstantVariable* VariableTable::addConstant(int32_t value) { return make<ConstantVariable>(value); }

Variable* VariableTable::get(int32_t address) const {
    // The sign is tested first because the cast would turn -1 into 4294967295.
    if (address < 0 || static_cast<uint32_t>(address) >= size())
        throw Bug("Address %d outside the variable table", address);
    return slots_[static_cast<size_t>(address)].get();
}

std::ostream& VariableTable::print(std::ostream& out) const {
    for (const base::Handle<Variable>& slot : slots_) out << *slot << '\n';
    return out;
}

std::set<int> VariableTable::getRegularIndices(const std::set<int32_t>& addresses) const {
    std::set<int> indices;
    for (int32_t address : addresses) {
        Variable* slot = get(address);
        // typeid on the dereferenced slot gives its dynamic type, which makes the static_cast
        // valid. Slots sharing a table index yield one entry in the set.
        if (typeid(*slot) == typeid(RegularVariable))
            indices.insert(static_cast<RegularVariable*>(slot)->tableIndex());
    }
    return indices;
}

std::set<int> VariableTable::getClockIndices(const std::set<int32_t>& addresses) const {
    std::set<int> indices;
    for (int32_t address : addresses) {
        Variable* slot = get(address);
        // An exact match: a class derived from ClockVariable would be skipped.
        if (typeid(*slot) == typeid(ClockVariable)) indices.insert(static_cast<ClockVariable*>(slot)->clock());
    }
    return indices;
}

}  // namespace compiler
