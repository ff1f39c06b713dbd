#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

#include "base/Bug.h"
#include "zones/BoundOverflow.h"

namespace model {

// A limit of the runtime tables was hit (too many locations or clocks, a
// variable declared twice). The message is formatted printf-style and cut to
// 255 characters; model text only ever goes in as an argument of "%s".
class RuntimeError : public base::MessageError {
public:
    explicit RuntimeError(const char* format, ...) ZELKOR_PRINTF(2, 3);
};

// A zone operation on a state would need a clock bound beyond what the zone
// library holds exactly (zones::BoundOverflow), with the library's one text
// "Clock bounds too large for the zone library". The zone is lost: whoever
// meets it drops the state. It is the runtime model's report of a model, not
// of a fault: a search ends as inconclusive, a simulation step answers with
// it, and the server goes on.
class ClockBoundsTooLarge : public RuntimeError {
public:
    ClockBoundsTooLarge();
};

// Runs a zone operation and turns the zone library's BoundOverflow into
// ClockBoundsTooLarge; answers what the operation answers.
template <typename Operation>
decltype(auto) exactZoneOperation(Operation&& operation) {
    try {
        return operation();
    } catch (const zones::BoundOverflow&) {
        throw ClockBoundsTooLarge();
    }
}

// Compiled code could not be evaluated on a state (division by zero, an array
// index or an assignment out of range). Carries the character position in the
// model text of the expression whose code failed, so that the catcher can
// name the line and column.
class CannotEvaluateExpression : public std::exception {
public:
    // Only where the expression starts is known: it ends one character on.
    CannotEvaluateExpression(const char* message, uint32_t position);
    // The whole span of the expression, start to end.
    CannotEvaluateExpression(const char* message, uint32_t position, uint32_t end);
    const char* what() const noexcept override { return message_.c_str(); }

    // The start position in the model text of the failing expression.
    uint32_t getExpression() const { return position_; }
    // Where it ends (exclusive).
    uint32_t getEnd() const { return end_; }

private:
    std::string message_;
    uint32_t position_;
    uint32_t end_;
};

// The server hands its error stream over before it loads a model; the runtime
// model keeps it for whoever needs to report, and writes nothing to it itself.
void setErrorStream(std::ostream* stream);
std::ostream* errorStream();

}  // namespace model
