#pragma once

#include "base/Bug.h"

namespace verifier {

// A model and options the model checker cannot search together (a fastest
// trace over difference constraints). The message is formatted printf-style
// and cut to 255 characters; the client's text only ever goes in as an
// argument of "%s".
class SystemException : public base::MessageError {
public:
    explicit SystemException(const char* format, ...) ZELKOR_PRINTF(2, 3);
};

}  // namespace verifier
