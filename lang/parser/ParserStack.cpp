/*
 * Hands out malloc blocks for parser stacks and lists each in liveBlocks until it is freed, so
 * that releaseParserStacks can free those still listed.
 */
#include "lang/parser/ParserStack.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace VORN::parser {

namespace {
std::vector<void*> liveBlocks;
}

void* allocateParserStack(size_t bytes) noexcept {
    void* block = std::malloc(bytes);
    if (block == nullptr) return nullptr;
    try {
        // Growing the list can throw; the block is then freed, so none is handed out unlisted.
        liveBlocks.push_back(block);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void freeParserStack(void* block) noexcept {
    auto it = std::find(liveBlocks.begin(), liveBlocks.end(), block);
    if (it != liveBlocks.end()) liveBlocks.erase(it);
    std::free(block);
}

void releaseParserStacks() noexcept {
    for (void* block : liveBlocks) std::free(block);
    liveBlocks.clear();
}

}  // namespace VORN::parser
