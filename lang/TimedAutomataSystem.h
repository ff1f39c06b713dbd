#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lang/Declarations.h"
#include "lang/Expression.h"
#include "lang/Positions.h"

namespace VORN {

class SystemVisitor;

// A location of a template.
struct location_t {
    symbolref_t symbol;       // of base LOCATION, with its location prefix bits; data points back here
    expression_t invariant;   // empty when none
    expression_t costRate;    // empty until the type checker moves a rate here
    int32_t index = 0;        // position in the template's list
};

// An edge of a template. The builder fills select, guard, update and sync.
struct transition_t {
    int32_t number = 0;  // order of creation within the template
    bool controllable = true;
    location_t* source = nullptr;
    location_t* target = nullptr;
    scope_t select;
    expression_t guard;
    expression_t update;
    expression_t sync;  // of kind SYNC; empty when none
};

// A template: its local declarations (whose frame is the template's frame,
// a child of the global frame holding the template-set symbols, then the
// parameters, then what the template declares), its locations and edges.
struct automaton_t : public declarations_t {
    symbolref_t symbol;  // in the global frame, of type TEMPLATE over the parameters
    int32_t number = 0;
    symbolref_t initial;   // set by the builder
    scope_t templateSet;   // names that replicate the template
    scope_t parameters;
    std::list<location_t> locations;
    std::list<transition_t> edges;
};

// An instance declared by an instantiation, or a process of the system line.
struct instantiation_t {
    symbolref_t symbol;
    automaton_t* automaton = nullptr;
    std::map<symbolref_t, expression_t> arguments;  // parameter to argument
    int32_t number = 0;  // processes only: 0 for the first, then counting up
};

// The in-memory form of one parsed model: templates, instances, processes,
// global declarations, constants, the before- and after-update expressions,
// and the errors and warnings found while reading and checking it with the
// position table that locates them.
//
// Records live in lists and never move: symbols, edges and processes point
// to them, and those pointers are valid only while the model record lives.
// A fresh record holds the type names "bool", "int", "chan", "clock", "void"
// and "scalar" and the reference clock "t(0)" in its global frame.
class TimedAutomataSystem {
public:
    TimedAutomataSystem();
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;
    virtual ~TimedAutomataSystem();

    // ---- building (the system builder's operations) ----

    // A new template numbered after the last one, with its symbol in the
    // global frame and a frame of its own holding the template-set and the
    // parameter symbols. Does not test the name.
    automaton_t* newTemplate(const std::string& name, const scope_t& templateSet, const scope_t& parameters);

    // Appends a location to the template and its name to the template's
    // frame. Throws TypeException "Duplicate definition of %s" when the name
    // was already there; the location has been added by then and shadows the
    // older one.
    location_t* newLocation(automaton_t* automaton, const std::string& name, const expression_t& invariant);

    // Appends an edge between the location records of the two symbols,
    // numbered after the template's last edge; select, guard, update and sync
    // stay empty. Throws Bug when a symbol does not name a location.
    transition_t* newEdge(automaton_t* automaton, const symbolref_t& source, const symbolref_t& target,
                          bool controllable);

    // Appends a function record to the declarations and its name to their
    // frame; `function` receives the record. False when the name was already
    // in that frame (the new function then shadows the old one); never throws.
    bool newFunction(declarations_t& declarations, const typedesc_t& type, const std::string& name,
                     funcdecl_t*& function);

    void newProgressMeasure(declarations_t& declarations, const expression_t& guard, const expression_t& measure);

    // Appends an instance of the template, with its symbol of type INSTANCE
    // in the global frame. Does not test the name; the builder fills the
    // arguments.
    instantiation_t* newInstance(const std::string& name, automaton_t* automaton);

    // Appends a process for the symbol named on the system line (an instance,
    // or a template without parameters) and replaces `symbol` by the new
    // process symbol, which shadows it in the global frame. A template set
    // makes the process type an array, the first template-set parameter the
    // outermost level, each level indexed by that parameter's own type.
    // Throws TypeException "Invalid use of parameterised template: %s" or
    // "Not a template: %s", adding nothing.
    instantiation_t* newProcess(symbolref_t& symbol);

    // Declares a variable in the declarations (see addVariable). A constant
    // also enters the constants and the constant valuation; a duplicate
    // leaves both and the initialiser untouched.
    vardecl_t* newVariable(declarations_t& declarations, const typedesc_t& type, const std::string& name,
                           const expression_t& initialiser);

    // Declares a local variable of a function in `scope`. Local constants do
    // not enter the constants or the valuation.
    vardecl_t* newLocalVariable(funcdecl_t* function, const scope_t& scope, const typedesc_t& type,
                                const std::string& name, const expression_t& initialiser);

    // Appends a variable to the list and its name to the scope. Throws
    // TypeException "Duplicate definition of identifier %s" when the name
    // was already in the scope; the variable has been added by then.
    vardecl_t* addVariable(std::list<vardecl_t>& variables, const scope_t& scope, const typedesc_t& type,
                           const std::string& name);

    void setBeforeUpdate(const expression_t& expression) { beforeUpdate_ = expression; }
    void setAfterUpdate(const expression_t& expression) { afterUpdate_ = expression; }

    // ---- reading ----

    std::list<automaton_t>& getTemplates() { return templates_; }
    const std::list<automaton_t>& getTemplates() const { return templates_; }
    std::list<instantiation_t>& getProcesses() { return processes_; }
    const std::list<instantiation_t>& getProcesses() const { return processes_; }
    declarations_t& getGlobals() { return globals_; }
    const declarations_t& getGlobals() const { return globals_; }
    std::set<symbolref_t>& getConstants() { return constants_; }
    const std::set<symbolref_t>& getConstants() const { return constants_; }
    // Writable: the type checker records each constant's value here.
    std::map<symbolref_t, expression_t>& getConstantValuation() { return constantValuation_; }
    const std::map<symbolref_t, expression_t>& getConstantValuation() const { return constantValuation_; }
    std::vector<diagnostic_t>& getErrors() { return errors_; }
    const std::vector<diagnostic_t>& getErrors() const { return errors_; }
    std::vector<diagnostic_t>& getWarnings() { return warnings_; }
    const std::vector<diagnostic_t>& getWarnings() const { return warnings_; }
    expression_t getBeforeUpdate() const { return beforeUpdate_; }
    expression_t getAfterUpdate() const { return afterUpdate_; }
    bool errorsPresent() const { return !errors_.empty(); }
    bool warningsPresent() const { return !warnings_.empty(); }

    // ---- positions and diagnostics ----

    // The scanner position one past the last character scanned into this
    // record; 0 for a new record. Each text continues from here, so the
    // positions of one model only ever grow and always fit an int32.
    int32_t getScanPosition() const { return scanPosition_; }
    // Moves the scan position on by `characters`. Throws TypeException
    // "Model text too large", leaving it unchanged, when it would pass
    // 2147483647.
    void advanceScanPosition(size_t characters);

    // Adds an entry to the position table (positions_t::add).
    void recordPosition(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);
    // The position-table entry in force at `position` (positions_t::find).
    position_entry_t findPosition(uint32_t position) const;
    // The number of entries in the position table, and the table cut back
    // to `count` entries (positions_t::truncate). The scan position goes on
    // from where it was, so positions still only grow.
    size_t positionCount() const { return positions_.size(); }
    void forgetPositionsFrom(size_t count) { positions_.truncate(count); }

    // Append an error or warning for the span [start, end). The start entry
    // is the one in force at the start; the end entry the one in force at
    // the span's last character, so a span that ends where the next text
    // begins stays in its own text (an empty span uses the entry at its end).
    // Throw std::logic_error "No positions have been added", adding nothing,
    // on an empty table.
    void recordError(int32_t start, int32_t end, const std::string& message);
    void recordWarning(int32_t start, int32_t end, const std::string& message);

    // ---- traversal ----

    // enterSystem, the walk of the global frame, onProgressMeasure for each
    // global progress measure in list order, then leaveSystem.
    void traverse(SystemVisitor& visitor);

    // Visits the symbols of the frame in order of addition, shadowed ones
    // included: symbols without a record are skipped, array types are
    // stripped to their element type, and the base type picks the visit.
    // A template is entered (its frame walked, then its edges in list
    // order, then leaveTemplate) only when enterTemplate answers true. Type
    // names and costs are not visited.
    static void walkFrame(SystemVisitor& visitor, const scope_t& frame);

private:
    diagnostic_t makeDiagnostic(int32_t start, int32_t end, const std::string& message) const;

    std::list<automaton_t> templates_;
    std::list<instantiation_t> instances_;
    std::list<instantiation_t> processes_;
    std::set<symbolref_t> constants_;
    std::map<symbolref_t, expression_t> constantValuation_;
    declarations_t globals_;
    expression_t beforeUpdate_;
    expression_t afterUpdate_;
    std::vector<diagnostic_t> errors_;
    std::vector<diagnostic_t> warnings_;
    positions_t positions_;
    int32_t scanPosition_ = 0;
};

}  // namespace VORN
