#pragma once

// Encodings written by the test into blocks of exactly the requested size,
// so that the sanitizer catches any word written or read past them.

#include <cstdint>
#include <memory>
#include <vector>

#include "MatrixFixture.h"
#include "ZoneAssertions.h"
#include "zones/MinGraph.h"

namespace zones::test {

// An allocator that gives exact blocks, keeps them, and records every
// request.
class RecordingAllocator {
public:
    allocator_t record() { return {this, &allocate, &release}; }

    const std::vector<uint32_t>& requests() const { return requests_; }

private:
    static int32_t* allocate(uint32_t words, void* self) {
        auto* recorder = static_cast<RecordingAllocator*>(self);
        recorder->requests_.push_back(words);
        recorder->blocks_.push_back(std::make_unique<int32_t[]>(words));
        return recorder->blocks_.back().get();
    }
    static void release(int32_t*, uint32_t, void*) {}

    std::vector<uint32_t> requests_;
    std::vector<std::unique_ptr<int32_t[]>> blocks_;
};

// One encoding of one zone, from one of the two writers.
struct Encoding {
    RecordingAllocator allocator;
    int32_t* block = nullptr;
    uint32_t offset = 0;

    mingraph_t encoded() const { return block + offset; }
    uint32_t header() const { return static_cast<uint32_t>(encoded()[0]); }
    // The encoding's words, header first, as many as it requested.
    std::vector<int32_t> words() const {
        const int32_t* end = block + allocator.requests().at(0);
        return std::vector<int32_t>(encoded(), end);
    }
};

inline std::unique_ptr<Encoding> encode(const Matrix& d, bool minimal, bool tryCells16,
                                        uint32_t offset = 0) {
    auto encoding = std::make_unique<Encoding>();
    encoding->offset = offset;
    encoding->block = dbmWriteMinGraph(d.data(), d.dim, minimal, tryCells16,
                                       encoding->allocator.record(), offset);
    return encoding;
}

inline std::unique_ptr<Encoding> encodeWithGraph(const Matrix& d, bool tryCells16,
                                                 uint32_t offset = 0) {
    auto encoding = std::make_unique<Encoding>();
    encoding->offset = offset;
    uint32_t bits[kMaxBitMatrixWords];
    const int count = dbmMinimalGraph(d.data(), d.dim, bits);
    encoding->block = dbmWriteMinGraphBits(d.data(), d.dim, bits, count, tryCells16,
                                           encoding->allocator.record(), offset);
    return encoding;
}

inline Matrix decode(mingraph_t encoded, int dim) {
    Matrix out(dim);
    dbmReadMinGraph(out.data(), encoded);
    return out;
}

}  // namespace zones::test
