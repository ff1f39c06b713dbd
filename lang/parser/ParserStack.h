#pragma once

#include <cstddef>

namespace VORN::parser {

// Memory of the parser's stacks once they outgrow their initial room. The
// blocks are tracked, so that an exception leaving the parser (a builder's
// own, or a fatal scanner error) does not leak them: the entry points free
// what is left after every parse.

// A block of `bytes`, or null when there is no memory.
void* allocateParserStack(size_t bytes) noexcept;
void freeParserStack(void* block) noexcept;
// Frees every block that is still allocated.
void releaseParserStacks() noexcept;

}  // namespace VORN::parser
