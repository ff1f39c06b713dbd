#pragma once

#include <cstdio>

namespace fuzz {

// A stream open for writing that drops whatever is written to it: the
// harnesses' replies are compared by the session tests, not here. Null when
// the C library cannot make one. The caller closes it.
FILE* openDiscardingStream();

}  // namespace fuzz
