#include "search/SortingFilter.h"

#include <algorithm>

#include "search/JobOptionKeys.h"
#include "search/Random48.h"

using namespace model;

namespace search {

namespace {

TransitionItem& itemOf(TransitionItem& item) { return item; }

template <class Entry>
TransitionItem& itemOf(Entry& entry) {
    return entry.item;
}

// Releases the states of the buffered items and empties the buffer.
template <class Buffer>
void releaseAll(Buffer& buffer) {
    for (auto& entry : buffer) itemOf(entry).first->release();
    buffer.clear();
}

// Passes the buffered items on in buffer order, ignoring the answers, and
// empties the buffer. When the output throws, the item it threw on is its
// own, and the items after it are released.
template <class Buffer>
void passAll(pipeline::Sink<TransitionItem>* output, Buffer& buffer) {
    size_t next = 0;
    try {
        while (next < buffer.size()) output->put(&itemOf(buffer[next++]));
    } catch (...) {
        for (; next < buffer.size(); ++next) itemOf(buffer[next]).first->release();
        buffer.clear();
        throw;
    }
    buffer.clear();
}

}  // namespace

RandomSortingFilter::~RandomSortingFilter() { releaseAll(buffer_); }

void RandomSortingFilter::init() { releaseAll(buffer_); }

bool RandomSortingFilter::put(TransitionItem* item) {
    try {
        buffer_.push_back(*item);
    } catch (...) {
        item->first->release();
        throw;
    }
    return true;
}

bool RandomSortingFilter::flush(bool) {
    for (size_t i = 1; i < buffer_.size(); ++i) {
        size_t j = static_cast<size_t>(static_cast<unsigned long>(random48::draw()) % i);
        std::swap(buffer_[i], buffer_[j]);
    }
    passAll(output, buffer_);
    return true;
}

CostSortingFilter::~CostSortingFilter() { releaseAll(buffer_); }

void CostSortingFilter::setProperty(const char* key, const void* value) {
    if (key == keys::PRUNING) cost_ = keys::PRUNING.read(value);
}

void CostSortingFilter::init() { releaseAll(buffer_); }

bool CostSortingFilter::put(TransitionItem* item) {
    int32_t random = static_cast<int32_t>(random48::draw());
    try {
        int32_t cost = cost_ != nullptr ? cost_(item->first) : 0;
        buffer_.push_back({cost, random, *item});
    } catch (...) {
        item->first->release();
        throw;
    }
    return true;
}

bool CostSortingFilter::flush(bool accepted) {
    // Highest cost first; among equal costs the higher draw first.
    std::sort(buffer_.begin(), buffer_.end(), [](const Entry& a, const Entry& b) {
        return a.cost != b.cost ? a.cost > b.cost : a.random > b.random;
    });
    passAll(output, buffer_);
    return accepted;
}

RandomSortingFilter* makeRandomSortingFilter() { return new RandomSortingFilter; }

}  // namespace search
