#pragma once

#include <cstdio>

#include "lang/ParserBuilder.h"

namespace VORN {

namespace parser {
class ParserState;
}

// The kind of text a parse covers.
enum parse_part_t : int {
    S_MODEL = 0,         // a whole model
    S_DECLARATION = 1,   // declarations
    S_LOCAL_DECL = 2,    // local declarations of a template
    S_INST = 3,          // instantiations
    S_SYSTEM = 4,        // the system part
    S_PARAMETERS = 5,    // parameters of a template
    S_INVARIANT = 6,     // a location invariant; the expression stays with the builder
    S_SELECT = 7,        // a select list
    S_GUARD = 8,         // a guard, handed over with procGuard
    S_SYNC = 9,          // a synchronisation
    S_ASSIGN = 10,       // an update list, handed over with procUpdate
    S_EXPRESSION = 11,   // one expression; it stays with the builder
    S_PROPERTY = 12,     // a property list, one property per line
};

// Parse entry points of the model and property language.
//
// Each parse drives `builder` through the text's callbacks and returns 0
// when the parser accepted the text, also after syntax errors it recovered
// from, and -1 when the parse failed. Errors reach the builder through
// `reportError`, not through the result. A `TypeException` that a callback
// throws becomes an error and the parse goes on; every other exception (and
// a `TypeException` from the scanner's input or from a text too large)
// leaves the entry point, after the parse state has been cleared.
//
// Around every parse the builder gets `textBegin` before the first token and
// `textEnd` on every exit. Positions continue from the builder's
// `textPosition`.
//
// Every parse has its own scanner and parser state, so parses may run side
// by side: a builder callback may start another parse. The one thing a
// parse leaves for the next is the source of the last edge written with one
// (lang/parser/EdgeSource.h).
//
// Limits, which code that walks what a parse built may rely on:
// - Expressions are at most kExpressionNestingLimit (1000, lang/Expression.h)
//   levels deep: a node deeper than that is refused with "Expression nested
//   too deeply (limit 1000)" and the parse fails. Parentheses add no level;
//   every other node, a comma of a list and a brace of an initialiser add
//   one. Left-associative chains such as a long sum need no parser stack,
//   only depth.
// - An array declaration has at most kArrayDimensionLimit (1000,
//   lang/Expression.h) dimensions; one more is refused with "Array has too
//   many dimensions (limit 1000)" and the parse fails.
// - The parser stack holds at most 10000 entries (it starts with 200 and
//   grows); a deeper text fails with "parser stack overflow". That bounds
//   the nesting of everything else: 9000 nested parentheses still parse;
//   in a function body, blocks nest up to 2497 deep, if and while
//   statements up to 1997 deep, and a chain of else-if takes up to 1247
//   links; record types nest a few thousand deep.
// - A model's texts hold at most 2147483647 characters together; a parse
//   that would pass that throws `TypeException` "Model text too large".
// - Identifiers are kept whole, whatever their length.

// Parses the NUL-terminated text as `part`; `path` names the XML element it
// came from (empty outside XML).
int parseText(const char* text, ParserBuilder& builder, bool newSyntax, parse_part_t part,
              const char* path);
// A whole model.
int parseText(const char* text, ParserBuilder& builder, bool newSyntax);
// A whole model read from an open file.
int parseTextFile(FILE* file, ParserBuilder& builder, bool newSyntax);
// A list of properties.
int parseProperties(const char* text, ParserBuilder& builder);
int parsePropertiesFile(FILE* file, ParserBuilder& builder);

// The parses themselves, over the input and for the builder of `state`
// (lang/parser/ParserState.h).
int parseBuffer(parser::ParserState& state, bool newSyntax, parse_part_t part, const char* path);
int parsePropertyBuffer(parser::ParserState& state);

// The artificial first token that makes the grammar read `part`; 0 (none)
// for a code outside the parts, whose parse then fails at its first token.
int selectStartToken(parse_part_t part, bool newSyntax);

}  // namespace VORN
