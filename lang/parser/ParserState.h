#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "lang/ParserBuilder.h"
#include "lang/parser/ParseMemory.h"
#include "lang/parser/ParserValue.h"
#include "lang/parser/TextStore.h"

namespace VORN::parser {

// One parse: its scanner, its input, the text segment being read, the
// identifier texts and the memory of the parser's stacks. Every parse entry
// point makes its own, so parses never share state: two can run side by
// side, and a builder callback may start a parse of its own. Nothing of a
// parse outlives its object (the source of the last edge, which the language
// keeps from one parse to the next, is the one exception: EdgeSource.h).
class ParserState {
public:
    explicit ParserState(ParserBuilder& builder);
    // Deletes the input, the scanner and every block of memory still held.
    ~ParserState();
    ParserState(const ParserState&) = delete;
    ParserState& operator=(const ParserState&) = delete;

    // The input: a private copy of the NUL-terminated text, or an open file
    // read through a buffer of 16384 bytes. A new input replaces the old one
    // and returns the scanner to its normal start condition. A text too long
    // for the scanner's buffers throws TypeException "Model text too large".
    void scanString(const char* text);
    void scanFile(FILE* file);

    // Runs the parser over the input, with the scanner's syntax `syntax`
    // (a SyntaxMask), `startToken` returned before any input (0 for none)
    // and a first text segment from `path`. Answers the parser's result (0
    // accepted, otherwise failed).
    int parse(int syntax, int startToken, const char* path);

    // The next token of the input, its value in `value` and its span in
    // `span` and `tokenSpan`. A pending start token comes first.
    int nextToken(ParserValue* value, ParserSpan* span);

    // Source positions of the running parse. `beginSegment` starts a text
    // segment at the builder's position (line 1, offset 0, the element
    // path) and makes its empty first span the token span; `step` steps over
    // a lexeme of `length` characters and answers the position before it;
    // `countLines` adds lines after a newline lexeme; `reportSyntaxError`
    // reports `message` at the last lexeme.
    void beginSegment(const char* path);
    int32_t step(size_t length);
    void countLines(uint32_t count);
    void reportSyntaxError(const char* message);

    // Memory of the parser's stacks once they outgrow their initial room,
    // held here so that an exception leaving the parser does not leak it.
    // No memory for a stack is std::bad_alloc, never a full stack.
    void* allocateStack(size_t bytes);
    void freeStack(void* block) noexcept;

    ParserBuilder& builder;
    int syntax = 0;        // SyntaxMask of the parse
    int pendingStart = 0;  // token returned before any input; 0 for none
    ParserSpan tokenSpan{0, 0};  // of the last lexeme
    // The current text segment: characters since its start, its line, and
    // the path of the XML element it came from.
    uint32_t offset = 0;
    uint32_t line = 1;
    std::string path;
    TextStore texts;  // identifier texts of the parse
    // In a comment, runs of plain characters are one lexeme; an unclosed
    // comment is reported at its last character.
    bool lastCommentLexemeWasRun = false;
    // The scanner's memory and the parser's stacks.
    ParseMemory memory;

private:
    // A fresh scanner in its normal start condition, without input.
    void restartScanner();

    void* scanner_ = nullptr;  // the scanner generator's own state; null when none could be made
};

}  // namespace VORN::parser
