#pragma once

#include "lang/TimedAutomataSystem.h"

namespace VORN {

// What TimedAutomataSystem::traverse reports, in the order the model's
// declarations were made. Every default does nothing; enterTemplate answers
// true, so the template's locations and edges are visited.
class SystemVisitor {
public:
    virtual ~SystemVisitor() = default;
    virtual void enterSystem(TimedAutomataSystem& system) {}
    virtual void leaveSystem(TimedAutomataSystem& system) {}
    virtual void onVariable(vardecl_t& variable) {}
    // False skips the template's locations, edges and leaveTemplate.
    virtual bool enterTemplate(automaton_t& automaton) { return true; }
    virtual void leaveTemplate(automaton_t& automaton) {}
    virtual void onLocation(location_t& location) {}
    virtual void onEdge(transition_t& edge) {}
    virtual void onInstance(instantiation_t& instance) {}
    virtual void onProcess(instantiation_t& process) {}
    virtual void onFunction(funcdecl_t& function) {}
    virtual void onProgressMeasure(progressmeasure_t& measure) {}
};

}  // namespace VORN
