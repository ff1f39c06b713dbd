#include "base/Bug.h"

#include <cstdio>

namespace base {

void formatMessageV(char* buffer, unsigned size, const char* format, va_list arguments) {
    std::vsnprintf(buffer, size, format, arguments);
}

}  // namespace base

Bug::Bug(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    base::formatMessageV(message_, kMessageSize, format, arguments);
    va_end(arguments);
}
