#include "server/ProtocolError.h"

#include <cstring>

ProtocolError::ProtocolError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    base::formatMessageV(message_, kMessageSize, format, arguments);
    va_end(arguments);
}

InputError::InputError(const char* text) {
    std::strncpy(message_, text, kMessageSize - 1);
    message_[kMessageSize - 1] = '\0';
}
