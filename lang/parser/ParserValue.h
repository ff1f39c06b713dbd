#pragma once

#include <cstdint>

namespace VORN::parser {

// The value every symbol carries on the parser's stack. The grammar's stack
// grows by plain copies of these, so both types stay trivially copyable:
// identifier texts live in the parse's own text store and values only point
// into it.
struct ParserValue {
    const char* text;  // T_ID, T_TYPENAME and Id: the whole identifier
    int32_t number;    // T_NAT, counts and codes
    int32_t depth;     // expressions and initialisers: depth of the tree made
};

// The span of a symbol: character positions of its first and one past its
// last character.
struct ParserSpan {
    int32_t start;
    int32_t end;

    ParserSpan() = default;
    constexpr ParserSpan(int32_t first, int32_t last) : start(first), end(last) {}
    // The parser skeleton initialises its location variable from the four
    // line and column numbers of a text-editor location; positions here are
    // character counts that start at 0.
    constexpr ParserSpan(int, int, int, int) : start(0), end(0) {}
};

}  // namespace VORN::parser
