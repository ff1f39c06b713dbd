/*
 * Formats the printf-style arguments into the exception's message while it is being constructed.
 */
#include "verifier/SystemException.h"

#include <cstdarg>


namespace verifier {

SystemException::SystemException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

}  // namespace verifier
