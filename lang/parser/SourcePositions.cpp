#include "lang/parser/SourcePositions.h"

#include "lang/parser/ScannerState.h"

namespace VORN {

using parser::scanner;

void startSegment(ParserBuilder& builder, const char* path) {
    const int32_t position = builder.textPosition();
    scanner.line = 1;
    scanner.offset = 0;
    scanner.path = path;
    scanner.tokenSpan = parser::ParserSpan(position, position);
    builder.recordPosition(static_cast<uint32_t>(position), 0, 1, scanner.path.c_str());
}

int32_t stepPosition(ParserBuilder& builder, size_t length) {
    const int32_t before = builder.textPosition();
    builder.advanceTextPosition(length);
    const int32_t after = builder.textPosition();
    builder.markSpan(before, after);
    scanner.offset += static_cast<uint32_t>(length);
    return before;
}

void countLines(ParserBuilder& builder, uint32_t count) {
    scanner.line += count;
    builder.recordPosition(static_cast<uint32_t>(builder.textPosition()), scanner.offset,
                           scanner.line, scanner.path.c_str());
}

void reportSyntaxError(const char* message) {
    ParserBuilder& builder = *scanner.builder;
    builder.markSpan(scanner.tokenSpan.start, scanner.tokenSpan.end);
    builder.reportError(message);
}

}  // namespace VORN
