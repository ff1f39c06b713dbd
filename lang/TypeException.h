#pragma once

#include <exception>
#include <ostream>

#include "base/Bug.h"

namespace VORN {

// A fault in a model. Readers and builders catch it and record its message
// as an error at the current span; model text only ever enters as a "%s"
// argument, never as the format.
class TypeException : public std::exception {
public:
    static constexpr unsigned kMessageSize = 256;
    explicit TypeException(const char* format, ...) ZELKOR_PRINTF(2, 3);
    const char* what() const noexcept override { return message_; }

private:
    char message_[kMessageSize];
};

std::ostream& operator<<(std::ostream& out, const TypeException& exception);

}  // namespace VORN
