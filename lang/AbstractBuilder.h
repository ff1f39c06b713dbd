#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "lang/ParserBuilder.h"
#include "lang/Position.h"

namespace VORN {

// Thrown by a callback that a builder does not support; the message names the
// callback. The readers do not catch it: it reaches the caller of the parse.
class NotSupportedException : public std::exception {
public:
    explicit NotSupportedException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The default builder: a builder that handles only a part of the language
// derives from it and overrides what it handles. It keeps the current span
// and a position counter of its own, answers the yes/no questions with false,
// does nothing on `finish`, `textBegin` and `textEnd`, and rejects every
// other construction callback with `NotSupportedException` ("declVar is not
// supported"; `property`, `beforeUpdate` and `afterUpdate` by their bare
// name). `recordPosition`, `reportError` and `reportWarning` stay abstract.
class AbstractBuilder : public ParserBuilder {
public:
    AbstractBuilder() = default;

    void markSpan(int32_t first, int32_t last) override;
    bool isTypeName(const char* name) override;

    void typeName(int prefix, const char* name, int rangeCount) override;
    void typeStruct(int prefix, int fieldCount) override;
    void structField(const char* name, int dims) override;
    void structFieldEnd() override;
    void declTypeDef(const char* name, int dims) override;
    void declTypeDefEnd() override;
    void declVar(const char* name, int dims, bool hasInit) override;
    void declVarEnd() override;
    void declInitialieserList(int count) override;
    void declFieldInit(const char* name) override;
    void declProgress(bool hasGuard) override;
    void declParameter(const char* name, int kind, int dims) override;
    void declParameterEnd() override;
    void declFuncBegin(const char* name) override;
    void declFuncEnd() override;

    void procBegin(const char* name) override;
    void procEnd() override;
    void procState(const char* name, bool hasInvariant) override;
    void procStateCommit(const char* name) override;
    void procStateUrgent(const char* name) override;
    void procStateWinning(const char* name) override;
    void procStateLosing(const char* name) override;
    void procStateInit(const char* name) override;
    void procEdgeBegin(const char* from, const char* to, bool control) override;
    void procEdgeEnd(const char* from, const char* to) override;
    void procSelect(const char* name) override;
    void procGuard() override;
    void procSync(int direction) override;
    void procUpdate() override;

    void blockOpen() override;
    void blockClose() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    void iterationBegin(const char* name) override;
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void breakStatement() override;
    void continueStatement() override;
    void switchStatement() override;
    void switchEnd() override;
    void caseBegin() override;
    void caseEnd() override;
    void defaultBegin() override;
    void defaultEnd() override;
    void exprStatement() override;
    void returnStatement(bool hasValue) override;

    void exprFalse() override;
    void exprTrue() override;
    void exprId(const char* name) override;
    void exprNar(int value) override;
    void exprCallBegin() override;
    void exprCallEnd(int argCount) override;
    void exprArg(int index) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(int kind) override;
    void exprUnary(int kind) override;
    void exprBinary(int kind) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* name) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;

    void instantiationBegin(const char* name, const char* templateName) override;
    void instantiationEnd(const char* name, const char* templateName, int argCount) override;
    void process(const char* name) override;
    void finish() override;
    void property(int kind) override;
    void beforeUpdate() override;
    void afterUpdate() override;
    void priorityFirst(const char* name) override;
    void priorityEqual(const char* name) override;
    void priorityLess(const char* name) override;

    void textBegin() override;
    void textEnd() override;

    // A counter of this builder's own; a builder that fills a model record
    // overrides both to read and advance the record's counter instead.
    int32_t textPosition() const override;
    void advanceTextPosition(size_t characters) override;

    // Not called by the readers.
    virtual bool isLocationName(const char* name);

protected:
    // The span marked last; (0, 0) before the first `markSpan`.
    position_t span_{0, 0};

private:
    int32_t textPosition_ = 0;
};

}  // namespace VORN
