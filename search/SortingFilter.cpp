#include "search/SortingFilter.h"

#include <algorithm>

#include "base/ScopeExit.h"
#include "search/JobOptionKeys.h"
#include "search/Random48.h"

using namespace model;

namespace search {

namespace {

SortingFilter::BufferedItem& itemOf(SortingFilter::BufferedItem& item) { return item; }

template <class Entry>
SortingFilter::BufferedItem& itemOf(Entry& entry) {
    return entry.item;
}

// Passes the buffered items on in buffer order, ignoring the answers, and
// empties the buffer. When the output throws, the item it threw on is its
// own, and the items after it go back to their pool with the buffer.
template <class Buffer>
void passAll(pipeline::Sink<TransitionItem>* output, Buffer& buffer) {
    base::ScopeExit emptied([&buffer] { buffer.clear(); });
    for (size_t next = 0; next < buffer.size(); ++next) {
        SortingFilter::BufferedItem& held = itemOf(buffer[next]);
        TransitionItem item{held.state.handOver(), held.edges};
        output->put(&item);
    }
}

}  // namespace

void RandomSortingFilter::init() { buffer_.clear(); }

bool RandomSortingFilter::put(TransitionItem* item) {
    buffer_.push_back({HeldState(item->first), item->second});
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

void CostSortingFilter::setProperty(const char* key, const void* value) {
    if (key == keys::PRUNING) cost_ = keys::PRUNING.read(value);
}

void CostSortingFilter::init() { buffer_.clear(); }

bool CostSortingFilter::put(TransitionItem* item) {
    HeldState state(item->first);
    int32_t random = static_cast<int32_t>(random48::draw());
    int32_t cost = cost_ != nullptr ? cost_(item->first) : 0;
    buffer_.push_back({cost, random, {std::move(state), item->second}});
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

std::unique_ptr<RandomSortingFilter> makeRandomSortingFilter() { return std::make_unique<RandomSortingFilter>(); }

}  // namespace search
