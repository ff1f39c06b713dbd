#pragma once

// Passed lists remember states without a waiting order: `put` lets a
// (state, transition) pair through only when no remembered state covers the
// state, and a state is remembered only when its owner `add`s it. The
// liveness checks use them to avoid exploring covered states twice.

#include <memory>
#include <vector>

#include "model/HeldState.h"
#include "pipeline/Connectable.h"
#include "search/sets/StateBit.h"
#include "search/sets/StateSet.h"
#include "search/TransitionItem.h"
#include "search/lists/WaitingOrder.h"

namespace search {

class PassedList : public pipeline::AbstractFilter<TransitionItem, TransitionItem> {
public:
    // Forgets every remembered state.
    virtual void clear() = 0;
    // Remembers a copy of the state; the caller keeps the state.
    virtual void add(model::GlobalState* state) = 0;
};

// A passed list over a state set, which it owns. `init`, `finish` and
// `setProperty` go to the set.
template <class Key>
class SimplePassedList : public PassedList {
public:
    explicit SimplePassedList(std::unique_ptr<StateSet<Key>> set) : set_(std::move(set)) {}

    void init() override { set_->init(); }
    void finish() override { set_->finish(); }
    void setProperty(const char* key, const void* value) override { set_->setProperty(key, value); }

    // A covered state goes back to its pool (false); any other pair goes on.
    // A set that merges zones may have widened the state's zone.
    bool put(TransitionItem* item) override {
        model::HeldState state(item->first);
        if (set_->contains(state.get())) return false;
        item->first = state.handOver();
        return output->put(item);
    }
    void add(model::GlobalState* state) override { set_->insert(state, false, nullptr, false); }
    // No entry is locked or marked, so all go.
    void clear() override { set_->purge(); }

    StateSet<Key>& set() { return *set_; }

private:
    std::unique_ptr<StateSet<Key>> set_;
};

// A passed list that keeps one bit per remembered state: two states with
// the same bit are taken as one.
//
// keys::PASSEDSIZE (int) replaces the bit count; a count equal to the
// current one keeps the table and its bits, another drops the table, which
// the next `init` makes anew.
class BitStatePassedList : public PassedList {
public:
    BitStatePassedList() = default;

    void setProperty(const char* key, const void* value) override;
    // Makes the table when there is none. Throws Bug "Bit table size must be
    // positive" unless the bit count is above 0.
    void init() override;
    // A state whose bit is set goes back to its pool (false); any other pair
    // goes on. The bit is not set.
    bool put(TransitionItem* item) override;
    void add(model::GlobalState* state) override;
    void clear() override;

    int bitCount() const { return bitCount_; }

private:
    uint32_t bitOf(const model::GlobalState& state);

    int bitCount_ = 65536;
    std::unique_ptr<BitTable> table_;
    std::vector<uint32_t> scratch_;
};

// The factories of the liveness checks.
std::unique_ptr<SimplePassedList<StateKey>> makeStoragePassedList();
std::unique_ptr<SimplePassedList<StateKey>> makeConvexHullPassedList();
std::unique_ptr<BitStatePassedList> makeBitStatePassedList();
// A simple passed list over a set the caller made (and hands over).
std::unique_ptr<SimplePassedList<StateKey>> makeSimplePassedList(std::unique_ptr<StateSet<StateKey>> set);

}  // namespace search
