#pragma once

// The rule that a failure the client caused (through its model, its property
// or its options) is an error reply and the server goes on, in one place.
// Every handler runs the work that can fail so under `answeringClientFaults`;
// what is not the client's fault (Bug, std::logic_error, the model-language
// interpreter's exception, any other exception) passes on to the command
// loop, which ends the process, and running out of memory keeps the loop's
// own reply.

#include <cstdio>
#include <utility>

namespace server {

// Writes "error", the message and "." as their own lines; the message goes
// out whole and is never taken as a format.
void writeErrorReply(FILE* out, const char* message);

// Writes "error", "CAUGHT EXCEPTION: " and the message, "." as its own
// lines; the message goes out whole and is never taken as a format.
void writeCaughtException(FILE* out, const char* message);

// To be called in a catch (...) block: answers the exception in flight with
// writeCaughtException when the client caused it (a property too large for
// the searches as the property's own error, and clock values past what a
// zone holds or a deadlocked part past its limits as an answer about the
// state: "error", the message, "."), and rethrows any other.
void answerClientFault(FILE* out);

// Runs `work`; true when it finished. A failure the client caused is
// answered on `out` (false then), any other passes on.
template <class Work>
bool answeringClientFaults(FILE* out, Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        answerClientFault(out);
        return false;
    }
}

}  // namespace server
