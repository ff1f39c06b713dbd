/*
 * Builds the model: the new* operations for named things append a record to a std::list and add a
 * symbol whose data points back to it. List elements keep their address, so the pointers held by
 * symbols, edges and processes stay good as the lists grow. A template comes first, since
 * locations, edges and instances need one, and newProcess then turns an instance or template
 * symbol into a process. Where duplicates are tested, the frame is asked before addSymbol, because
 * afterwards the new symbol itself would be found.
 */
#include "lang/TimedAutomataSystem.h"

#include "base/Bug.h"
#include "lang/Statement.h"
#include "lang/TypeException.h"

using base::Bug;

namespace VORN {

namespace {

// The number after the last record's, 0 for the first.
template <class Record>
int32_t nextNumber(const std::list<Record>& records) {
    // Looks only at the back, so records must be appended in number order: after 0, 1, 2 the next
    // is 3.
    return records.empty() ? 0 : records.back().number + 1;
}

// The data pointer carries no type, so the symbol's base is what justifies the cast.
location_t* locationOf(const symbolref_t& symbol) {
    if (symbol.getType().getBase() != typedesc_t::LOCATION || symbol.getData() == nullptr) {
        throw Bug("Edge end %s is not a location", symbol.getName().c_str());
    }
    return static_cast<location_t*>(symbol.getData());
}

}  // namespace

TimedAutomataSystem::TimedAutomataSystem() {
    globals_.frame = scope_t::create();
    // The type names carry null data, so walkFrame passes over them. They still occupy their
    // names: a global variable called "int" counts as a duplicate.
    globals_.frame.addSymbol("bool", typedesc_t::createTypeName(typedesc_t::BOOL), nullptr);
    globals_.frame.addSymbol("int", typedesc_t::createTypeName(typedesc_t::INT), nullptr);
    globals_.frame.addSymbol("chan", typedesc_t::createTypeName(typedesc_t::CHANNEL), nullptr);
    globals_.frame.addSymbol("clock", typedesc_t::createTypeName(typedesc_t::CLOCK), nullptr);
    globals_.frame.addSymbol("void", typedesc_t::createTypeName(typedesc_t::VOID), nullptr);
    globals_.frame.addSymbol("scalar", typedesc_t::createTypeName(typedesc_t::SCALAR), nullptr);
    // The reference clock, so that it is the first clock of every model.
    newVariable(globals_, typedesc_t::CLOCK, "t(0)", expression_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

automaton_t* TimedAutomataSystem::newTemplate(const std::string& name, const scope_t& templateSet,
                                              const scope_t& parameters) {
    // Taken before emplace_back, since the new record starts with number 0 and would itself be
    // read as the last one, giving 1.
    int32_t number = nextNumber(templates_);
    automaton_t& automaton = templates_.emplace_back();
    automaton.symbol = globals_.frame.addSymbol(name, typedesc_t::createTemplate(parameters), &automaton);
    automaton.templateSet = templateSet;
    automaton.parameters = parameters;
    // As a child of the global frame, it lets names not found in the template resolve to the
    // globals.
    automaton.frame = scope_t::createChild(globals_.frame);
    // Both calls share the symbols instead of copying them, and a parameter added second hides a
    // template-set symbol of the same name.
    automaton.frame.add(templateSet);
    automaton.frame.add(parameters);
    automaton.number = number;
    return &automaton;
}

location_t* TimedAutomataSystem::newLocation(automaton_t* automaton, const std::string& name,
                                             const expression_t& invariant) {
    bool duplicate = automaton->frame.getIndexOf(name) != -1;
    location_t& location = automaton->locations.emplace_back();
    location.symbol = automaton->frame.addSymbol(name, typedesc_t::LOCATION, &location);
    // Counted after the append, so the third location gets index 2.
    location.index = static_cast<int32_t>(automaton->locations.size() - 1);
    location.invariant = invariant;
    // Thrown last, so the location left behind already has its symbol, index and invariant.
    if (duplicate) throw TypeException("Duplicate definition of %s", name.c_str());
    return &location;
}

transition_t* TimedAutomataSystem::newEdge(automaton_t* automaton, const symbolref_t& source,
                                           const symbolref_t& target, bool controllable) {
    // Both ends are checked before the edge is appended, so a Bug leaves the list as it was.
    location_t* from = locationOf(source);
    location_t* to = locationOf(target);
    int32_t number = nextNumber(automaton->edges);
    transition_t& edge = automaton->edges.emplace_back();
    edge.number = number;
    edge.controllable = controllable;
    edge.source = from;
    edge.target = to;
    return &edge;
}

bool TimedAutomataSystem::newFunction(declarations_t& declarations, const typedesc_t& type, const std::string& name,
                                      funcdecl_t*& function) {
    bool duplicate = declarations.frame.getIndexOf(name) != -1;
    funcdecl_t& record = declarations.functions.emplace_back();
    function = &record;
    record.symbol = declarations.frame.addSymbol(name, type, &record);
    // A duplicate is reported by the result alone; the record is complete and usable either way.
    return !duplicate;
}

void TimedAutomataSystem::newProgressMeasure(declarations_t& declarations, const expression_t& guard,
                                             const expression_t& measure) {
    declarations.progress.push_back(progressmeasure_t{guard, measure});
}

instantiation_t* TimedAutomataSystem::newInstance(const std::string& name, automaton_t* automaton) {
    instantiation_t& instance = instances_.emplace_back();
    instance.symbol = globals_.frame.addSymbol(name, typedesc_t::INSTANCE, &instance);
    instance.automaton = automaton;
    return &instance;
}

// Every check comes before the append. The new symbol has base PROCESS or ARRAY, so passing it in
// again ends in "Not a template".
instantiation_t* TimedAutomataSystem::newProcess(symbolref_t& symbol) {
    int32_t number = nextNumber(processes_);
    typedesc_t type = symbol.getType();
    typedesc_t base = type.getBase();
    automaton_t* automaton = nullptr;
    const std::map<symbolref_t, expression_t>* arguments = nullptr;
    if (base == typedesc_t::INSTANCE) {
        auto* instance = static_cast<instantiation_t*>(symbol.getData());
        if (instance == nullptr) throw Bug("Instance %s has no record", symbol.getName().c_str());
        automaton = instance->automaton;
        // Points into the instance's own record and is copied below; for a plain template it stays
        // null and the process has no arguments.
        arguments = &instance->arguments;
    } else if (base == typedesc_t::TEMPLATE) {
        if (type.getParameters().getSize() != 0) {
            throw TypeException("Invalid use of parameterised template: %s", symbol.getName().c_str());
        }
        automaton = static_cast<automaton_t*>(symbol.getData());
    } else {
        throw TypeException("Not a template: %s", symbol.getName().c_str());
    }
    if (automaton == nullptr) throw Bug("Process %s has no template", symbol.getName().c_str());

    // The first template-set parameter gives the outermost array level.
    typedesc_t processType = typedesc_t::createProcess(automaton->frame);
    // Wraps from the last parameter to the first: with parameters a and b, b's type is put around
    // the process, then a's around that, so a is indexed first. An empty set leaves the plain
    // process type.
    for (uint32_t i = automaton->templateSet.getSize(); i > 0; --i) {
        processType = typedesc_t::createArray(automaton->templateSet.getSymbol(i - 1).getType(), processType);
    }

    instantiation_t& process = processes_.emplace_back();
    process.automaton = automaton;
    if (arguments != nullptr) process.arguments = *arguments;
    process.symbol = globals_.frame.addSymbol(symbol.getName(), processType, &process);
    process.number = number;
    // Replaced only after its name has been used for the new symbol.
    symbol = process.symbol;
    return &process;
}

vardecl_t* TimedAutomataSystem::newVariable(declarations_t& declarations, const typedesc_t& type,
                                            const std::string& name, const expression_t& initialiser) {
    vardecl_t* variable = addVariable(declarations.variables, declarations.frame, type, name);
    variable->initialiser = initialiser;
    // Reached only when addVariable did not throw. The key is the symbol, not the name, so equally
    // named constants of two templates have separate entries.
    if (type.hasPrefix(prefix_t::CONSTANT)) {
        constants_.insert(variable->symbol);
        constantValuation_[variable->symbol] = initialiser;
    }
    return variable;
}

vardecl_t* TimedAutomataSystem::newLocalVariable(funcdecl_t* function, const scope_t& scope, const typedesc_t& type,
                                                 const std::string& name, const expression_t& initialiser) {
    vardecl_t* variable = addVariable(function->locals, scope, type, name);
    variable->initialiser = initialiser;
    return variable;
}

vardecl_t* TimedAutomataSystem::addVariable(std::list<vardecl_t>& variables, const scope_t& scope,
                                            const typedesc_t& type, const std::string& name) {
    // Only this scope is asked, so a name that hides one of an outer scope is not a duplicate.
    bool duplicate = scope.getIndexOf(name) != -1;
    vardecl_t& variable = variables.emplace_back();
    // addSymbol needs a writable handle; the scope node itself is shared.
    scope_t frame = scope;
    variable.symbol = frame.addSymbol(name, type, &variable);
    if (duplicate) throw TypeException("Duplicate definition of identifier %s", name.c_str());
    return &variable;
}

}  // namespace VORN
