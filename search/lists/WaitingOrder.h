#pragma once

// The waiting orders of the passed/waiting lists: in which order the waiting
// states are explored. An order holds keys only (the state set's handles of
// stored entries, alone or with the state's bit index in the bit-state
// list); the states stay in the set.

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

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

// Depth first: the newest item leaves first. Ignores every key.
//
// Plain depth first can cost many times breadth first's states where a
// branch widens a zone a little at a time, and breadth first many times
// depth first's where the goal lies deep along one branch: the model
// checker's orders 1 and 2 race this order against the queue (see
// RacingPassedWaitingList.h) rather than mix the two in one order.
template <class T>
class StackOrder : public StateOrder<T> {
public:
    void push(model::GlobalState* state, const T* item) override;
    bool pop(T* out) override;
    int size() override { return static_cast<int>(items_.size()); }
    std::unique_ptr<StateOrder<T>> clone() override { return std::make_unique<StackOrder>(); }

private:
    WaitingOrderRing<T> items_;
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
