#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/Random48.h"
#include "server/CommandLoop.h"
#include "server/Server.h"
#include "tests/fuzz/DiscardingStream.h"
#include "tests/fuzz/Harnesses.h"


namespace fuzz {

namespace {

// The input as a read-only stream; no copy, no file descriptor.
struct InputCursor {
    const uint8_t* data;
    size_t size;
    size_t at;
};

ssize_t readInput(void* cookie, char* buffer, size_t size) {
    auto* cursor = static_cast<InputCursor*>(cookie);
    const size_t count = std::min(size, cursor->size - cursor->at);
    if (count > 0) std::memcpy(buffer, cursor->data + cursor->at, count);
    cursor->at += count;
    return static_cast<ssize_t>(count);
}

}  // namespace

int fuzzProtocol(const uint8_t* data, size_t size) {
    InputCursor cursor{data, size, 0};
    FILE* in = fopencookie(&cursor, "r", cookie_io_functions_t{readInput, nullptr, nullptr, nullptr});
    FILE* out = openDiscardingStream();
    if (in == nullptr || out == nullptr) std::abort();
    // The random search orders repeat from input to input.
    search::random48::seed(1);
    int status = 0;
    {
        server::Server server({in, out});
        status = server::runCommandLoop(server);
    }
    std::fclose(in);
    std::fclose(out);
    // 1 is an exception no client input may cause.
    if (status != 0) std::abort();
    return 0;
}

}  // namespace fuzz
