#pragma once

// A model loaded from text and compiled as far as its global declarations,
// with a state to run compiled code on: the process-wide tables filled by
// the layout, a System made over them, and its initial state. Header-only,
// so that the unit tests, the allocation test and the benchmark share it.
//
// Processes are not compiled here: expressions resolve names from the root
// of the scope tree, where every global has its slots. A text that does not
// load, or a name that is not there, throws std::runtime_error.

#include <stdexcept>
#include <string>

#include "base/Object.h"
#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"

namespace compiler_test {

// The declarations most tests compile against. With them the addresses are
// t(0) 0, x 1, y 2, n 3, m 4, b 5, c 6, a[0] to a[3] 7 to 10, r1 11 to 13,
// r2 14 to 16, K 17 to 19, p 20, q 21, s 22, z 23, w 24, e 25, g1 26, g2 27,
// h 28, big1 29, big2 30, full 31.
inline const std::string kGlobals =
    "clock x, y; int n, m; bool b, c; int a[4];\n"
    "struct { int f; int g; int h; } r1, r2;\n"
    "const int K[3] = {4, 8, 2}; int[0,10] p; int[-5,5] q; typedef scalar[3] S; S s;\n"
    "int[0,5] z; int[-5,0] w; int[0,8] e; int[-1,5] g1, g2; int[-8,8] h;\n"
    "int[0,2147483647] big1, big2; int[-2147483647,2147483647] full;\n";

// A process to complete a model: the loader wants a system line.
inline const std::string kOneProcess = "process P() { state A; init A; } system P;";

// The text of every error of the record, one per line.
inline std::string errorsOf(const VORN::TimedAutomataSystem& model) {
    std::string text;
    for (const VORN::diagnostic_t& error : model.getErrors()) text += error.message + "\n";
    return text;
}

class CompiledModel {
public:
    // Loads the declarations followed by the processes and makes the
    // compiler; nothing is compiled yet.
    explicit CompiledModel(const std::string& declarations, const std::string& processes = kOneProcess)
        : text(declarations + processes) {
        model::clearGlobalTables();
        // A whole XML document, or declarations and processes as text.
        const bool loaded = text.starts_with('<') ? VORN::loadXmlBuffer(text.c_str(), model, true) == 0
                                                  : VORN::loadTextBuffer(text.c_str(), model, true);
        if (!loaded || model.errorsPresent())
            throw std::runtime_error("The model does not load:\n" + errorsOf(model));
        compiler = new compiler::Compiler(&model);
    }

    ~CompiledModel() {
        if (state != nullptr) state->release();
        compiler.reset();
        system.reset();
        model::clearGlobalTables();
    }

    CompiledModel(const CompiledModel&) = delete;
    CompiledModel& operator=(const CompiledModel&) = delete;

    // Lays the globals out and makes the System and its initial state.
    CompiledModel& layOut() {
        compiler->compileGlobals();
        system = new model::System(0);
        state = system->initialState();
        return *this;
    }

    // Back to the initial state.
    void reset() {
        model::GlobalState* fresh = system->initialState();
        state->assign(*fresh);
        fresh->release();
    }

    // One expression over the globals, parsed and type-checked.
    VORN::expression_t parse(const std::string& expression) {
        const size_t errors = model.getErrors().size();
        VORN::expression_t parsed = VORN::loadExpression(expression.c_str(), model, true);
        if (model.getErrors().size() != errors || parsed.empty())
            throw std::runtime_error(expression + " does not load:\n" + errorsOf(model));
        return parsed;
    }

    // The value of the expression compiled as a guard, on the state.
    int32_t evaluate(const std::string& expression) {
        return compiler->makeExpression(parse(expression))->evaluate(state);
    }

    // The value of an integer variable of the state, by its full name.
    int32_t& integer(const std::string& name) {
        const int index = model::VariableInfo::integers().indexOf(name);
        if (index < 0) throw std::runtime_error("No integer variable " + name);
        return state->integers()[index];
    }

    // The address of a global's first slot, by name.
    int32_t address(const std::string& name) {
        VORN::symbolref_t symbol;
        const compiler::Symbol* node = model.getGlobals().frame.resolve(name, symbol) ? compiler->root()->find(symbol) : nullptr;
        if (node == nullptr) throw std::runtime_error("No global " + name);
        return static_cast<int32_t>(node->getOffset());
    }

    compiler::ExpressionAnalyser& analyser() { return compiler->analyser(); }

    std::string text;
    VORN::TimedAutomataSystem model;
    base::Handle<compiler::Compiler> compiler;
    base::Handle<model::System> system;
    model::GlobalState* state = nullptr;
};

}  // namespace compiler_test
