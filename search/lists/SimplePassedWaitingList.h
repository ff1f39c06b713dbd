#pragma once

#include <memory>
#include <vector>

#include "search/lists/PassedWaitingList.h"
#include "search/sets/StateSet.h"
#include "search/lists/Statistics.h"
#include "search/lists/WaitingOrder.h"

namespace search {

// A passed/waiting list made of a state set, which keeps every stored state,
// and a waiting order of the set's keys. A state replaced by a covering one
// while it waits is explored once, as the covering one (its key is
// forwarded by the set).
//
// The list is itself the reference it hands out, so one waiting state is out
// at a time. keys::STATISTICS (a StatisticsCollector) makes it publish id 1
// "Size" (stored states) and id 2 "Load" (waiting states); every key also
// goes to the order and the set.
template <class Key>
class SimplePassedWaitingList : public CompoundPassedWaitingList,
                                public AbstractStatisticsProvider,
                                public GlobalStateReference {
public:
    // An enumeration of the stored states in the order of their trace
    // indices, states without one first in the set's order; itself the
    // reference it hands out, whose release does nothing. The list must
    // outlive it and must not change while it is in use.
    //
    // A search continued over the list judges its stored states against a
    // new property and stops at the first that satisfies it: taken in the
    // order the search reached them, that is the state a fresh search would
    // have stopped at, with the same trace, and no state after it is judged.
    class Enum : public StateReferenceSource, public GlobalStateReference {
    public:
        explicit Enum(StateSet<Key>& set);
        bool tryGet(GlobalStateReference** out) override;
        void get(model::GlobalState* into) override;
        void release(bool discard) override;

    private:
        StateSet<Key>& set_;
        std::vector<Key> keys_;
        size_t next_ = 0;
    };

    // Takes over the set and the order; a null order leaves the list unable
    // to run (init and put throw Bug "Passed/waiting list has no waiting
    // order").
    SimplePassedWaitingList(std::unique_ptr<StateSet<Key>> set, std::unique_ptr<StateOrder<Key>> order);
    ~SimplePassedWaitingList() override;

    void setProperty(const char* key, const void* value) override;
    void init() override;

    // Stores the state unless a stored one covers it. A stored state (new,
    // or an entry changed in place to cover it) goes on to the output and
    // the answer is the output's; a covered one goes back to its pool and the
    // answer is false.
    bool put(TransitionItem* item) override;
    // The next waiting state still stored (or the state that replaced it);
    // false when none is left.
    bool tryGet(GlobalStateReference** out) override;
    void get(model::GlobalState* into) override;
    // With `discard` the state leaves the set; the key goes back either way.
    void release(bool discard) override;

    StateReferenceSource* enumerate() override;
    bool addPassed(model::GlobalState* state) override;
    void clear() override;
    int storedCount() override { return set_->size(); }
    int waitingCount() override { return order_ ? order_->size() : 0; }
    StorageUse storageUse() override { return {set_->bytesInUse(), set_->size()}; }
    ComparisonWork comparisonWork() override { return set_->comparisonWork(); }

    // 1 stored states, 2 waiting states; another id throws Bug "Unknown
    // statistics ID".
    int getStatistic(int id) override;

private:

    StateSet<Key>* set_;
    StateOrder<Key>* order_;
    Key current_{};
};

// A list over a new set of the kind (0 StorageStateSet, 1
// ConvexHullStateSet) and a new order of the kind (0 queue, 1 stack, 2
// priority, another kind no order); null for another set kind.
std::unique_ptr<SimplePassedWaitingList<StateKey>> makeSimplePassedWaitingList(int orderKind, int setKind);
// A list over the given set (taken over) and a new order of the kind.
std::unique_ptr<SimplePassedWaitingList<StateKey>> makeSimplePassedWaitingListOn(
    std::unique_ptr<StateSet<StateKey>> set, int orderKind);

extern template class SimplePassedWaitingList<StateKey>;

}  // namespace search
