#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/Protocol.h"

namespace server_test {

// An in-memory stream pair: `input` is what the server reads, and what it
// writes is collected for output().
class Streams {
public:
    explicit Streams(const std::string& input) : input_(input) {
        in = input_.empty() ? fmemopen(nullptr, 1, "r") : fmemopen(input_.data(), input_.size(), "r");
        out = open_memstream(&buffer_, &size_);
    }
    ~Streams() {
        std::fclose(in);
        std::fclose(out);
        std::free(buffer_);
    }
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

    server::Channel channel() const { return {in, out}; }
    std::string output() {
        std::fflush(out);
        return published();
    }
    // What the server's flushes have made visible so far, without flushing.
    std::string published() const { return buffer_ == nullptr ? std::string() : std::string(buffer_, size_); }
    FILE* in;
    FILE* out;

private:
    std::string input_;
    char* buffer_ = nullptr;
    size_t size_ = 0;
};

}  // namespace server_test
