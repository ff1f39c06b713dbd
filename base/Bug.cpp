/*
 * Writes an exception's text into its fixed buffer, either formatted or copied literally.
 */
#include "base/Bug.h"

#include <cstdio>
#include <cstring>

namespace base {

void formatMessageV(char* buffer, unsigned size, const char* format, va_list arguments) {
    std::vsnprintf(buffer, size, format, arguments);
}

void MessageError::copyMessage(const char* text) {
    std::strncpy(message_, text, kMessageSize - 1);
    // strncpy writes no terminator when the text has 255 or more characters.
    message_[kMessageSize - 1] = '\0';
}

Bug::Bug(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

}  // namespace base
