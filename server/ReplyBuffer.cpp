#include "server/ReplyBuffer.h"

#include <new>
#include <string_view>

namespace server {

void ReplyBuffer::sendTo(FILE* out) {
    // Only a failed growth makes the stream go bad: nothing else fails on a
    // string.
    if (!text_.good()) throw std::bad_alloc();
    const std::string_view composed = text_.view();
    if (!composed.empty()) std::fwrite(composed.data(), 1, composed.size(), out);
    text_.str({});
}

}  // namespace server
