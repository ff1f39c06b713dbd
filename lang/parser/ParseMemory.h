#pragma once

#include <cstddef>

namespace VORN::parser {

// The memory of one parse's scanner and parser stacks. Blocks come from the
// program's allocation functions, like all other memory, and stay listed
// here until they are given back: the scanner generator's code drops a
// block it has just made when a second allocation fails (a buffer without
// its record, a buffer lost to a failed reallocation), and the parser's
// stacks are left where they are when an exception passes. Whatever is left
// goes with this object, so a parse that runs out of memory keeps none.
class ParseMemory {
public:
    ParseMemory();
    // Frees every block still held.
    ~ParseMemory();
    ParseMemory(const ParseMemory&) = delete;
    ParseMemory& operator=(const ParseMemory&) = delete;

    // A block of `bytes` bytes, aligned for any type; null when there is no
    // memory for it, which is noted (see refused).
    void* allocate(size_t bytes) noexcept;
    // The block's contents in a block of `bytes` bytes; the old block is
    // given back. Null when there is no memory for it: the old block stays
    // listed (and goes with this object). A null block is allocated.
    void* reallocate(void* block, size_t bytes) noexcept;
    // Gives a block of any ParseMemory back; nothing for null.
    static void release(void* block) noexcept;

    // Whether an allocation was refused so far: a fatal error of the
    // scanner that follows is the program's lack of memory, not the input's
    // fault.
    bool refused() const { return refused_; }

private:
    struct Links {
        Links* previous;
        Links* next;
    };
    struct Header;

    // A ring through every block held, this object's own links its start.
    Links ring_;
    bool refused_ = false;
};

}  // namespace VORN::parser
