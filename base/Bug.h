#pragma once

#include <cstdarg>
#include <exception>

// Printf-style formatting attribute: a message constructor marked with it
// gets its format checked, and a non-literal format fails the build.
#define ZELKOR_PRINTF(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))

namespace base {

// Formats `format` with `arguments` into `buffer` of `size` bytes: output
// beyond size-1 characters is cut and the text is always terminated.
void formatMessageV(char* buffer, unsigned size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// Root of the exceptions that carry a message of at most 255 characters in
// a fixed buffer (no allocation while an error is being reported). Derived
// classes format their message in their printf-style constructor.
class MessageError : public std::exception {
public:
    static constexpr unsigned kMessageSize = 256;
    const char* what() const noexcept override { return message_; }

protected:
    MessageError() { message_[0] = '\0'; }
    // Formats the message; longer output is cut to 255 characters.
    void formatMessage(const char* format, va_list arguments) __attribute__((format(printf, 2, 0))) {
        formatMessageV(message_, kMessageSize, format, arguments);
    }
    // Takes `text` literally, cut to 255 characters.
    void copyMessage(const char* text);

private:
    char message_[kMessageSize];
};

// An internal inconsistency. Never caught below the command loop, which
// reports it and ends the process. Client or model text only ever goes in
// as an argument of "%s", never as the format.
class Bug : public MessageError {
public:
    explicit Bug(const char* format, ...) ZELKOR_PRINTF(2, 3);
};

}  // namespace base
