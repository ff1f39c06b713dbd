#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace VORN::parser {

// Keeps the identifier texts of one parse, whole and NUL-terminated, at
// addresses that stay valid until `clear`. Texts are packed into blocks, so
// a token costs no allocation of its own.
class TextStore {
public:
    // A copy of `length` characters at `text`, after `prefix` when it is not
    // NUL.
    const char* keep(const char* text, size_t length, char prefix = '\0');
    // Forgets every text; keeps the first block for the next parse.
    void clear();

private:
    static constexpr size_t kBlockSize = 16384;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = kBlockSize;  // of the last block; full before the first
};

}  // namespace VORN::parser
