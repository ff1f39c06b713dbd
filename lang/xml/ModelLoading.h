#pragma once

#include <cstdio>

#include "lang/Expression.h"
#include "lang/TimedAutomataSystem.h"

namespace VORN {

// Loading a model text into a model record, or one expression over a loaded
// model. Each function owns its builder for the length of the call; every
// diagnostic (syntax, structure of the texts, types) ends up as an error or
// warning record of `system`, which the caller owns and which must be fresh
// for the four model loaders. `newSyntax` selects the new or the old syntax
// for every text parsed.
//
// The type check runs only over a record that holds no error after parsing,
// so a model with a syntax error gets no type diagnostics.
//
// A TypeException that leaves a parse (the scanner's own failures, "Model
// text too large") leaves these functions too, and the record is then to be
// discarded.

// An XML model document held in memory. Returns 0, also when the model has
// errors (tell by `system.errorsPresent()`), or -1 when libxml2 cannot open
// the text. A fault in the document's element structure throws
// XmlStructureError (lang/xml/XmlStructureError.h); the record keeps what
// was built up to it.
int loadXmlBuffer(const char* text, TimedAutomataSystem& system, bool newSyntax);
// The same for a document file.
int loadXmlFile(const char* path, TimedAutomataSystem& system, bool newSyntax);

// A whole model in the textual syntax; true when the record holds no error
// afterwards.
bool loadTextBuffer(const char* text, TimedAutomataSystem& system, bool newSyntax);
bool loadTextFile(FILE* file, TimedAutomataSystem& system, bool newSyntax);

// Parses one expression (the names it uses resolve in the model's global
// declarations) and type-checks it when the record holds no error. Returns
// the expression, also when errors were recorded, or the empty expression
// when the parse did not end with exactly one: after a syntax error no
// fragment, or several, may be left.
expression_t loadExpression(const char* text, TimedAutomataSystem& system, bool newSyntax);

}  // namespace VORN
