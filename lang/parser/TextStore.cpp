#include "lang/parser/TextStore.h"

#include <cstring>

namespace VORN::parser {

const char* TextStore::keep(const char* text, size_t length, char prefix) {
    const size_t size = length + (prefix != '\0' ? 1 : 0) + 1;
    char* out;
    if (size > kBlockSize) {
        // An identifier longer than a block gets a block of its own, placed
        // before the current one so that the current one keeps filling.
        auto block = std::make_unique<char[]>(size);
        out = block.get();
        blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(block));
        if (blocks_.size() == 1) used_ = kBlockSize;
    } else {
        if (used_ + size > kBlockSize) {
            blocks_.push_back(std::make_unique<char[]>(kBlockSize));
            used_ = 0;
        }
        out = blocks_.back().get() + used_;
        used_ += size;
    }
    char* p = out;
    if (prefix != '\0') *p++ = prefix;
    std::memcpy(p, text, length);
    p[length] = '\0';
    return out;
}

void TextStore::clear() {
    if (blocks_.size() > 1) blocks_.resize(1);
    used_ = 0;
    if (blocks_.empty()) used_ = kBlockSize;
}

}  // namespace VORN::parser
