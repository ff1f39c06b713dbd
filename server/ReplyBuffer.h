#pragma once

#include <cstdio>
#include <ostream>
#include <sstream>

namespace server {

// A reply, or the part of one that must go out whole or not at all, composed
// in memory. Writers that speak std::ostream (GlobalState::writeTo,
// Edge::printId) fill it directly, so nothing of the reply goes through a
// second buffer beside the channel's. `sendTo` writes what was composed with
// one fwrite, behind whatever the handler wrote to the channel before, so the
// reply keeps its order; a handler that fails before `sendTo` has written
// nothing of it.
//
// A buffer that cannot grow takes no more text: the stream goes bad, as
// streams do, and the writers' further output is lost. Such a reply is never
// sent in part: `sendTo` then writes nothing and throws std::bad_alloc, which
// the command loop answers with the out-of-memory reply in its place.
class ReplyBuffer {
public:
    std::ostream& text() { return text_; }

    template <class T>
    ReplyBuffer& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

    // Writes everything composed so far to `out` and empties the buffer.
    // Throws std::bad_alloc, writing nothing and keeping the buffer as it
    // is, when part of the text could not be taken.
    void sendTo(FILE* out);

private:
    std::ostringstream text_;
};

}  // namespace server
