/*
 * Builds the runtime model's exceptions and keeps one error stream pointer shared by the whole
 * program.
 */
#include "model/RuntimeError.h"

#include <cstdarg>

namespace model {

RuntimeError::RuntimeError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

ClockBoundsTooLarge::ClockBoundsTooLarge() : RuntimeError("%s", zones::kBoundOverflowMessage) {}

// A start of 7 gives the span from 7 to 8, end excluded.
CannotEvaluateExpression::CannotEvaluateExpression(const char* message, uint32_t position)
    : CannotEvaluateExpression(message, position, position + 1) {}

CannotEvaluateExpression::CannotEvaluateExpression(const char* message, uint32_t position, uint32_t end)
    : message_(message), position_(position), end_(end) {}

namespace {
// Null until setErrorStream is called; the stream is not owned and must outlive its use.
std::ostream* registeredErrorStream = nullptr;
}

void setErrorStream(std::ostream* stream) { registeredErrorStream = stream; }

std::ostream* errorStream() { return registeredErrorStream; }

}  // namespace model
