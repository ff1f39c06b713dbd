#pragma once

// The waiting orders of the passed/waiting lists: in which order the waiting
// states are explored. An order holds keys only (the state set's handles of
// stored entries, alone or with the state's bit index in the bit-state
// list); the states stay in the set.

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "model/GlobalState.h"
#include "pipeline/Connectable.h"
#include "search/sets/StateSet.h"
#include "search/lists/WaitingOrderRing.h"

namespace search {

// The waiting item of the bit-state list: the state's bit index and its key.
using BitStateKey = std::pair<unsigned int, StateKey>;

// The priority of a waiting state: smaller is explored first.
using PriorityFunction = int (*)(const model::GlobalState*);

// Order kinds as the list factories number them.
enum OrderKind { QueueOrderKind = 0, StackOrderKind = 1, PriorityOrderKind = 2 };

template <class T>
class StateOrder : public pipeline::Connectable {
public:
    // Adds an item; `state` is the state the key stands for, which only the
    // priority order reads.
    virtual void push(model::GlobalState* state, const T* item) = 0;
    // Takes the next item into `out`; false, with `out` unchanged, when the
    // order is empty.
    virtual bool pop(T* out) = 0;
    virtual int size() = 0;
    // A new, empty order of the same kind and settings; the caller owns it.
    virtual std::unique_ptr<StateOrder> clone() = 0;
};

// Breadth first: items leave in the order they came. Ignores every key.
template <class T>
class QueueOrder : public StateOrder<T> {
public:
    void push(model::GlobalState* state, const T* item) override;
    bool pop(T* out) override;
    int size() override { return static_cast<int>(items_.size()); }
    std::unique_ptr<StateOrder<T>> clone() override { return std::make_unique<QueueOrder>(); }

private:
    WaitingOrderRing<T> items_;
};

// Depth first, with a breadth-first helper. Ignores every key.
//
// Three takes in four are depth first: the newest item of the stack, whose
// successors go onto the stack, so that one branch is followed at a time.
// The fourth is the helper's: the shallowest waiting item (fewest steps
// from the first item pushed), from the front of the helper's queue or the
// bottom of the stack, whichever lies nearer the start; its successors go to
// the back of the queue, behind the branch. When the stack is empty the
// queue's first item begins a new branch.
//
// Why: a search over zones drops a state that a stored one covers, and a
// state explored before the larger one that covers it costs its whole
// subtree. Plain depth first pays that price in full where a branch widens a
// zone a little at a time: two loops that reset clocks at bounds one apart
// widen a difference by one a round, and depth first follows every round
// (millions, for constants near 10^6) before the constants let the bound
// go, where breadth first meets the zone covering them all a few steps from
// the start. Breadth first meets a covering zone at the least depth at which
// it lies; the helper takes waiting items in that order too, at a quarter of
// the pace, so the search meets such a zone after about four times the
// takes breadth first makes before it, whatever the branch being followed
// does meanwhile. That is no bound on a whole search, only what it tends
// to: the states that wait are not breadth first's (a branch stores zones
// breadth first never meets, which cover others or not). On random
// networks of many clocks depth first visits 2 to 4.4 times breadth
// first's states under the same trace option, plain depth first 3.7 to 136
// times or no answer within a minute. Where no such zone exists depth
// first keeps its order three takes in four, and its memory: the helper's queue holds the
// successors of a quarter of the states, at most, beside the stack.
//
// Worst case known: a model whose depth-first branches never meet a state
// another branch covers, and whose breadth-first frontier is wide (many
// independent processes): the helper then only adds breadth first's
// frontier, a quarter of it at a time, to the stack's memory, and about
// a quarter of the takes follow no branch.
template <class T>
class StackOrder : public StateOrder<T> {
public:
    // Takes, of every kDepthFirstTakes + 1, that follow the branch.
    static constexpr long kDepthFirstTakes = 3;

    void push(model::GlobalState* state, const T* item) override;
    bool pop(T* out) override;
    int size() override { return static_cast<int>(stack_.size() + queue_.size()); }
    std::unique_ptr<StateOrder<T>> clone() override { return std::make_unique<StackOrder>(); }

private:
    struct Item {
        T item;
        // Steps from the first item pushed since the order was last empty.
        int depth;
    };

    // Takes `item`: the successors pushed next are one step deeper, and go
    // to the queue when the take was the helper's.
    void took(const Item& item, bool helper);

    WaitingOrderRing<Item> stack_;
    WaitingOrderRing<Item> queue_;
    long takes_ = 0;
    int lastDepth_ = -1;
    bool lastByHelper_ = false;
};

// Smallest priority first; within one priority the newest first, unless
// randomisation sends each new item to the back on an odd draw of the
// process-wide generator (search/Random48.h). Reads keys::PRIORITYFUNCTION
// (the priority function) and keys::RANDOMISE (set when the
// value is not null). `push` without a priority function throws Bug
// "Priority order has no priority function".
template <class T>
class PriorityOrder : public StateOrder<T> {
public:
    void setProperty(const char* key, const void* value) override;
    void push(model::GlobalState* state, const T* item) override;
    bool pop(T* out) override;
    int size() override { return total_; }
    // Same priority function and randomise flag, no items.
    std::unique_ptr<StateOrder<T>> clone() override;

    PriorityFunction priorityFunction() const { return priority_; }
    bool randomised() const { return randomise_; }
    // Distinct priorities currently waiting.
    std::size_t priorityCount() const { return lists_.size(); }

private:
    int total_ = 0;
    std::map<int, WaitingOrderRing<T>> lists_;
    bool randomise_ = false;
    PriorityFunction priority_ = nullptr;
};

// A new order of the kind (0 queue, 1 stack, 2 priority); null for any
// other kind. The caller owns it.
template <class T>
std::unique_ptr<StateOrder<T>> makeStateOrder(int kind);

extern template class QueueOrder<StateKey>;
extern template class QueueOrder<BitStateKey>;
extern template class StackOrder<StateKey>;
extern template class StackOrder<BitStateKey>;
extern template class PriorityOrder<StateKey>;
extern template class PriorityOrder<BitStateKey>;
extern template std::unique_ptr<StateOrder<StateKey>> makeStateOrder<StateKey>(int kind);
extern template std::unique_ptr<StateOrder<BitStateKey>> makeStateOrder<BitStateKey>(int kind);

}  // namespace search
