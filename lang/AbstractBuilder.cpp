/*
 * Supplies the fallback behaviour of a builder, plus the message formatting that works with any
 * builder. A callback that a derived class leaves alone lands here and either does harmless
 * bookkeeping or goes through reject(), which throws and so ends the call at once. The state kept
 * is small: the last marked span and a text position, and a rejecting callback touches neither.
 * errorf and warningf stand apart from the class: they format into a local buffer and pass the
 * text to the builder's own virtual report function.
 */
#include "lang/AbstractBuilder.h"

#include <cstdarg>

#include "lang/Positions.h"

namespace VORN {

namespace {

// Being [[noreturn]], it lets a callback consist of this one call. The exception stores the text
// in a std::string of its own, so what() stays readable while the stack unwinds: an exprNar(5)
// that nobody overrides reaches the catcher as "exprNar is not supported".
[[noreturn]] void reject(const char* message) { throw NotSupportedException(message); }

}  // namespace

// The two report functions live here, beside the default builder, because
// the builder interface itself is a header only.
void errorf(ParserBuilder& builder, const char* format, ...) {
    // The text lives in this stack frame and reportError gets a bare pointer to it, so a builder
    // that keeps messages has to copy the characters before it returns.
    char message[256];
    va_list arguments;
    // va_start must name the last fixed parameter. If another one is ever added after format, this
    // line has to change with it.
    va_start(arguments, format);
    base::formatMessageV(message, sizeof message, format, arguments);
    // The argument list is closed before the virtual call below, so a reportError that throws does
    // not leave it open.
    va_end(arguments);
    builder.reportError(message);
}

// Takes the same steps as errorf and differs in the virtual function it ends in. The steps are
// repeated because a variadic function cannot pass its "..." on to another one; sharing them would
// take a helper with a va_list parameter.
void warningf(ParserBuilder& builder, const char* format, ...) {
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    base::formatMessageV(message, sizeof message, format, arguments);
    va_end(arguments);
    // As in errorf, the pointer is good only until this function returns.
    builder.reportWarning(message);
}

// Both ends are replaced together and no earlier span is kept. A builder that needs the span of an
// enclosing construct must copy span_ before the next markSpan.
void AbstractBuilder::markSpan(int32_t first, int32_t last) { span_ = position_t{first, last}; }
// Knows nothing of declared names. A builder that overrides declTypeDef needs to override this as
// well, or the names it has just declared still get the answer false.
bool AbstractBuilder::isTypeName(const char*) { return false; }
bool AbstractBuilder::isLocationName(const char*) { return false; }
// Empty instead of rejecting, so a builder with nothing to do at the end of a parse or around a
// text need not override these three.
void AbstractBuilder::finish() {}
void AbstractBuilder::textBegin() {}
void AbstractBuilder::textEnd() {}
// Belongs with advanceTextPosition: overriding just one of the two would read one counter while
// the other moves. textPosition_ is private, so derived classes reach it through this pair.
int32_t AbstractBuilder::textPosition() const { return textPosition_; }
// The counter is an int32_t while the step is a size_t; combining the two is left to
// advancePosition.
void AbstractBuilder::advanceTextPosition(size_t characters) { advancePosition(textPosition_, characters); }

// From here on the callbacks reject. Their parameters are unnamed because the values play no part:
// the call throws whatever they are. Callbacks that belong together should be overridden together:
// with declVar handled but declVarEnd left here, the exception comes only after declVar has
// already changed the derived builder.
void AbstractBuilder::typeName(int, const char*, int) { reject("typeName is not supported"); }
void AbstractBuilder::typeStruct(int, int) { reject("typeStruct is not supported"); }
void AbstractBuilder::structField(const char*, int) { reject("structField is not supported"); }
void AbstractBuilder::structFieldEnd() { reject("structFieldEnd is not supported"); }
void AbstractBuilder::declTypeDef(const char*, int) { reject("declTypeDef is not supported"); }
void AbstractBuilder::declTypeDefEnd() { reject("declTypeDefEnd is not supported"); }
void AbstractBuilder::declVar(const char*, int, bool) { reject("declVar is not supported"); }
void AbstractBuilder::declVarEnd() { reject("declVarEnd is not supported"); }
void AbstractBuilder::declInitialieserList(int) { reject("declInitialieserList is not supported"); }
void AbstractBuilder::declFieldInit(const char*) { reject("declFieldInit is not supported"); }
void AbstractBuilder::declProgress(bool) { reject("declProgress is not supported"); }
void AbstractBuilder::declParameter(const char*, int, int) {
    reject("declParameter is not supported");
}
void AbstractBuilder::declParameterEnd() { reject("declParameterEnd is not supported"); }
// A begin and its end reject independently, and nothing here remembers that a function was opened.
// Keeping track of the open function is up to the class that overrides both.
void AbstractBuilder::declFuncBegin(const char*) { reject("declFuncBegin is not supported"); }
void AbstractBuilder::declFuncEnd() { reject("declFuncEnd is not supported"); }
// The same holds for the process callbacks: a builder that takes procBegin also needs overrides
// for the states, edges and labels it expects inside, since each one left here aborts the parse.
void AbstractBuilder::procBegin(const char*) { reject("procBegin is not supported"); }
void AbstractBuilder::procEnd() { reject("procEnd is not supported"); }
void AbstractBuilder::procState(const char*, bool) { reject("procState is not supported"); }
void AbstractBuilder::procStateCommit(const char*) { reject("procStateCommit is not supported"); }
void AbstractBuilder::procStateUrgent(const char*) { reject("procStateUrgent is not supported"); }
void AbstractBuilder::procStateWinning(const char*) { reject("procStateWinning is not supported"); }
void AbstractBuilder::procStateLosing(const char*) { reject("procStateLosing is not supported"); }
void AbstractBuilder::procStateInit(const char*) { reject("procStateInit is not supported"); }
void AbstractBuilder::procEdgeBegin(const char*, const char*, bool) {
    reject("procEdgeBegin is not supported");
}
void AbstractBuilder::procEdgeEnd(const char*, const char*) {
    reject("procEdgeEnd is not supported");
}
void AbstractBuilder::procSelect(const char*) { reject("procSelect is not supported"); }
void AbstractBuilder::procGuard() { reject("procGuard is not supported"); }
void AbstractBuilder::procSync(int) { reject("procSync is not supported"); }
void AbstractBuilder::procUpdate() { reject("procUpdate is not supported"); }
// Statement callbacks. The paired ones, such as blockOpen with blockClose, carry no link to each
// other, so a builder that nests them has to keep its own stack.
void AbstractBuilder::blockOpen() { reject("blockOpen is not supported"); }
void AbstractBuilder::blockClose() { reject("blockClose is not supported"); }
void AbstractBuilder::emptyStatement() { reject("emptyStatement is not supported"); }
void AbstractBuilder::forBegin() { reject("forBegin is not supported"); }
void AbstractBuilder::forEnd() { reject("forEnd is not supported"); }
void AbstractBuilder::iterationBegin(const char*) { reject("iterationBegin is not supported"); }
void AbstractBuilder::iterationEnd(const char*) { reject("iterationEnd is not supported"); }
void AbstractBuilder::whileBegin() { reject("whileBegin is not supported"); }
void AbstractBuilder::whileEnd() { reject("whileEnd is not supported"); }
void AbstractBuilder::doWhileBegin() { reject("doWhileBegin is not supported"); }
void AbstractBuilder::doWhileEnd() { reject("doWhileEnd is not supported"); }
void AbstractBuilder::ifBegin() { reject("ifBegin is not supported"); }
void AbstractBuilder::ifElse() { reject("ifElse is not supported"); }
void AbstractBuilder::ifEnd(bool) { reject("ifEnd is not supported"); }
void AbstractBuilder::breakStatement() { reject("breakStatement is not supported"); }
void AbstractBuilder::continueStatement() { reject("continueStatement is not supported"); }
void AbstractBuilder::switchStatement() { reject("switchStatement is not supported"); }
void AbstractBuilder::switchEnd() { reject("switchEnd is not supported"); }
void AbstractBuilder::caseBegin() { reject("caseBegin is not supported"); }
void AbstractBuilder::caseEnd() { reject("caseEnd is not supported"); }
void AbstractBuilder::defaultBegin() { reject("defaultBegin is not supported"); }
void AbstractBuilder::defaultEnd() { reject("defaultEnd is not supported"); }
void AbstractBuilder::exprStatement() { reject("exprStatement is not supported"); }
void AbstractBuilder::returnStatement(bool) { reject("returnStatement is not supported"); }
// Expression callbacks. Even the simplest operands, exprTrue or exprId, throw, so a builder that
// accepts expressions must override the leaves as well as the operators.
void AbstractBuilder::exprFalse() { reject("exprFalse is not supported"); }
void AbstractBuilder::exprTrue() { reject("exprTrue is not supported"); }
void AbstractBuilder::exprId(const char*) { reject("exprId is not supported"); }
void AbstractBuilder::exprNar(int) { reject("exprNar is not supported"); }
void AbstractBuilder::exprCallBegin() { reject("exprCallBegin is not supported"); }
void AbstractBuilder::exprCallEnd(int) { reject("exprCallEnd is not supported"); }
void AbstractBuilder::exprArg(int) { reject("exprArg is not supported"); }
void AbstractBuilder::exprArray() { reject("exprArray is not supported"); }
void AbstractBuilder::exprPostIncrement() { reject("exprPostIncrement is not supported"); }
void AbstractBuilder::exprPreIncrement() { reject("exprPreIncrement is not supported"); }
void AbstractBuilder::exprPostDecrement() { reject("exprPostDecrement is not supported"); }
void AbstractBuilder::exprPreDecrement() { reject("exprPreDecrement is not supported"); }
void AbstractBuilder::exprAssignment(int) { reject("exprAssignment is not supported"); }
void AbstractBuilder::exprUnary(int) { reject("exprUnary is not supported"); }
void AbstractBuilder::exprBinary(int) { reject("exprBinary is not supported"); }
void AbstractBuilder::exprInlineIf() { reject("exprInlineIf is not supported"); }
void AbstractBuilder::exprComma() { reject("exprComma is not supported"); }
void AbstractBuilder::exprDot(const char*) { reject("exprDot is not supported"); }
void AbstractBuilder::exprDeadlock() { reject("exprDeadlock is not supported"); }
void AbstractBuilder::exprForAllBegin(const char*) { reject("exprForAllBegin is not supported"); }
void AbstractBuilder::exprForAllEnd(const char*) { reject("exprForAllEnd is not supported"); }
void AbstractBuilder::exprExistsBegin(const char*) { reject("exprExistsBegin is not supported"); }
void AbstractBuilder::exprExistsEnd(const char*) { reject("exprExistsEnd is not supported"); }
void AbstractBuilder::instantiationBegin(const char*, const char*) {
    reject("instantiationBegin is not supported");
}
void AbstractBuilder::instantiationEnd(const char*, const char*, int) {
    reject("instantiationEnd is not supported");
}
void AbstractBuilder::process(const char*) { reject("process is not supported"); }
// This and the next two throw the same exception type as the others but with a shorter text, so a
// caller should catch NotSupportedException and not look for "is not supported" in the message.
void AbstractBuilder::property(int) { reject("property"); }
void AbstractBuilder::beforeUpdate() { reject("beforeUpdate"); }
void AbstractBuilder::afterUpdate() { reject("afterUpdate"); }
void AbstractBuilder::priorityFirst(const char*) { reject("priorityFirst is not supported"); }
void AbstractBuilder::priorityEqual(const char*) { reject("priorityEqual is not supported"); }
void AbstractBuilder::priorityLess(const char*) { reject("priorityLess is not supported"); }

}  // namespace VORN
