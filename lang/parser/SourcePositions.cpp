/*
 * Records segment starts and moves the builder's text position.
 */
#include "lang/parser/SourcePositions.h"

namespace VORN {

void startSegment(ParserBuilder& builder, const char* path) {
    builder.recordPosition(static_cast<uint32_t>(builder.textPosition()), 0, 1, path);
}

int32_t stepPosition(ParserBuilder& builder, size_t length) {
    const int32_t before = builder.textPosition();
    builder.advanceTextPosition(length);
    // Read back for the half-open span: 3 characters from position 10 mark 10 to 13.
    const int32_t after = builder.textPosition();
    builder.markSpan(before, after);
    return before;
}

}  // namespace VORN
