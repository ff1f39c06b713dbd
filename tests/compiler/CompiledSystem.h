#pragma once

// A whole model compiled into its runtime System, with its initial state to
// run compiled guards, invariants and updates on: CompiledModel (the loading,
// the state and its values, parsing expressions) compiled all the way
// instead of as far as the globals. The model comes as a text in the textual
// syntax, or as an XML document when it starts with '<'. Header-only, so
// that the unit tests, the allocation test and the benchmark share it.
//
// A text that does not load, or a name that is not there, throws
// std::runtime_error; compile failures pass on as the compiler throws them.

#include <stdexcept>
#include <string>

#include "compiler/Compiler.h"
#include "model/Edge.h"
#include "model/Process.h"
#include "model/System.h"
#include "tests/compiler/CompiledModel.h"

namespace compiler_test {

class CompiledSystem : public CompiledModel {
public:
    // Loads the model and makes its compiler; with `compileNow`, compiles
    // it and makes the initial state.
    explicit CompiledSystem(const std::string& modelText, bool compileNow = true) : CompiledModel(modelText, "") {
        if (compileNow) compile();
    }

    void compile() {
        system = compiler->compile();
        state = system->initialState();
    }

    model::Process& process(const std::string& name) const {
        for (const base::Handle<model::Process>& process : system->processes())
            if (process->name() == name) return *process;
        throw std::runtime_error("No process " + name);
    }

    const model::Edge& edge(const std::string& processName, size_t position) const {
        const auto& edges = process(processName).getEdges();
        if (position >= edges.size()) throw std::runtime_error("No such edge of " + processName);
        return *edges[position];
    }
};

}  // namespace compiler_test
