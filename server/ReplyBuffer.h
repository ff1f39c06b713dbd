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
class ReplyBuffer {
public:
    std::ostream& text() { return text_; }

    template <class T>
    ReplyBuffer& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

    // Writes everything composed so far to `out` and empties the buffer.
    void sendTo(FILE* out);

private:
    std::ostringstream text_;
};

}  // namespace server
