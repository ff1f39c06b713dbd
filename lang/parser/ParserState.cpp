/*
 * Runs one parse and keeps its place in the source. `parse` stores the syntax and start token and
 * opens the first segment before entering the grammar. From then on `step` moves the builder's
 * position and this state's offset together, and `countLines` records where each new line starts.
 */
#include "lang/parser/ParserState.h"

#include <new>

#include "lang/parser/SourcePositions.h"
#include "lang/parser/Tokens.h"

namespace VORN::parser {

int ParserState::parse(int syntaxMask, int startToken, const char* segmentPath) {
    syntax = syntaxMask;
    pendingStart = startToken;
    beginSegment(segmentPath);
    return vorn_parse(*this);
}

void ParserState::beginSegment(const char* segmentPath) {
    const int32_t position = builder.textPosition();
    line = 1;
    offset = 0;
    path = segmentPath;
    tokenSpan = ParserSpan(position, position);
    startSegment(builder, path.c_str());
}

int32_t ParserState::step(size_t length) {
    // This call comes first because it may throw: `offset` then stays in line with the unmoved
    // builder position.
    const int32_t before = stepPosition(builder, length);
    offset += static_cast<uint32_t>(length);
    return before;
}

void ParserState::countLines(uint32_t count) {
    line += count;
    // The newline must already be stepped over, since the entry describes the character after it.
    builder.recordPosition(static_cast<uint32_t>(builder.textPosition()), offset, line, path.c_str());
}

void ParserState::reportSyntaxError(const char* message) {
    builder.markSpan(tokenSpan.start, tokenSpan.end);
    builder.reportError(message);
}

void* ParserState::allocateStack(size_t bytes) {
    void* block = memory.allocate(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void ParserState::freeStack(void* block) noexcept { ParseMemory::release(block); }

}  // namespace VORN::parser
