/*
 * Builds the exception's message from a printf-style format and its arguments, and streams it
 * behind a "TypeException: " prefix.
 */
#include "lang/TypeException.h"

namespace VORN {

TypeException::TypeException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    formatMessage(format, arguments);
    va_end(arguments);
}

std::ostream& operator<<(std::ostream& out, const TypeException& exception) {
    return out << "TypeException: " << exception.what();
}

}  // namespace VORN
