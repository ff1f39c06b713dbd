#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "pipeline/Adapters.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace search {

// Reorders the successors of one state before they reach the passed/waiting
// list. The search makes it the observer of an ObservableFilter wrapped
// around the transition filter: while one state is expanded, every item that
// reaches `put` is buffered (and answered true); when the expansion is over,
// `after` flushes the buffer downstream in the filter's own order.
//
// The buffer holds the states of one expansion only. `init` and the
// destructor release whatever an abandoned run left in it; a flush whose
// output throws releases the items not yet passed on and leaves the buffer
// empty.
class SortingFilter : public pipeline::AbstractFilter<TransitionItem, TransitionItem>,
                      public pipeline::ObservableFilter<model::GlobalState>::Observer {
public:
    bool before(model::GlobalState*) override { return true; }
    bool after(bool accepted) override { return flush(accepted); }

    // Passes the buffered items on in this filter's order and empties the
    // buffer; `accepted` is the answer the observed filter gave.
    virtual bool flush(bool accepted) = 0;

    // A buffered item: its state stays the buffer's until it is passed on.
    struct BufferedItem {
        model::HeldState state;
        model::ConstEdgeArray edges;
    };
};

// A random order in which no item keeps its place: item i is exchanged with
// item (random48::draw() mod i) for i = 1 to n - 1, which makes the permutation a
// single cycle. Always answers true.
class RandomSortingFilter : public SortingFilter {
public:
    RandomSortingFilter() = default;
    RandomSortingFilter(const RandomSortingFilter&) = delete;
    RandomSortingFilter& operator=(const RandomSortingFilter&) = delete;

    void init() override;
    bool put(TransitionItem* item) override;
    bool flush(bool accepted) override;

    int buffered() const { return static_cast<int>(buffer_.size()); }

private:
    std::vector<BufferedItem> buffer_;
};

// Highest cost first, ties broken by a random draw per item. Takes its cost
// function from keys::PRUNING (a state costs 0 without one). Answers the
// answer given to the flush. Nothing registers or creates it.
class CostSortingFilter : public SortingFilter {
public:
    CostSortingFilter() = default;
    CostSortingFilter(const CostSortingFilter&) = delete;
    CostSortingFilter& operator=(const CostSortingFilter&) = delete;

    void setProperty(const char* key, const void* value) override;
    void init() override;
    bool put(TransitionItem* item) override;
    bool flush(bool accepted) override;

private:
    struct Entry {
        int32_t cost;
        int32_t random;
        BufferedItem item;
    };
    model::CostFunction cost_ = nullptr;
    std::vector<Entry> buffer_;
};

std::unique_ptr<RandomSortingFilter> makeRandomSortingFilter();

}  // namespace search
