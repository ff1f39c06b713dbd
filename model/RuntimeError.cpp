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

CannotEvaluateExpression::CannotEvaluateExpression(const char* message, uint32_t position)
    : message_(message), position_(position) {}

namespace {
std::ostream* registeredErrorStream = nullptr;
}

void setErrorStream(std::ostream* stream) { registeredErrorStream = stream; }

std::ostream* errorStream() { return registeredErrorStream; }

}  // namespace model
