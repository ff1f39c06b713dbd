#pragma once

#include <exception>

#include "base/Bug.h"

// Malformed client input. The command loop answers it with "error", the
// message and "." and reads the next command.
class ProtocolError : public base::MessageError {
public:
    explicit ProtocolError(const char* format, ...) ZELKOR_PRINTF(2, 3);
};

// A property text that failed to parse: carries its first error message,
// taken literally and cut to 255 characters.
class InputError : public base::MessageError {
public:
    explicit InputError(const char* text) { copyMessage(text); }
};
