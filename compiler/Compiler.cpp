// The compiler's driver: compile as the sequence of its steps, the clean-up
// when a model fails to compile, and the dumps.

#include "compiler/Compiler.h"

#include <iostream>

#include "base/Bug.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/Switches.h"
#include "model/GlobalTables.h"

using namespace model;
using base::Bug;

namespace compiler {

Compiler::Compiler(VORN::TimedAutomataSystem* model) : model_(model) {
    if (model_ == nullptr) throw Bug("Compiler without a model record");
}

Compiler::~Compiler() = default;

base::Handle<System> Compiler::compile() {
    compilingModel([this] {
        createProgram();
        buildScopeTree();
        layoutGlobals();
        system_ = new System(countLocations());
        requireRoomForProcesses();
        compileProcesses();
        compileProgressMeasures();
        compileUpdates();
        dumpIfRequested();
        // What is compiled from here on (the properties) goes again once
        // nothing runs it.
        program_->keepCodeSoFar();
    });
    return system_;
}

void Compiler::compileGlobals() {
    compilingModel([this] {
        createProgram();
        buildScopeTree();
        layoutGlobals();
    });
}

template <class Work>
void Compiler::compilingModel(Work&& work) {
    // Checked before anything is undone on failure: the tables then belong
    // to the model that filled them.
    requireEmptyTables();
    try {
        undoingOnFailure(work);
    } catch (...) {
        // The tables hold part of this model, and the System points into
        // this compiler's work; the next model must find neither.
        system_.reset();
        clearGlobalTables();
        throw;
    }
}

void Compiler::requireEmptyTables() const {
    if (ClockInfo::size() != 0 || ChannelInfo::size() != 0 || VariableInfo::integers().size() != 0 ||
        VariableInfo::metas().size() != 0)
        throw Bug("The runtime tables still hold a compiled model");
}

void Compiler::createProgram() {
    variables_ = new VariableTable();
    program_ = new Program(variables_);
    analyser_ = new ExpressionAnalyser(this);
}

void Compiler::buildScopeTree() {
    root_ = new Symbol();
    setCurrentSymbol(root_.get());
    root_->build(model_->getGlobals().frame);
}

void Compiler::compileProcesses() {
    for (VORN::instantiation_t& process : model_->getProcesses()) {
        Symbol& node = *nodeOf(process.symbol);
        std::vector<int32_t> indexValues;
        compileProcess(node.name, node, indexValues);
    }
}

void Compiler::compileProgressMeasures() {
    setCurrentSymbol(root_.get());
    for (const VORN::progressmeasure_t& measure : model_->getGlobals().progress) {
        ExpressionHandle guard = measure.guard.empty() ? ExpressionHandle() : makeExpression(measure.guard);
        system_->progressMeasures().emplace_back(guard, makeExpression(measure.measure));
    }
}

void Compiler::compileUpdates() {
    setCurrentSymbol(root_.get());
    const VORN::expression_t before = model_->getBeforeUpdate();
    const VORN::expression_t after = model_->getAfterUpdate();
    if (!before.empty()) system_->addBeforeUpdate(makeProgramExpression(before));
    if (!after.empty()) system_->addAfterUpdate(makeProgramExpression(after));
    noteClockAssignments(before);
    noteClockAssignments(after);
}

void Compiler::dumpIfRequested() const {
    if (!dumpVmRequested()) return;
    root_->dump("");
    variables_->print(std::cout) << '\n';
    program_->print(std::cout);
    std::cout << '\n';
    std::cout.flush();
}

}  // namespace compiler
