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

// A parse keeps the segment it reads in its own state (ParserState.h); these
// two are what the XML reader needs of it for the characters it reads
// itself.

// Starts a text segment at the builder's position: records the entry of
// its first character (line 1, offset 0, the given element path, empty
// outside XML).
void startSegment(ParserBuilder& builder, const char* path);

// Steps over `length` characters: advances the builder's position, marks
// the characters' span on the builder, and returns the position before the
// step. The builder's `TypeException` "Model text too large" leaves it, and
// nothing is stepped.
int32_t stepPosition(ParserBuilder& builder, size_t length);

}  // namespace VORN
