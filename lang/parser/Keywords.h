#pragma once

#include <cstddef>

namespace VORN {

// Which keywords a parse enables; a keyword is enabled when its mask shares a
// bit with the parse's syntax.
enum SyntaxMask : int { SYNTAX_OLD = 1, SYNTAX_NEW = 2, SYNTAX_PROPERTY = 4 };

struct KeywordEntry {
    const char* keyword;
    int token;  // parser token number
    int mask;   // syntaxes in which the word is a keyword
};

// The keyword entry of the `length` characters at `text` (not necessarily
// NUL-terminated), or null when they are no keyword. One hash, one compare.
const KeywordEntry* lookupKeyword(const char* text, size_t length);

// Whether the NUL-terminated word is a keyword enabled by `mask`. The XML
// reader refuses template and location names with mask 5 (old syntax and
// property keywords).
bool isKeyword(const char* word, int mask);

}  // namespace VORN
