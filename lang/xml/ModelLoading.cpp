/*
 * Runs a parse into the caller's record through a builder local to the call, then type-checks the
 * outcome if no error was recorded. The XML entry points differ only in the read function they
 * pass, the text ones only in the lambda that calls the parser. A single expression goes through a
 * plain ExpressionBuilder instead, whose expression stack is inspected after the parse.
 */
#include "lang/xml/ModelLoading.h"

#include "lang/ExpressionBuilder.h"
#include "lang/parser/Parser.h"
#include "lang/parser/SystemBuilder.h"
#include "lang/parser/TypeChecker.h"
#include "lang/xml/BuilderStacks.h"
#include "lang/xml/XMLReader.h"

namespace VORN {

namespace {

// The type checker's pass over a parsed model; it reports into the record.
void typeCheckModel(TimedAutomataSystem& system) {
    TypeChecker checker(&system);
    system.traverse(checker);
}

using XmlRead = int (*)(const char* source, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax);

int loadXml(XmlRead read, const char* source, TimedAutomataSystem& system, bool newSyntax) {
    SystemBuilder builder(&system);
    BuilderStacks stacks(builder);
    const int result = read(source, builder, stacks, newSyntax);
    // Zero says only that the document was read; errors in the model's texts sit in the record, so
    // both are tested.
    if (result == 0 && !system.errorsPresent()) typeCheckModel(system);
    return result;
}

template <class Parse>
bool loadText(TimedAutomataSystem& system, Parse parse) {
    SystemBuilder builder(&system);
    parse(builder);  // the parser's own result does not count, the record's errors do
    if (!system.errorsPresent()) typeCheckModel(system);
    // Asked again because the type check may have added errors.
    return !system.errorsPresent();
}

}  // namespace

int loadXmlBuffer(const char* text, TimedAutomataSystem& system, bool newSyntax) {
    return loadXml(readXmlBuffer, text, system, newSyntax);
}

int loadXmlFile(const char* path, TimedAutomataSystem& system, bool newSyntax) {
    return loadXml(readXmlFile, path, system, newSyntax);
}

bool loadTextBuffer(const char* text, TimedAutomataSystem& system, bool newSyntax) {
    return loadText(system, [&](SystemBuilder& builder) { parseText(text, builder, newSyntax); });
}

bool loadTextFile(FILE* file, TimedAutomataSystem& system, bool newSyntax) {
    return loadText(system, [&](SystemBuilder& builder) { parseTextFile(file, builder, newSyntax); });
}

expression_t loadExpression(const char* text, TimedAutomataSystem& system, bool newSyntax) {
    ExpressionBuilder builder(&system);
    const int result = parseText(text, builder, newSyntax, S_EXPRESSION, "");
    ExpressionFragments& fragments = builder.getExpressions();
    // A zero result alone is not enough: fragments[0] needs an entry, and with two it would be the
    // wrong one to pick blindly.
    if (result != 0 || fragments.size() != 1) return expression_t();
    expression_t expression = fragments[0];
    if (!system.errorsPresent()) TypeChecker(&system).checkExpression(expression);
    return expression;
}

}  // namespace VORN
