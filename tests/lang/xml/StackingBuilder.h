#pragma once

// A recording builder that also keeps fragment stacks the way a real builder
// does (expressions as their texts, types as their names), so that tests of
// the XML reader see what each element text leaves behind and which
// expression a location, guard, synchronisation or update takes. Errors and
// position entries also go into a model record, so that diagnostics can be
// read back with element path, line and column.

#include <string>
#include <vector>

#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"
#include "lang/xml/FragmentStacks.h"
#include "tests/lang/parser/RecordingBuilder.h"

namespace testing_support {

class StackingBuilder : public RecordingBuilder, public VORN::FragmentStacks {
public:
    // The record that holds the position table and the errors.
    VORN::TimedAutomataSystem model;

    // What the location, edge and instance callbacks took off the stack, in
    // order: "invariant Idle: (x <= 3)", "guard: (x >= 1)", "sync 1: go",
    // "update: (x = 0)".
    std::vector<std::string> taken;

    const std::vector<std::string>& expressions() const { return expressions_; }
    const std::vector<std::string>& types() const { return types_; }

    // Each error as "path|startLine startColumn endLine endColumn|message",
    // columns counted from 1, as the server sends them.
    std::vector<std::string> diagnostics() const {
        std::vector<std::string> out;
        for (const VORN::diagnostic_t& d : model.getErrors()) {
            out.push_back(d.startEntry.path + "|" + std::to_string(d.startEntry.line) + " " +
                          std::to_string(d.startColumn() + 1) + " " + std::to_string(d.endEntry.line) + " " +
                          std::to_string(d.endColumn() + 1) + "|" + d.message);
        }
        return out;
    }

    // ---- FragmentStacks ----
    VORN::fragment_depths_t fragmentDepths() const override { return {expressions_.size(), types_.size()}; }
    void restoreFragmentDepths(const VORN::fragment_depths_t& depths) override {
        if (expressions_.size() > depths.expressions) expressions_.resize(depths.expressions);
        if (types_.size() > depths.types) types_.resize(depths.types);
    }
    void removeExpression(size_t index) override {
        if (index < expressions_.size()) expressions_.erase(expressions_.begin() + static_cast<long>(index));
    }

    // ---- positions and errors also go to the model record ----
    void recordPosition(uint32_t position, uint32_t offset, uint32_t line, const char* path) override {
        RecordingBuilder::recordPosition(position, offset, line, path);
        model.recordPosition(position, offset, line, path);
    }
    void reportError(const char* message) override {
        RecordingBuilder::reportError(message);
        model.recordError(span_.start, span_.end, message);
    }

    // ---- callbacks that move fragments; each pushes before it logs, so a
    // thrower set on it finds the result on the stack, as with a real builder.
    void exprId(const char* name) override {
        expressions_.push_back(name);
        RecordingBuilder::exprId(name);
    }
    void exprNar(int value) override {
        expressions_.push_back(std::to_string(value));
        RecordingBuilder::exprNar(value);
    }
    void exprTrue() override {
        expressions_.push_back("true");
        RecordingBuilder::exprTrue();
    }
    void exprFalse() override {
        expressions_.push_back("false");
        RecordingBuilder::exprFalse();
    }
    void exprBinary(int kind) override {
        combine(operatorText(kind));
        RecordingBuilder::exprBinary(kind);
    }
    void exprAssignment(int kind) override {
        combine(kind == 40 ? "=" : "op" + std::to_string(kind));
        RecordingBuilder::exprAssignment(kind);
    }
    void exprCallEnd(int argCount) override {
        std::vector<std::string> arguments(static_cast<size_t>(argCount));
        for (int i = argCount - 1; i >= 0; --i) arguments[static_cast<size_t>(i)] = pop();
        std::string call = pop() + "(";
        for (size_t i = 0; i < arguments.size(); ++i) call += (i == 0 ? "" : ", ") + arguments[i];
        expressions_.push_back(call + ")");
        RecordingBuilder::exprCallEnd(argCount);
    }
    void typeName(int prefix, const char* name, int rangeCount) override {
        for (int i = 0; i < rangeCount; ++i) pop();
        types_.push_back(name);
        RecordingBuilder::typeName(prefix, name, rangeCount);
    }
    void declVar(const char* name, int dims, bool hasInit) override {
        for (int i = 0; i < dims + (hasInit ? 1 : 0); ++i) pop();
        RecordingBuilder::declVar(name, dims, hasInit);
    }
    void declVarEnd() override {
        popType();
        RecordingBuilder::declVarEnd();
    }
    void declParameter(const char* name, int kind, int dims) override {
        for (int i = 0; i < dims; ++i) pop();
        RecordingBuilder::declParameter(name, kind, dims);
    }
    void declParameterEnd() override {
        popType();
        RecordingBuilder::declParameterEnd();
    }
    void procState(const char* name, bool hasInvariant) override {
        if (hasInvariant) taken.push_back(std::string("invariant ") + name + ": " + pop());
        RecordingBuilder::procState(name, hasInvariant);
    }
    void procSelect(const char* name) override {
        popType();
        RecordingBuilder::procSelect(name);
    }
    void procGuard() override {
        taken.push_back("guard: " + pop());
        RecordingBuilder::procGuard();
    }
    void procSync(int direction) override {
        taken.push_back("sync " + std::to_string(direction) + ": " + pop());
        RecordingBuilder::procSync(direction);
    }
    void procUpdate() override {
        taken.push_back("update: " + pop());
        RecordingBuilder::procUpdate();
    }
    void instantiationEnd(const char* name, const char* templateName, int argCount) override {
        std::string arguments;
        for (int i = 0; i < argCount; ++i) arguments = pop() + (i == 0 ? "" : ", ") + arguments;
        taken.push_back(std::string("instance ") + name + ": " + arguments);
        RecordingBuilder::instantiationEnd(name, templateName, argCount);
    }

private:
    static std::string operatorText(int kind) {
        switch (kind) {
            case 0: return "+";
            case 1: return "-";
            case 10: return "&&";
            case 20: return "<";
            case 21: return "<=";
            case 22: return "==";
            case 24: return ">=";
            case 25: return ">";
            default: return "op" + std::to_string(kind);
        }
    }
    std::string pop() {
        if (expressions_.empty()) throw VORN::TypeException("%s", "Missing expression");
        std::string top = expressions_.back();
        expressions_.pop_back();
        return top;
    }
    void popType() {
        if (!types_.empty()) types_.pop_back();
    }
    void combine(const std::string& op) {
        if (expressions_.size() < 2) throw VORN::TypeException("%s", "Missing expression");
        const std::string right = pop();
        const std::string left = pop();
        expressions_.push_back("(" + left + " " + op + " " + right + ")");
    }

    std::vector<std::string> expressions_;
    std::vector<std::string> types_;
};

}  // namespace testing_support
