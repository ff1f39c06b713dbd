#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

#include "base/Bug.h"

namespace model {

// A limit of the runtime tables was hit (too many locations or clocks, a
// variable declared twice). The message is formatted printf-style and cut to
// 255 characters; model text only ever goes in as an argument of "%s".
class RuntimeError : public base::MessageError {
public:
    explicit RuntimeError(const char* format, ...) ZELKOR_PRINTF(2, 3);
};

// Compiled code could not be evaluated on a state (division by zero, an array
// index or an assignment out of range). Carries the character position in the
// model text of the expression whose code failed, so that the catcher can
// name the line and column.
class CannotEvaluateExpression : public std::exception {
public:
    CannotEvaluateExpression(const char* message, uint32_t position);
    const char* what() const noexcept override { return message_.c_str(); }

    // The start position in the model text of the failing expression.
    uint32_t getExpression() const { return position_; }

private:
    std::string message_;
    uint32_t position_;
};

// The server hands its error stream over before it loads a model; the runtime
// model keeps it for whoever needs to report, and writes nothing to it itself.
void setErrorStream(std::ostream* stream);
std::ostream* errorStream();

}  // namespace model
