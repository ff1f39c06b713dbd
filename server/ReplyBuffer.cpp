#include "server/ReplyBuffer.h"

#include <string_view>


namespace server {

void ReplyBuffer::sendTo(FILE* out) {
    const std::string_view composed = text_.view();
    if (!composed.empty()) std::fwrite(composed.data(), 1, composed.size(), out);
    text_.str({});
}

}  // namespace server
