/*
 * Turns the callbacks of a parse into a list of strings that tests can compare. Each override
 * formats its arguments and passes them to record, which appends an entry with the current span
 * and then runs a function registered for that callback; textEnd alone appends directly. Tests
 * register throwers and extra type names before the parse and afterwards read the log raw,
 * filtered by prefix or joined into one line. The type names also feed back into scanning, because
 * the answers of isTypeName decide how later words are read.
 */
#pragma once

// A builder for tests of the readers: it logs every callback with its
// arguments and the span in force, answers `isTypeName` for the built-in
// type names and every name it has seen in `declTypeDef`, and can be told to
// throw from a given callback.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lang/AbstractBuilder.h"

namespace testing_support {

class RecordingBuilder : public VORN::AbstractBuilder {
public:
    struct Entry {
        std::string call;  // such as "declVar(a,1,0)" or "error(Unknown symbol)"
        // Copied from span_ when the entry is made, so later callbacks do not change it.
        VORN::position_t span;
    };

    // Runs `thrower` whenever `callback` is called, after logging the call.
    void throwFrom(const std::string& callback, std::function<void()> thrower) {
        // The key must equal the name the override passes to record, such as "declVar"; with
        // another spelling the function never runs. A second registration for the same callback
        // replaces the first.
        throwers_[callback] = std::move(thrower);
    }

    // Refers to the live log. References to single entries can become invalid when the next
    // callback is logged, so index again after scanning further.
    const std::vector<Entry>& log() const { return log_; }

    // The log without the scanner's questions and position entries and
    // without the text brackets, joined by "; ".
    std::string calls() const {
        std::string out;
        for (const Entry& e : log_) {
            if (isBookkeeping(e.call)) continue;
            // The separator goes in front of every entry but the first one kept, so skipped
            // entries leave no stray "; " behind.
            if (!out.empty()) out += "; ";
            out += e.call;
        }
        return out;
    }

    // Only the entries whose call starts with `prefix`.
    std::vector<Entry> entries(const std::string& prefix) const {
        std::vector<Entry> out;
        for (const Entry& e : log_) {
            // Include the parenthesis to match one callback: "declVar(" finds only declVar,
            // whereas "declVar" finds declVarEnd too. Callbacks without arguments, such as
            // textEnd, are logged without parentheses.
            if (e.call.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
        }
        return out;
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        // Drops the six characters of "error(" and the closing parenthesis: "error(refused)" has
        // 14 characters, and the 7 from index 6 on are "refused".
        for (const Entry& e : entries("error(")) out.push_back(e.call.substr(6, e.call.size() - 7));
        return out;
    }

    // Empties the log only; known type names and registered throwers stay in force.
    void clear() { log_.clear(); }

    // Makes `name` a type name, as a type definition would.
    void addTypeName(const std::string& name) { typeNames_.insert(name); }

    // An empty path still leaves its comma, so the start of a first text is logged as
    // "recordPosition(0,0,1,)".
    void recordPosition(uint32_t position, uint32_t offset, uint32_t line,
                        const char* path) override {
        record("recordPosition", std::to_string(position) + "," + std::to_string(offset) + "," +
                                     std::to_string(line) + "," + path);
    }
    void reportError(const char* message) override { record("error", message); }
    void reportWarning(const char* message) override { record("warning", message); }
    // The question is logged before it is answered, and the answer depends on the names known at
    // that moment. A name declared by declTypeDef is therefore a type name only for words scanned
    // after it.
    bool isTypeName(const char* name) override {
        record("isTypeName", name);
        return typeNames_.count(name) != 0;
    }

    void typeName(int prefix, const char* name, int rangeCount) override {
        record("typeName", args(prefix, name, rangeCount));
    }
    void typeStruct(int prefix, int fieldCount) override {
        record("typeStruct", args(prefix, fieldCount));
    }
    void structField(const char* name, int dims) override { record("structField", args(name, dims)); }
    void structFieldEnd() override { record("structFieldEnd"); }
    void declTypeDef(const char* name, int dims) override {
        // Inserted before the call is recorded, so the name counts as a type name even when a
        // thrower refuses the definition.
        typeNames_.insert(name);
        record("declTypeDef", args(name, dims));
    }
    void declTypeDefEnd() override { record("declTypeDefEnd"); }
    void declVar(const char* name, int dims, bool hasInit) override {
        record("declVar", args(name, dims, hasInit));
    }
    void declVarEnd() override { record("declVarEnd"); }
    // Numbers and flags go through args to become text, while a single string can be handed to
    // record as it is. Both give the same "name(argument)" form.
    void declInitialieserList(int count) override { record("declInitialieserList", args(count)); }
    void declFieldInit(const char* name) override { record("declFieldInit", name); }
    void declProgress(bool hasGuard) override { record("declProgress", args(hasGuard)); }
    void declParameter(const char* name, int kind, int dims) override {
        record("declParameter", args(name, kind, dims));
    }
    // Also arrives for a parameter whose declParameter threw a TypeException, so a log can hold
    // declParameter, error and declParameterEnd in a row.
    void declParameterEnd() override { record("declParameterEnd"); }
    void declFuncBegin(const char* name) override { record("declFuncBegin", name); }
    void declFuncEnd() override { record("declFuncEnd"); }

    void procBegin(const char* name) override { record("procBegin", name); }
    void procEnd() override { record("procEnd"); }
    void procState(const char* name, bool hasInvariant) override {
        record("procState", args(name, hasInvariant));
    }
    void procStateCommit(const char* name) override { record("procStateCommit", name); }
    void procStateUrgent(const char* name) override { record("procStateUrgent", name); }
    void procStateWinning(const char* name) override { record("procStateWinning", name); }
    void procStateLosing(const char* name) override { record("procStateLosing", name); }
    void procStateInit(const char* name) override { record("procStateInit", name); }
    // The flag is logged as 1 for an edge written with "->".
    void procEdgeBegin(const char* from, const char* to, bool control) override {
        record("procEdgeBegin", args(from, to, control));
    }
    void procEdgeEnd(const char* from, const char* to) override {
        record("procEdgeEnd", args(from, to));
    }
    void procSelect(const char* name) override { record("procSelect", name); }
    void procGuard() override { record("procGuard"); }
    void procSync(int direction) override { record("procSync", args(direction)); }
    void procUpdate() override { record("procUpdate"); }

    void blockOpen() override { record("blockOpen"); }
    void blockClose() override { record("blockClose"); }
    void emptyStatement() override { record("emptyStatement"); }
    void forBegin() override { record("forBegin"); }
    void forEnd() override { record("forEnd"); }
    void iterationBegin(const char* name) override { record("iterationBegin", name); }
    void iterationEnd(const char* name) override { record("iterationEnd", name); }
    void whileBegin() override { record("whileBegin"); }
    void whileEnd() override { record("whileEnd"); }
    void doWhileBegin() override { record("doWhileBegin"); }
    void doWhileEnd() override { record("doWhileEnd"); }
    void ifBegin() override { record("ifBegin"); }
    void ifElse() override { record("ifElse"); }
    void ifEnd(bool hasElse) override { record("ifEnd", args(hasElse)); }
    void breakStatement() override { record("breakStatement"); }
    void continueStatement() override { record("continueStatement"); }
    void switchStatement() override { record("switchStatement"); }
    void switchEnd() override { record("switchEnd"); }
    void caseBegin() override { record("caseBegin"); }
    void caseEnd() override { record("caseEnd"); }
    void defaultBegin() override { record("defaultBegin"); }
    void defaultEnd() override { record("defaultEnd"); }
    void exprStatement() override { record("exprStatement"); }
    void returnStatement(bool hasValue) override { record("returnStatement", args(hasValue)); }

    void exprFalse() override { record("exprFalse"); }
    void exprTrue() override { record("exprTrue"); }
    void exprId(const char* name) override { record("exprId", name); }
    void exprNar(int value) override { record("exprNar", args(value)); }
    void exprCallBegin() override { record("exprCallBegin"); }
    void exprCallEnd(int argCount) override { record("exprCallEnd", args(argCount)); }
    void exprArg(int index) override { record("exprArg", args(index)); }
    void exprArray() override { record("exprArray"); }
    void exprPostIncrement() override { record("exprPostIncrement"); }
    void exprPreIncrement() override { record("exprPreIncrement"); }
    void exprPostDecrement() override { record("exprPostDecrement"); }
    void exprPreDecrement() override { record("exprPreDecrement"); }
    void exprAssignment(int kind) override { record("exprAssignment", args(kind)); }
    void exprUnary(int kind) override { record("exprUnary", args(kind)); }
    void exprBinary(int kind) override { record("exprBinary", args(kind)); }
    void exprInlineIf() override { record("exprInlineIf"); }
    void exprComma() override { record("exprComma"); }
    void exprDot(const char* name) override { record("exprDot", name); }
    void exprDeadlock() override { record("exprDeadlock"); }
    void exprForAllBegin(const char* name) override { record("exprForAllBegin", name); }
    void exprForAllEnd(const char* name) override { record("exprForAllEnd", name); }
    void exprExistsBegin(const char* name) override { record("exprExistsBegin", name); }
    void exprExistsEnd(const char* name) override { record("exprExistsEnd", name); }

    void instantiationBegin(const char* name, const char* templateName) override {
        record("instantiationBegin", args(name, templateName));
    }
    void instantiationEnd(const char* name, const char* templateName, int argCount) override {
        record("instantiationEnd", args(name, templateName, argCount));
    }
    void process(const char* name) override { record("process", name); }
    // Follows the process entries of a system line: "system P;" gives "process(P); finish".
    void finish() override { record("finish"); }
    // Comes after the callbacks of the property's expression, as in "exprId(p); property(60)" for
    // "E<> p".
    void property(int kind) override { record("property", args(kind)); }
    void beforeUpdate() override { record("beforeUpdate"); }
    void afterUpdate() override { record("afterUpdate"); }
    void priorityFirst(const char* name) override { record("priorityFirst", name); }
    void priorityEqual(const char* name) override { record("priorityEqual", name); }
    void priorityLess(const char* name) override { record("priorityLess", name); }

    void textBegin() override { record("textBegin"); }
    // Bypasses record, so a function registered for textEnd is not run. The parser makes this call
    // even while an exception is leaving the parse.
    void textEnd() override { log_.push_back({"textEnd", span_}); }  // never throws

private:
    // The two callbacks with arguments are matched by prefix up to the parenthesis, the two
    // without by the whole string.
    static bool isBookkeeping(const std::string& call) {
        return call.rfind("recordPosition(", 0) == 0 || call.rfind("isTypeName(", 0) == 0 ||
               call == "textBegin" || call == "textEnd";
    }

    // Needed as an overload of its own: without it a pointer would convert to bool and each name
    // would be logged as "1". The pointer must not be null, because std::string is built from it.
    static std::string text(const char* s) { return s; }
    static std::string text(bool b) { return b ? "1" : "0"; }
    static std::string text(int i) { return std::to_string(i); }

    template <typename First, typename... Rest>
    static std::string args(First first, Rest... rest) {
        // The first argument is written bare and the fold puts a comma before each further one,
        // left to right: args("a", 1, false) gives "a,1,0". At least one argument is required.
        std::string out = text(first);
        ((out += "," + text(rest)), ...);
        return out;
    }

    void record(const std::string& callback, const std::string& arguments) {
        // The entry is stored before the thrower runs, so a refused call is still in the log,
        // directly ahead of the error it causes.
        log_.push_back({callback + "(" + arguments + ")", span_});
        runThrower(callback);
    }
    // Callbacks without arguments get no parentheses, which is what the expected strings in the
    // tests rely on.
    void record(const std::string& callback) {
        log_.push_back({callback, span_});
        runThrower(callback);
    }
    void runThrower(const std::string& callback) {
        // Looks the name up with find, since operator[] would insert an empty function for every
        // callback heard. Whatever the function throws passes through the override into the
        // parser.
        auto it = throwers_.find(callback);
        if (it != throwers_.end()) it->second();
    }

    std::vector<Entry> log_;
    // Starts with the built-in names, which the scanner learns from here and not from its keyword
    // table. The set only grows.
    std::set<std::string> typeNames_{"int", "bool", "clock", "chan", "void", "scalar"};
    std::map<std::string, std::function<void()>> throwers_;
};

}  // namespace testing_support
