#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Bug.h"

namespace VORN {

// The contract between the readers of the model and property language (the
// grammar and the XML model reader) and whatever turns the recognised
// constructs into data. The readers never build anything themselves: they
// call these callbacks construct by construct, in postfix order, and the
// builder keeps its own stacks of expression and type fragments.
//
// Calling protocol:
// - The grammar calls `markSpan` before the callbacks of every construct; a
//   callback reports its diagnostics and stamps the nodes it makes with the
//   span marked last.
// - Expressions arrive operands first; an operator callback replaces its
//   operands by the result on the builder's expression stack. A type arrives
//   through one `typeName` or `typeStruct` before the names declared with it.
// - A callback raises `VORN::TypeException` for a fault in the model text; the
//   readers catch it, report its message through `errorf` and go on. Any
//   other exception leaves the reader.
// - Strings are NUL-terminated, owned by the caller and valid only during the
//   call; a builder that keeps one copies it.
// - Integer codes: expression kinds are `kind_t` codes; type prefixes are 0
//   none, 1 const, 2 urgent, 4 broadcast, 6 urgent broadcast, 8 meta.
//
// The declaration order of the virtual operations is part of the interface.
class ParserBuilder {
public:
    virtual ~ParserBuilder() = default;

    // Scanner: a line of source text starts at `position`, which lies `offset`
    // characters into the current text, on its line `line`; `path` names the
    // XML element whose text is read (empty for whole texts).
    virtual void recordPosition(uint32_t position, uint32_t offset, uint32_t line,
                                const char* path) = 0;
    // The span of the token or construct that the next callbacks concern.
    virtual void markSpan(int32_t first, int32_t last) = 0;
    virtual void reportError(const char* message) = 0;
    virtual void reportWarning(const char* message) = 0;
    // Asked for every identifier that is not a keyword of the syntax in use:
    // true makes it a type-name token.
    virtual bool isTypeName(const char* name) = 0;

    // Types and declarations.
    virtual void typeName(int prefix, const char* name, int rangeCount) = 0;
    virtual void typeStruct(int prefix, int fieldCount) = 0;
    virtual void structField(const char* name, int dims) = 0;
    virtual void structFieldEnd() = 0;
    virtual void declTypeDef(const char* name, int dims) = 0;
    virtual void declTypeDefEnd() = 0;
    virtual void declVar(const char* name, int dims, bool hasInit) = 0;
    virtual void declVarEnd() = 0;
    virtual void declInitialieserList(int count) = 0;
    virtual void declFieldInit(const char* name) = 0;
    virtual void declProgress(bool hasGuard) = 0;
    // kind: 0 value, 1 template set, 2 reference.
    virtual void declParameter(const char* name, int kind, int dims) = 0;
    virtual void declParameterEnd() = 0;
    virtual void declFuncBegin(const char* name) = 0;
    virtual void declFuncEnd() = 0;

    // Templates, locations and edges.
    virtual void procBegin(const char* name) = 0;
    virtual void procEnd() = 0;
    virtual void procState(const char* name, bool hasInvariant) = 0;
    virtual void procStateCommit(const char* name) = 0;
    virtual void procStateUrgent(const char* name) = 0;
    virtual void procStateWinning(const char* name) = 0;
    virtual void procStateLosing(const char* name) = 0;
    virtual void procStateInit(const char* name) = 0;
    // control: true for "->", false for the uncontrollable "-u->".
    virtual void procEdgeBegin(const char* from, const char* to, bool control) = 0;
    virtual void procEdgeEnd(const char* from, const char* to) = 0;
    virtual void procSelect(const char* name) = 0;
    virtual void procGuard() = 0;
    // direction: 1 sending "!", 0 receiving "?".
    virtual void procSync(int direction) = 0;
    virtual void procUpdate() = 0;

    // Statements of function bodies.
    virtual void blockOpen() = 0;
    virtual void blockClose() = 0;
    virtual void emptyStatement() = 0;
    virtual void forBegin() = 0;
    virtual void forEnd() = 0;
    virtual void iterationBegin(const char* name) = 0;
    virtual void iterationEnd(const char* name) = 0;
    virtual void whileBegin() = 0;
    virtual void whileEnd() = 0;
    virtual void doWhileBegin() = 0;
    virtual void doWhileEnd() = 0;
    virtual void ifBegin() = 0;
    virtual void ifElse() = 0;
    virtual void ifEnd(bool hasElse) = 0;
    virtual void breakStatement() = 0;
    virtual void continueStatement() = 0;
    virtual void switchStatement() = 0;
    virtual void switchEnd() = 0;
    virtual void caseBegin() = 0;
    virtual void caseEnd() = 0;
    virtual void defaultBegin() = 0;
    virtual void defaultEnd() = 0;
    virtual void exprStatement() = 0;
    virtual void returnStatement(bool hasValue) = 0;

    // Expressions.
    virtual void exprFalse() = 0;
    virtual void exprTrue() = 0;
    virtual void exprId(const char* name) = 0;
    virtual void exprNar(int value) = 0;
    virtual void exprCallBegin() = 0;
    virtual void exprCallEnd(int argCount) = 0;
    virtual void exprArg(int index) = 0;
    virtual void exprArray() = 0;
    virtual void exprPostIncrement() = 0;
    virtual void exprPreIncrement() = 0;
    virtual void exprPostDecrement() = 0;
    virtual void exprPreDecrement() = 0;
    virtual void exprAssignment(int kind) = 0;
    virtual void exprUnary(int kind) = 0;
    virtual void exprBinary(int kind) = 0;
    virtual void exprInlineIf() = 0;
    virtual void exprComma() = 0;
    virtual void exprDot(const char* name) = 0;
    virtual void exprDeadlock() = 0;
    virtual void exprForAllBegin(const char* name) = 0;
    virtual void exprForAllEnd(const char* name) = 0;
    virtual void exprExistsBegin(const char* name) = 0;
    virtual void exprExistsEnd(const char* name) = 0;

    // Instantiations, the system line and whole texts.
    virtual void instantiationBegin(const char* name, const char* templateName) = 0;
    virtual void instantiationEnd(const char* name, const char* templateName, int argCount) = 0;
    virtual void process(const char* name) = 0;
    // Once after a whole model.
    virtual void finish() = 0;
    // kind: 60 E<>, 61 E[], 62 A<>, 63 A[], 64 leads-to.
    virtual void property(int kind) = 0;
    virtual void beforeUpdate() = 0;
    virtual void afterUpdate() = 0;
    virtual void priorityFirst(const char* name) = 0;
    virtual void priorityEqual(const char* name) = 0;
    virtual void priorityLess(const char* name) = 0;

    // Every parse entry point calls `textBegin` before the first token of a
    // text and `textEnd` on every exit (accepted, failed, or left by an
    // exception), so that a builder can close whatever a broken text left
    // open. `textEnd` must not throw.
    virtual void textBegin() = 0;
    virtual void textEnd() = 0;

    // The position one past the last character scanned into this builder's
    // model: 0 for a new model; the scanner continues every text from it and
    // advances it lexeme by lexeme, so that the positions of one model grow
    // across all its texts, whatever other models are scanned in between.
    virtual int32_t textPosition() const = 0;
    // Moves the position on by `characters`. Throws TypeException "Model
    // text too large", leaving it unchanged, when it would pass INT32_MAX.
    virtual void advanceTextPosition(size_t characters) = 0;
};

// Formats printf-style into 256 bytes (a longer text is cut to 255
// characters) and passes the text to `reportError`, respectively
// `reportWarning`, of the builder. Model text goes in as a "%s" argument.
void errorf(ParserBuilder& builder, const char* format, ...) ZELKOR_PRINTF(2, 3);
void warningf(ParserBuilder& builder, const char* format, ...) ZELKOR_PRINTF(2, 3);

}  // namespace VORN
