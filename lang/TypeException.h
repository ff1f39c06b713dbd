#pragma once

#include <exception>
#include <ostream>

#include "base/Bug.h"

namespace VORN {

// A fault in a model. Readers and builders catch it and record its message
// as an error at the current span; model text only ever enters as a "%s"
// argument, never as the format.
class TypeException : public base::MessageError {
public:
    explicit TypeException(const char* format, ...) ZELKOR_PRINTF(2, 3);
};

std::ostream& operator<<(std::ostream& out, const TypeException& exception);

}  // namespace VORN
