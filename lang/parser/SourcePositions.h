#pragma once

#include <cstddef>
#include <cstdint>

#include "lang/ParserBuilder.h"

namespace VORN {

// Source positions are character (byte) counts kept per model: the builder's
// `textPosition` is one past the last character scanned into its model. The
// scanner, and the XML reader for what it reads itself, advance it with
// these functions; a text's lines are recorded in the model's position table
// through `recordPosition`.

// Starts a text segment at the builder's position: line 1, offset 0, the
// given element path (empty outside XML); records that entry and makes the
// empty span at the segment's start the token span, so that an error before
// the first lexeme is located in this text.
void startSegment(ParserBuilder& builder, const char* path);

// Steps over `length` characters: advances the builder's position and the
// segment offset, marks the characters' span on the builder, and returns the
// position before the step. The builder's `TypeException` "Model text too
// large" leaves it, and nothing is stepped.
int32_t stepPosition(ParserBuilder& builder, size_t length);

// After a newline lexeme has been stepped over: adds `count` lines and
// records the entry of the first character of the new line.
void countLines(ParserBuilder& builder, uint32_t count);

// Marks the span of the last lexeme on the current parse's builder and
// reports `message` there as plain text.
void reportSyntaxError(const char* message);

}  // namespace VORN
