/*
 * Turns a text into calls on a ParserBuilder. splitScript cuts the text into word lists,
 * playScript looks up the first word of each list in a static table, and the lambda found there
 * converts the remaining words through CallArguments and makes the call. Mistakes in the script
 * itself, such as an unknown name or a wrong number of arguments, leave playScript as standard
 * exceptions, so they cannot be mistaken for errors the builder reports. ScriptedModel joins a
 * system with a builder over it and reads the recorded messages back.
 */
#pragma once

// Replays scripted reader callbacks into a builder, the way the grammar
// drives one, so that builders are tested without a parser.
//
// A script is a list of calls separated by ';' or line breaks; a call is a
// callback name followed by its arguments, separated by blanks:
//
//     markSpan 4 7; exprId x; exprNar 1; exprBinary 0
//
// Integers and flags are written as numbers; a string argument is a word or
// a double-quoted text ("" is the empty string). A TypeException thrown by
// a callback is reported through errorf(builder, "%s", message), as the
// readers report it, and the script goes on; every other exception leaves.

#include <cctype>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ParserBuilder.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"

namespace lang_test {

// The arguments of one scripted call.
class CallArguments {
public:
    // The callback name is kept for the message that fail composes.
    CallArguments(std::string callback, std::vector<std::string> words)
        : callback_(std::move(callback)), words_(std::move(words)) {}

    // The pointer leads into words_ and is good only while this object lives. playScript destroys
    // the arguments after each call, so a callback that keeps the text has to copy it.
    const char* text(size_t i) const { return word(i).c_str(); }
    // std::stoi stops at the first character that is not part of the number and reports through
    // used how many it consumed. For "12x" it returns 12 with used = 2, which differs from the
    // word's size of 3, so the word is refused. A word that does not start with a number makes
    // std::stoi itself throw std::invalid_argument, and one outside the range of int throws
    // std::out_of_range.
    int number(size_t i) const {
        const std::string& w = word(i);
        size_t used = 0;
        int value = std::stoi(w, &used);
        if (used != w.size()) fail("is not a number: " + w);
        return value;
    }
    // Any number but 0 is true. The word "true" is no number and throws.
    bool flag(size_t i) const { return number(i) != 0; }
    // std::stoul reaches the upper half of the uint32_t range, which number would refuse:
    // 4000000000 does not fit a 32-bit int.
    uint32_t unsignedNumber(size_t i) const { return static_cast<uint32_t>(std::stoul(word(i))); }
    // Counts the arguments alone, as playScript takes the callback name off the list first.
    size_t count() const { return words_.size(); }
    // Being [[noreturn]], it lets number and word carry on after the check without a dummy return
    // value. The exception is no TypeException, so playScript does not catch it.
    [[noreturn]] void fail(const std::string& what) const {
        throw std::invalid_argument("script call " + callback_ + ": " + what);
    }

private:
    // playScript has compared the number of words with the table before a lambda runs, so this
    // check fires when a row reads an index beyond the count it declares.
    const std::string& word(size_t i) const {
        if (i >= words_.size()) fail("too few arguments");
        return words_[i];
    }

    std::string callback_;
    std::vector<std::string> words_;
};

using ScriptedCall = std::function<void(VORN::ParserBuilder&, const CallArguments&)>;

// Every callback of the builder interface by name, with its number of
// arguments.
inline const std::map<std::string, std::pair<size_t, ScriptedCall>, std::less<>>& scriptedCallbacks() {
    using B = VORN::ParserBuilder;
    using A = CallArguments;
    // Built on the first call and shared by all later ones. The number in a row must fit the
    // indexes its lambda reads, because playScript holds it against the script: declVar declares 3
    // and reads arguments 0, 1 and 2. A script can use a callback only if it has a row here.
    // Results, such as the answer of isTypeName, are dropped, so a test that needs them calls the
    // builder directly.
    static const std::map<std::string, std::pair<size_t, ScriptedCall>, std::less<>> table = {
        {"recordPosition",
         {4, [](B& b, const A& a) {
              b.recordPosition(a.unsignedNumber(0), a.unsignedNumber(1), a.unsignedNumber(2), a.text(3));
          }}},
        {"markSpan", {2, [](B& b, const A& a) { b.markSpan(a.number(0), a.number(1)); }}},
        {"reportError", {1, [](B& b, const A& a) { b.reportError(a.text(0)); }}},
        {"reportWarning", {1, [](B& b, const A& a) { b.reportWarning(a.text(0)); }}},
        {"isTypeName", {1, [](B& b, const A& a) { b.isTypeName(a.text(0)); }}},
        {"typeName", {3, [](B& b, const A& a) { b.typeName(a.number(0), a.text(1), a.number(2)); }}},
        {"typeStruct", {2, [](B& b, const A& a) { b.typeStruct(a.number(0), a.number(1)); }}},
        {"structField", {2, [](B& b, const A& a) { b.structField(a.text(0), a.number(1)); }}},
        {"structFieldEnd", {0, [](B& b, const A&) { b.structFieldEnd(); }}},
        {"declTypeDef", {2, [](B& b, const A& a) { b.declTypeDef(a.text(0), a.number(1)); }}},
        {"declTypeDefEnd", {0, [](B& b, const A&) { b.declTypeDefEnd(); }}},
        {"declVar", {3, [](B& b, const A& a) { b.declVar(a.text(0), a.number(1), a.flag(2)); }}},
        {"declVarEnd", {0, [](B& b, const A&) { b.declVarEnd(); }}},
        {"declInitialieserList", {1, [](B& b, const A& a) { b.declInitialieserList(a.number(0)); }}},
        {"declFieldInit", {1, [](B& b, const A& a) { b.declFieldInit(a.text(0)); }}},
        {"declProgress", {1, [](B& b, const A& a) { b.declProgress(a.flag(0)); }}},
        {"declParameter", {3, [](B& b, const A& a) { b.declParameter(a.text(0), a.number(1), a.number(2)); }}},
        {"declParameterEnd", {0, [](B& b, const A&) { b.declParameterEnd(); }}},
        {"declFuncBegin", {1, [](B& b, const A& a) { b.declFuncBegin(a.text(0)); }}},
        {"declFuncEnd", {0, [](B& b, const A&) { b.declFuncEnd(); }}},
        {"procBegin", {1, [](B& b, const A& a) { b.procBegin(a.text(0)); }}},
        {"procEnd", {0, [](B& b, const A&) { b.procEnd(); }}},
        {"procState", {2, [](B& b, const A& a) { b.procState(a.text(0), a.flag(1)); }}},
        {"procStateCommit", {1, [](B& b, const A& a) { b.procStateCommit(a.text(0)); }}},
        {"procStateUrgent", {1, [](B& b, const A& a) { b.procStateUrgent(a.text(0)); }}},
        {"procStateWinning", {1, [](B& b, const A& a) { b.procStateWinning(a.text(0)); }}},
        {"procStateLosing", {1, [](B& b, const A& a) { b.procStateLosing(a.text(0)); }}},
        {"procStateInit", {1, [](B& b, const A& a) { b.procStateInit(a.text(0)); }}},
        {"procEdgeBegin", {3, [](B& b, const A& a) { b.procEdgeBegin(a.text(0), a.text(1), a.flag(2)); }}},
        {"procEdgeEnd", {2, [](B& b, const A& a) { b.procEdgeEnd(a.text(0), a.text(1)); }}},
        {"procSelect", {1, [](B& b, const A& a) { b.procSelect(a.text(0)); }}},
        {"procGuard", {0, [](B& b, const A&) { b.procGuard(); }}},
        {"procSync", {1, [](B& b, const A& a) { b.procSync(a.number(0)); }}},
        {"procUpdate", {0, [](B& b, const A&) { b.procUpdate(); }}},
        {"blockOpen", {0, [](B& b, const A&) { b.blockOpen(); }}},
        {"blockClose", {0, [](B& b, const A&) { b.blockClose(); }}},
        {"emptyStatement", {0, [](B& b, const A&) { b.emptyStatement(); }}},
        {"forBegin", {0, [](B& b, const A&) { b.forBegin(); }}},
        {"forEnd", {0, [](B& b, const A&) { b.forEnd(); }}},
        {"iterationBegin", {1, [](B& b, const A& a) { b.iterationBegin(a.text(0)); }}},
        {"iterationEnd", {1, [](B& b, const A& a) { b.iterationEnd(a.text(0)); }}},
        {"whileBegin", {0, [](B& b, const A&) { b.whileBegin(); }}},
        {"whileEnd", {0, [](B& b, const A&) { b.whileEnd(); }}},
        {"doWhileBegin", {0, [](B& b, const A&) { b.doWhileBegin(); }}},
        {"doWhileEnd", {0, [](B& b, const A&) { b.doWhileEnd(); }}},
        {"ifBegin", {0, [](B& b, const A&) { b.ifBegin(); }}},
        {"ifElse", {0, [](B& b, const A&) { b.ifElse(); }}},
        {"ifEnd", {1, [](B& b, const A& a) { b.ifEnd(a.flag(0)); }}},
        {"breakStatement", {0, [](B& b, const A&) { b.breakStatement(); }}},
        {"continueStatement", {0, [](B& b, const A&) { b.continueStatement(); }}},
        {"switchStatement", {0, [](B& b, const A&) { b.switchStatement(); }}},
        {"switchEnd", {0, [](B& b, const A&) { b.switchEnd(); }}},
        {"caseBegin", {0, [](B& b, const A&) { b.caseBegin(); }}},
        {"caseEnd", {0, [](B& b, const A&) { b.caseEnd(); }}},
        {"defaultBegin", {0, [](B& b, const A&) { b.defaultBegin(); }}},
        {"defaultEnd", {0, [](B& b, const A&) { b.defaultEnd(); }}},
        {"exprStatement", {0, [](B& b, const A&) { b.exprStatement(); }}},
        {"returnStatement", {1, [](B& b, const A& a) { b.returnStatement(a.flag(0)); }}},
        {"exprFalse", {0, [](B& b, const A&) { b.exprFalse(); }}},
        {"exprTrue", {0, [](B& b, const A&) { b.exprTrue(); }}},
        {"exprId", {1, [](B& b, const A& a) { b.exprId(a.text(0)); }}},
        {"exprNar", {1, [](B& b, const A& a) { b.exprNar(a.number(0)); }}},
        {"exprCallBegin", {0, [](B& b, const A&) { b.exprCallBegin(); }}},
        {"exprCallEnd", {1, [](B& b, const A& a) { b.exprCallEnd(a.number(0)); }}},
        {"exprArg", {1, [](B& b, const A& a) { b.exprArg(a.number(0)); }}},
        {"exprArray", {0, [](B& b, const A&) { b.exprArray(); }}},
        {"exprPostIncrement", {0, [](B& b, const A&) { b.exprPostIncrement(); }}},
        {"exprPreIncrement", {0, [](B& b, const A&) { b.exprPreIncrement(); }}},
        {"exprPostDecrement", {0, [](B& b, const A&) { b.exprPostDecrement(); }}},
        {"exprPreDecrement", {0, [](B& b, const A&) { b.exprPreDecrement(); }}},
        {"exprAssignment", {1, [](B& b, const A& a) { b.exprAssignment(a.number(0)); }}},
        {"exprUnary", {1, [](B& b, const A& a) { b.exprUnary(a.number(0)); }}},
        {"exprBinary", {1, [](B& b, const A& a) { b.exprBinary(a.number(0)); }}},
        {"exprInlineIf", {0, [](B& b, const A&) { b.exprInlineIf(); }}},
        {"exprComma", {0, [](B& b, const A&) { b.exprComma(); }}},
        {"exprDot", {1, [](B& b, const A& a) { b.exprDot(a.text(0)); }}},
        {"exprDeadlock", {0, [](B& b, const A&) { b.exprDeadlock(); }}},
        {"exprForAllBegin", {1, [](B& b, const A& a) { b.exprForAllBegin(a.text(0)); }}},
        {"exprForAllEnd", {1, [](B& b, const A& a) { b.exprForAllEnd(a.text(0)); }}},
        {"exprExistsBegin", {1, [](B& b, const A& a) { b.exprExistsBegin(a.text(0)); }}},
        {"exprExistsEnd", {1, [](B& b, const A& a) { b.exprExistsEnd(a.text(0)); }}},
        {"instantiationBegin", {2, [](B& b, const A& a) { b.instantiationBegin(a.text(0), a.text(1)); }}},
        {"instantiationEnd",
         {3, [](B& b, const A& a) { b.instantiationEnd(a.text(0), a.text(1), a.number(2)); }}},
        {"process", {1, [](B& b, const A& a) { b.process(a.text(0)); }}},
        {"finish", {0, [](B& b, const A&) { b.finish(); }}},
        {"property", {1, [](B& b, const A& a) { b.property(a.number(0)); }}},
        {"beforeUpdate", {0, [](B& b, const A&) { b.beforeUpdate(); }}},
        {"afterUpdate", {0, [](B& b, const A&) { b.afterUpdate(); }}},
        {"priorityFirst", {1, [](B& b, const A& a) { b.priorityFirst(a.text(0)); }}},
        {"priorityEqual", {1, [](B& b, const A& a) { b.priorityEqual(a.text(0)); }}},
        {"priorityLess", {1, [](B& b, const A& a) { b.priorityLess(a.text(0)); }}},
        {"textBegin", {0, [](B& b, const A&) { b.textBegin(); }}},
        {"textEnd", {0, [](B& b, const A&) { b.textEnd(); }}},
        {"advanceTextPosition", {1, [](B& b, const A& a) { b.advanceTextPosition(a.number(0)); }}},
    };
    return table;
}

// Splits a script into calls, each a list of words.
inline std::vector<std::vector<std::string>> splitScript(std::string_view script) {
    // The last list is the one being filled, and starting with one empty list keeps calls.back()
    // valid from the first character on.
    std::vector<std::vector<std::string>> calls(1);
    size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        // This test has to come before the one for blanks, since std::isspace also accepts '\n'
        // and a line break would then no longer end a call.
        if (c == ';' || c == '\n') {
            // A new list is opened only after one that has words, so "a;;b" and blank lines
            // produce no empty calls.
            if (!calls.back().empty()) calls.emplace_back();
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            // Everything up to the next quote belongs to the word, including blanks, ';' and line
            // breaks. There is no escape, so a quoted text cannot contain a quote.
            const size_t close = script.find('"', i + 1);
            if (close == std::string_view::npos) throw std::invalid_argument("script: unclosed quote");
            // For "" with the opening quote at 4 and the closing one at 5 the length is 5 - 4 - 1
            // = 0. The empty word is still added and counts as an argument.
            calls.back().emplace_back(script.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // The character at i is known to be neither a separator nor a quote, so the word has
            // at least one character and i always moves on. The separator that ends the word is
            // left for the outer loop, which needs to see a ';' or line break to close the call. A
            // quote inside a word is an ordinary character here.
            size_t end = i;
            while (end < script.size() && script[end] != ';' && script[end] != '\n' &&
                   !std::isspace(static_cast<unsigned char>(script[end]))) {
                ++end;
            }
            calls.back().emplace_back(script.substr(i, end - i));
            i = end;
        }
    }
    // A script that is empty or ends in a separator leaves an empty list at the end. Dropping it
    // guarantees that each returned list has a first word, which playScript relies on. "exprNar 1;
    // exprBinary 0;" gives {exprNar, 1} and {exprBinary, 0}.
    if (calls.back().empty()) calls.pop_back();
    return calls;
}

// Plays the script into the builder.
inline void playScript(VORN::ParserBuilder& builder, std::string_view script) {
    // The whole script is split before the first call is made, so an unclosed quote throws while
    // the builder is still untouched. An unknown name or a wrong argument count is found only when
    // its turn comes, after the earlier calls have taken effect.
    for (std::vector<std::string>& words : splitScript(script)) {
        // Copied rather than referenced, because the next line erases the first word.
        const std::string name = words.front();
        words.erase(words.begin());
        // Both uses of scriptedCallbacks() give the same static table, so the iterator may be
        // compared with its end and stays valid during the call.
        const auto entry = scriptedCallbacks().find(name);
        if (entry == scriptedCallbacks().end()) throw std::invalid_argument("script: no callback " + name);
        const CallArguments arguments(name, std::move(words));
        // Checked outside the try block and before the call, so a row is never run with missing or
        // surplus arguments.
        if (arguments.count() != entry->second.first) arguments.fail("wrong number of arguments");
        try {
            entry->second.second(builder, arguments);
        } catch (const VORN::TypeException& e) {
            // Passing the message as an argument keeps a percent sign in it from being read as a
            // conversion.
            VORN::errorf(builder, "%s", e.what());
        }
    }
}

// A fresh model record with one text entry at position 0 (path
// "/nta/declaration", line 1), so that errors can be recorded, and a builder
// of class Builder over it.
template <class Builder>
class ScriptedModel {
public:
    ScriptedModel() { system.recordPosition(0, 0, 1, "/nta/declaration"); }

    void play(std::string_view script) { playScript(builder, script); }

    // The messages of the errors recorded so far, in order.
    std::vector<std::string> errors() const {
        // The messages are copied into a new vector, so a result taken earlier does not change
        // when more of a script is played.
        std::vector<std::string> messages;
        for (const VORN::diagnostic_t& error : system.getErrors()) messages.push_back(error.message);
        return messages;
    }

    // Must be declared before the builder. Members are initialised in order and destroyed in
    // reverse, so the system exists when the builder receives its address and is still there when
    // the builder is destroyed.
    VORN::TimedAutomataSystem system;
    Builder builder{&system};
};

}  // namespace lang_test
