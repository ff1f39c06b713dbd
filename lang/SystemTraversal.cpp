/*
 * Walks the symbols of a model and hands the record behind each one to a SystemVisitor. traverse
 * starts with the global frame, and a template symbol met there leads through visitTemplate back
 * into walkFrame for the template's own frame. The visit is picked from the symbol's type alone,
 * so that type must agree with the record its data points to.
 */
#include "lang/SystemVisitor.h"
#include "lang/TimedAutomataSystem.h"

namespace VORN {

namespace {

bool isVariableBase(const typedesc_t& base) {
    return base == typedesc_t::INT || base == typedesc_t::BOOL || base == typedesc_t::CLOCK ||
           base == typedesc_t::CHANNEL || base == typedesc_t::SCALAR || base == typedesc_t::RECORD;
}

void visitTemplate(SystemVisitor& visitor, automaton_t& automaton) {
    if (!visitor.enterTemplate(automaton)) return;
    TimedAutomataSystem::walkFrame(visitor, automaton.frame);
    for (transition_t& edge : automaton.edges) visitor.onEdge(edge);
    visitor.leaveTemplate(automaton);
}

}  // namespace

void TimedAutomataSystem::traverse(SystemVisitor& visitor) {
    visitor.enterSystem(*this);
    walkFrame(visitor, globals_.frame);
    for (progressmeasure_t& measure : globals_.progress) visitor.onProgressMeasure(measure);
    visitor.leaveSystem(*this);
}

void TimedAutomataSystem::walkFrame(SystemVisitor& visitor, const scope_t& frame) {
    // The size is read again on each pass, so symbols that a visitor adds to this frame during the
    // walk are reached too.
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        symbolref_t symbol = frame.getSymbol(i);
        void* record = symbol.getData();
        if (record == nullptr) continue;  // type names, parameters, template-set symbols
        // An array is judged by its innermost element: two levels around INT are stripped and the
        // symbol is visited as a variable.
        typedesc_t type = symbol.getType();
        while (type.getBase() == typedesc_t::ARRAY) type = type.getSub();
        typedesc_t base = type.getBase();
        if (isVariableBase(base)) {
            visitor.onVariable(*static_cast<vardecl_t*>(record));
        } else if (base == typedesc_t::LOCATION) {
            visitor.onLocation(*static_cast<location_t*>(record));
        } else if (base == typedesc_t::PROCESS) {
            visitor.onProcess(*static_cast<instantiation_t*>(record));
        } else if (base == typedesc_t::FUNCTION) {
            visitor.onFunction(*static_cast<funcdecl_t*>(record));
        } else if (base == typedesc_t::INSTANCE) {
            visitor.onInstance(*static_cast<instantiation_t*>(record));
        } else if (base == typedesc_t::TEMPLATE) {
            visitTemplate(visitor, *static_cast<automaton_t*>(record));
        }
    }
}

}  // namespace VORN
