#pragma once

// The model documents the XML tests share: a small sender/receiver model and
// variants of it made by replacing pieces of its text.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

inline const std::string kSenderReceiver = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>clock x;
int[0,5] n;
chan go;</declaration>
<template>
<name>Sender</name>
<parameter>const int limit</parameter>
<location id="s0"><name>Idle</name><label kind="invariant">x &lt;= 3</label></location>
<location id="s1"><name>Sent</name></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/>
<label kind="guard">x &gt;= 1 &amp;&amp; n &lt; limit</label>
<label kind="synchronisation">go!</label>
<label kind="assignment">n = n + 1</label></transition>
<transition><source ref="s1"/><target ref="s0"/>
<label kind="assignment">x = 0</label></transition>
</template>
<template>
<name>Receiver</name>
<location id="r0"><name>Wait</name></location>
<init ref="r0"/>
<transition><source ref="r0"/><target ref="r0"/>
<label kind="synchronisation">go?</label></transition>
</template>
<instantiation>S = Sender(2);</instantiation>
<system>system S, Receiver;</system>
</nta>
)";

using Edit = std::pair<std::string, std::string>;

// `text` with each edit's first text replaced by its second, in order; an
// edit whose text is not there is a fault of the test.
inline std::string edited(std::string text, const std::vector<Edit>& edits) {
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        if (at == std::string::npos) throw std::logic_error("fixture text not found: " + from);
        text.replace(at, from.size(), to);
    }
    return text;
}

// `text` with every line ending in a carriage return and a newline.
inline std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A file in /tmp holding `content`, removed with the object.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content) {
        const int fd = mkstemp(path_);
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        close(fd);
        if (!written) throw std::runtime_error("writing a temporary file failed");
    }
    ~TemporaryFile() { std::remove(path_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const char* path() const { return path_; }

private:
    char path_[32] = "/tmp/zelkor-xml-test-XXXXXX";
};

// Sends what is written to standard error (the file descriptor, so libxml2's
// writes too) into a temporary file while it lives; text() reads it back.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        if (file_ == nullptr || saved_ < 0) throw std::runtime_error("cannot capture standard error");
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorCapture() {
        restore();
        std::fclose(file_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture and returns everything written during it.
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c = std::getc(file_); c != EOF; c = std::getc(file_)) out += static_cast<char>(c);
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

}  // namespace testing_support
