#pragma once

#include <exception>

#include "base/Bug.h"

// Malformed client input. The command loop answers it with "error", the
// message and "." and reads the next command.
class ProtocolError : public std::exception {
public:
    static constexpr unsigned kMessageSize = 256;
    explicit ProtocolError(const char* format, ...) ZELKOR_PRINTF(2, 3);
    const char* what() const noexcept override { return message_; }

private:
    char message_[kMessageSize];
};

// A property text that failed to parse: carries its first error message,
// taken literally and cut to 255 characters.
class InputError : public std::exception {
public:
    static constexpr unsigned kMessageSize = 256;
    explicit InputError(const char* text);
    const char* what() const noexcept override { return message_; }

private:
    char message_[kMessageSize];
};
