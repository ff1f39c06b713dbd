/*
 * Composes the exception's message from a printf-style format and its arguments.
 */
#include "server/ProtocolError.h"

ProtocolError::ProtocolError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}
