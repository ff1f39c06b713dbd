/*
 * Starts parses: each text or file entry point makes its own ParserState, gives it the input and
 * ends in runParse, which brackets the parse with the builder's textBegin and textEnd. The part
 * and the syntax choose an artificial first token, and the syntax also goes to the parse as a
 * keyword mask.
 */
#include "lang/parser/Parser.h"

#include "lang/parser/Keywords.h"
#include "lang/parser/ParserState.h"
#include "lang/parser/Tokens.h"

namespace VORN {

namespace {

// One parse over the input of `state`: the builder hears textBegin before
// the first token and textEnd on every exit, also when an exception leaves
// the parse.
int runParse(parser::ParserState& state, int syntax, int startToken, const char* path) {
    // Declared before textBegin is called, so textEnd also follows a textBegin that throws. The
    // destructor is implicitly noexcept, so textEnd must not let an exception out: that would end
    // the program.
    struct TextEnd {
        ParserBuilder& builder;
        ~TextEnd() { builder.textEnd(); }
    } textEnd{state.builder};
    state.builder.textBegin();
    // Any nonzero result of the parse becomes -1.
    return state.parse(syntax, startToken, path) == 0 ? 0 : -1;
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
    // Both tables are indexed by the part's code, so a new part needs an entry at the same place
    // in each. S_GUARD (8) gives T_NEW_GUARD or T_OLD_GUARD, while S_SELECT (7) gives T_NEW_SELECT
    // from both.
    static_assert(std::size(kNew) == S_PROPERTY + 1 && std::size(kOld) == S_PROPERTY + 1);
    if (part < S_MODEL || part > S_PROPERTY) return 0;
    return newSyntax ? kNew[part] : kOld[part];
}

int parseBuffer(parser::ParserState& state, bool newSyntax, parse_part_t part, const char* path) {
    return runParse(state, newSyntax ? SYNTAX_NEW : SYNTAX_OLD, selectStartToken(part, newSyntax), path);
}

// SYNTAX_PROPERTY enables words such as "deadlock" (mask 4), which neither mask passed by
// parseBuffer does.
int parsePropertyBuffer(parser::ParserState& state) { return runParse(state, SYNTAX_PROPERTY, T_PROPERTY, ""); }

int parseText(const char* text, ParserBuilder& builder, bool newSyntax, parse_part_t part,
              const char* path) {
    parser::ParserState state(builder);
    state.scanString(text);
    return parseBuffer(state, newSyntax, part, path);
}

int parseText(const char* text, ParserBuilder& builder, bool newSyntax) {
    return parseText(text, builder, newSyntax, S_MODEL, "");
}

int parseTextFile(FILE* file, ParserBuilder& builder, bool newSyntax) {
    parser::ParserState state(builder);
    state.scanFile(file);
    return parseBuffer(state, newSyntax, S_MODEL, "");
}

int parseProperties(const char* text, ParserBuilder& builder) {
    parser::ParserState state(builder);
    state.scanString(text);
    return parsePropertyBuffer(state);
}

int parsePropertiesFile(FILE* file, ParserBuilder& builder) {
    parser::ParserState state(builder);
    state.scanFile(file);
    return parsePropertyBuffer(state);
}

}  // namespace VORN
