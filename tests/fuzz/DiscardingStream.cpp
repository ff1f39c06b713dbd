/*
 * Backs a stdio stream with a write callback that reports the full size, so no write looks short.
 */
#include "tests/fuzz/DiscardingStream.h"

#include <sys/types.h>

namespace fuzz {

namespace {

ssize_t discardOutput(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

}  // namespace

FILE* openDiscardingStream() {
    return fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, discardOutput, nullptr, nullptr});
}

}  // namespace fuzz
