#include "lang/parser/Parser.h"

#include "base/Bug.h"
#include "lang/parser/Keywords.h"
#include "lang/parser/ParserStack.h"
#include "lang/parser/ScannerInput.h"
#include "lang/parser/ScannerState.h"
#include "lang/parser/SourcePositions.h"
#include "lang/parser/Tokens.h"

using base::Bug;

namespace VORN {

using parser::scanner;

namespace {

bool parsing = false;

void refuseNestedParse() {
    if (parsing) throw Bug("%s", "A parse was started inside a parse");
}

// The input of one entry point, released on every exit; releasing also
// returns the scanner to its normal start condition.
class InputScope {
public:
    explicit InputScope(const char* text) {
        refuseNestedParse();
        parser::scanString(text);
    }
    explicit InputScope(FILE* file) {
        refuseNestedParse();
        parser::scanFile(file);
    }
    ~InputScope() { parser::releaseInput(); }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
};

// One parse: the builder is current, and whatever the parse leaves behind is
// cleared on every exit, also when an exception leaves it.
class ParseScope {
public:
    explicit ParseScope(ParserBuilder& builder) : builder_(builder) {
        refuseNestedParse();
        parsing = true;
        scanner.builder = &builder;
    }
    ~ParseScope() {
        builder_.textEnd();
        scanner.builder = nullptr;
        scanner.pendingStart = 0;
        scanner.texts.clear();
        parser::releaseParserStacks();
        parsing = false;
    }
    ParseScope(const ParseScope&) = delete;
    ParseScope& operator=(const ParseScope&) = delete;

private:
    ParserBuilder& builder_;
};

int runParse(ParserBuilder& builder, int syntax, int startToken, const char* path) {
    ParseScope scope(builder);
    scanner.syntax = syntax;
    scanner.pendingStart = startToken;
    builder.textBegin();
    startSegment(builder, path);
    return vorn_parse() == 0 ? 0 : -1;
}

}  // namespace

int selectStartToken(parse_part_t part, bool newSyntax) {
    static constexpr int kNew[] = {
        T_NEW,        T_NEW_DECLARATION, T_NEW_LOCAL_DECL, T_NEW_INST,  T_NEW_SYSTEM,
        T_NEW_PARAMETERS, T_NEW_INVARIANT, T_NEW_SELECT,   T_NEW_GUARD, T_NEW_SYNC,
        T_NEW_ASSIGN, T_EXPRESSION,      T_PROPERTY,
    };
    // The old syntax reads the system part, selections and synchronisations
    // with the productions of the new one.
    static constexpr int kOld[] = {
        T_OLD,        T_OLD_DECLARATION, T_OLD_LOCAL_DECL, T_OLD_INST,  T_NEW_SYSTEM,
        T_OLD_PARAMETERS, T_OLD_INVARIANT, T_NEW_SELECT,   T_OLD_GUARD, T_NEW_SYNC,
        T_OLD_ASSIGN, T_EXPRESSION,      T_PROPERTY,
    };
    static_assert(std::size(kNew) == S_PROPERTY + 1 && std::size(kOld) == S_PROPERTY + 1);
    if (part < S_MODEL || part > S_PROPERTY) return 0;
    return newSyntax ? kNew[part] : kOld[part];
}

int parseBuffer(ParserBuilder& builder, bool newSyntax, parse_part_t part, const char* path) {
    return runParse(builder, newSyntax ? SYNTAX_NEW : SYNTAX_OLD, selectStartToken(part, newSyntax),
                    path);
}

int parsePropertyBuffer(ParserBuilder& builder) {
    return runParse(builder, SYNTAX_PROPERTY, T_PROPERTY, "");
}

int parseText(const char* text, ParserBuilder& builder, bool newSyntax, parse_part_t part,
              const char* path) {
    InputScope input(text);
    return parseBuffer(builder, newSyntax, part, path);
}

int parseText(const char* text, ParserBuilder& builder, bool newSyntax) {
    return parseText(text, builder, newSyntax, S_MODEL, "");
}

int parseTextFile(FILE* file, ParserBuilder& builder, bool newSyntax) {
    InputScope input(file);
    return parseBuffer(builder, newSyntax, S_MODEL, "");
}

int parseProperties(const char* text, ParserBuilder& builder) {
    InputScope input(text);
    return parsePropertyBuffer(builder);
}

int parsePropertiesFile(FILE* file, ParserBuilder& builder) {
    InputScope input(file);
    return parsePropertyBuffer(builder);
}

}  // namespace VORN
