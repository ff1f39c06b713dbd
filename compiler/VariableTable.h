#pragma once

// Every named value of a compiled model has a run of slots here; a slot's
// position is its address in the byte code. Slots are only ever appended,
// never removed or moved, so addresses stay valid for the life of the table.
// The compiler and its Program share the table.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "compiler/Variable.h"

namespace model {
class ControlState;
}  // namespace model

namespace compiler {

class VariableTable : public base::Object {
public:
    // Appends the variable, whose index becomes its address (the size before
    // adding), and returns it.
    Variable* add(Variable* variable);

    // Each makes the kind, adds it and returns it.
    StaticVariable* addStatic(const std::string& name, int32_t lower, int32_t upper);
    Location* addLocation(int32_t process, model::ControlState* location);
    MetaVariable* addMeta(int32_t metaIndex);
    RegularVariable* addRegular(int32_t integerIndex);
    ClockVariable* addClock(int32_t clock);
    ConstantVariable* addConstant(int32_t value);

    // The number of slots: the address the next slot gets.
    uint32_t size() const { return static_cast<uint32_t>(slots_.size()); }

    // The slot at an address; Bug "Address %d outside the variable table"
    // when there is none.
    Variable* get(int32_t address) const;

    // All slots in address order; the machine indexes them directly.
    const std::vector<base::Handle<Variable>>& slots() const { return slots_; }

    // One listing line per slot, in address order.
    std::ostream& print(std::ostream& out) const;

    // The integer-table indices of those addresses whose slot is exactly a
    // RegularVariable (a MetaVariable is none), and the clock indices of
    // those that are exactly a ClockVariable; other slots are skipped.
    // Addresses outside the table are Bug.
    std::set<int> getRegularIndices(const std::set<int32_t>& addresses) const;
    std::set<int> getClockIndices(const std::set<int32_t>& addresses) const;

private:
    template <class Kind, class... Arguments>
    Kind* make(Arguments&&... arguments) {
        auto* variable = new Kind(std::forward<Arguments>(arguments)...);
        add(variable);
        return variable;
    }

    std::vector<base::Handle<Variable>> slots_;
};

}  // namespace compiler
