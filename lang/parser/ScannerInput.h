#pragma once

#include <cstdio>

namespace VORN::parser {

// The input of the one scanner. Each parse makes one input and releases it
// on every exit; releasing also returns the scanner to its normal start
// condition, so that a parse left inside a comment does not leak into the
// next one.

// Scans a private copy of the NUL-terminated text.
void scanString(const char* text);
// Scans an open file through a buffer of 16384 bytes.
void scanFile(FILE* file);
// Deletes the input and every scanner buffer. Safe without input.
void releaseInput() noexcept;

// The next token of the input; its value is in `vorn_lval`, its span in
// `vorn_lloc` and in the scanner state. A pending start token comes first.
int nextToken();

}  // namespace VORN::parser
