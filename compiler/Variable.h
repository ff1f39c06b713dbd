#pragma once

// The slots of a compiled model's VariableTable. A slot's position in the
// table is its address in the byte code; the kind of Variable in it decides
// where the value lives: in the slot itself (constants, function parameters
// and locals), in the state's integer or meta values, in the zone (clocks) or
// in the state's current locations (location tests). The byte-code machine
// reads and writes every slot through evaluate and setValue, so one
// instruction set serves every kind of storage and the range checks of
// assignments live here.
//
// A Variable is also a run-time Expression, so a plain variable can serve the
// runtime model directly as a guard, a synchronisation value or a measure.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "model/Expression.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "model/RuntimeError.h"

namespace model {
class ControlState;
}  // namespace model

namespace compiler {

// What a slot throws when it is read or written without a state but keeps
// its value in one (compile-time evaluation of something that is not a
// constant expression). The machine replaces the position by that of the
// failing instruction; read outside the machine it carries position 0.
class ConstantExpressionExpected : public model::CannotEvaluateExpression {
public:
    ConstantExpressionExpected() : model::CannotEvaluateExpression("Constant expression expected", 0) {}
};

// The base kind holds no value: reading or writing it is an internal fault.
class Variable : public model::Expression {
public:
    // Variables are leaves to expression visitors.
    void accept(model::ExpressionVisitor*) override {}

    // The slot's value in the state (base: Bug "Variable::evaluate() should
    // never be called."). A kind that keeps its value in the state throws
    // ConstantExpressionExpected for a null state.
    int32_t evaluate(model::PublicState* state) override;

    // Stores the value; false, and nothing changed, when the slot refuses it
    // (out of its range). Base and constant kinds throw Bug
    // "Variable::setValue() should never be called."; state-held kinds throw
    // ConstantExpressionExpected for a null state.
    virtual bool setValue(model::PublicState* state, int32_t value);

    // setValue of the current value plus delta (wrapping) and its answer.
    bool increment(model::PublicState* state, int32_t delta);

    // The name shown in listings; empty for the base kind and constants.
    virtual std::string getName() const;

    // Listing line without newline: "<index>: <name>".
    virtual void print(std::ostream& out) const;

    // True where the value never changes and needs no state (constants and
    // clocks, whose value is the clock index): the optimiser folds loads of
    // such slots into constants.
    virtual bool isConstant() const { return false; }

    // The slot's address, set when the table adds it.
    uint32_t index = 0;
};

std::ostream& operator<<(std::ostream& out, const Variable& variable);

// A value fixed at compile time: a constant, a channel id, a function's entry
// index or a reference's target address.
class ConstantVariable : public Variable {
public:
    explicit ConstantVariable(int32_t value) : value_(value) {}
    int32_t evaluate(model::PublicState*) override { return value_; }
    // "<index>: const <name> = <value>"; the name of a constant is empty.
    void print(std::ostream& out) const override;
    bool isConstant() const override { return true; }
    int32_t value() const { return value_; }

private:
    int32_t value_;
};

// A clock. Its value is its clock index; assigning resets the clock in the
// state's zone.
class ClockVariable : public Variable {
public:
    explicit ClockVariable(int32_t clock) : clock_(clock) {}
    int32_t evaluate(model::PublicState*) override { return clock_; }
    // Refuses values below 0 and above the zone library's largest constant
    // (zones::kMaxConstant); otherwise resets the clock to the value.
    bool setValue(model::PublicState* state, int32_t value) override;
    // The clock's name in the clock table.
    std::string getName() const override;
    bool isConstant() const override { return true; }
    int32_t clock() const { return clock_; }

private:
    int32_t clock_;
};

// A value in a state's integer or meta block (the block Values answers),
// limited to the range of its record in the integer or meta table. The range
// is copied from the record when the slot is made, so that an assignment
// costs no table look-up; the record must exist then (else Bug).
template <int32_t* (model::PublicState::*Values)()>
class StateValueVariable : public Variable {
public:
    int32_t evaluate(model::PublicState* state) final {
        if (state == nullptr) throw ConstantExpressionExpected();
        return (state->*Values)()[tableIndex_];
    }
    bool setValue(model::PublicState* state, int32_t value) final {
        if (state == nullptr) throw ConstantExpressionExpected();
        if (value < lower_ || value > upper_) return false;
        (state->*Values)()[tableIndex_] = value;
        return true;
    }

    int32_t tableIndex() const { return tableIndex_; }
    int32_t lower() const { return lower_; }
    int32_t upper() const { return upper_; }

protected:
    StateValueVariable(int32_t tableIndex, const model::VariableRecord& record)
        : tableIndex_(tableIndex), lower_(record.lower), upper_(record.upper) {}

private:
    int32_t tableIndex_;
    int32_t lower_;
    int32_t upper_;
};

// An integer or boolean variable of the state: integer table, integer values.
class RegularVariable final : public StateValueVariable<&model::PublicState::integers> {
public:
    explicit RegularVariable(int32_t integerIndex);
    std::string getName() const override;
};

// A meta variable: meta table, meta values.
class MetaVariable final : public StateValueVariable<&model::PublicState::metas> {
public:
    explicit MetaVariable(int32_t metaIndex);
    std::string getName() const override;
};

// A location test: 1 when the process is in the location, else 0.
class Location : public Variable {
public:
    // process: the process's position in the System.
    Location(int32_t process, model::ControlState* location) : process_(process), location_(location) {}
    int32_t evaluate(model::PublicState* state) override;
    // The location's name.
    std::string getName() const override;
    int32_t process() const { return process_; }
    model::ControlState* location() const { return location_; }

private:
    int32_t process_;
    model::ControlState* location_;
};

// A value kept in the slot itself: a function parameter or local, a
// temporary, an iteration variable. One per program, shared by every
// activation of its function. Starts at 0, or at the lower bound when 0 lies
// outside [lower, upper].
class StaticVariable : public Variable {
public:
    StaticVariable(std::string name, int32_t lower, int32_t upper);
    int32_t evaluate(model::PublicState*) override { return value_; }
    // Refuses values outside [lower, upper].
    bool setValue(model::PublicState* state, int32_t value) override;
    std::string getName() const override { return name_; }
    int32_t lower() const { return lower_; }
    int32_t upper() const { return upper_; }

private:
    std::string name_;
    int32_t lower_;
    int32_t upper_;
    int32_t value_;
};

}  // namespace compiler
