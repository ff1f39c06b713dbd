#pragma once

#include <cstdint>
#include <string>

#include "lang/ParserBuilder.h"
#include "lang/parser/ParserValue.h"
#include "lang/parser/TextStore.h"

namespace VORN::parser {

// The state of the one scanner of the process. One text is scanned at a
// time: the parse entry points set it up before a parse and clear it after.
struct ScannerState {
    ParserBuilder* builder = nullptr;
    int syntax = 0;        // SyntaxMask of the running parse
    int pendingStart = 0;  // token returned before any input; 0 for none
    ParserSpan tokenSpan{0, 0};  // of the last lexeme
    // The current text segment: characters since its start, its line, and
    // the path of the XML element it came from.
    uint32_t offset = 0;
    uint32_t line = 1;
    std::string path;
    TextStore texts;  // identifier texts of the running parse
};

extern ScannerState scanner;

// The source of the last edge written with one; an edge written from its
// arrow on starts there. Kept from one parse to the next.
extern std::string lastEdgeSource;

}  // namespace VORN::parser
