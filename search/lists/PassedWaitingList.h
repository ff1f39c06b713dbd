#pragma once

// The memory of a reachability search. A passed/waiting list stores every
// state reached (passed), keeps the states still to be explored (waiting) in
// a search order, drops a state that a stored one covers, and hands the
// waiting states out one at a time.
//
// States arrive through `put` with the transition that produced them; a
// state that was stored goes on to the list's output (and belongs to it from
// then on), a covered one goes back to its pool. Waiting states leave
// through `tryGet` as references to the stored copy: `get` materialises the
// state, `release` ends the reference.
//
// Calling order: create, setProperty (at least keys::SYSTEM), connect the
// output, init; per search clear, put the initial state, then loop tryGet /
// get / release while putting successors; finish after the search.

#include <cstddef>
#include <exception>
#include <memory>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/HeldState.h"
#include "pipeline/Connectable.h"
#include "pipeline/ConnectableCollection.h"
#include "search/sets/StateSet.h"
#include "search/lists/Statistics.h"
#include "search/TransitionItem.h"
#include "search/lists/WaitingOrder.h"

namespace search {

// A handle to one stored state handed out by a list or an enumeration. The
// lists hand themselves out as the reference and are owned by whoever made
// them: a reference handed out is used and released with release(bool),
// never held in a counted handle.
class GlobalStateReference : public base::Object {
public:
    // Counting release of base::Object stays reachable beside the one below.
    using base::Object::release;

    // Overwrites `into` with the referenced state.
    virtual void get(model::GlobalState* into) = 0;
    // Ends the use of the reference; with `discard` the state is not to be
    // remembered as passed.
    virtual void release(bool discard) = 0;
};

using StateReferenceSource = pipeline::Source<GlobalStateReference*>;

// What a list's storage of states holds: the bytes it has in use and the
// number of states those bytes hold.
struct StorageUse {
    std::size_t bytes = 0;
    long states = 0;
};

class PassedWaitingList : public pipeline::Generator<TransitionItem>,
                          public pipeline::Buffer<TransitionItem, GlobalStateReference*> {
public:
    // Stores the output sink.
    void connect(pipeline::Sink<TransitionItem>* next) override { output = next; }

    // A new source over all stored states (the caller owns it), or null for a
    // list that cannot enumerate.
    virtual StateReferenceSource* enumerate() = 0;
    // Remembers a copy of the state as passed without making it waiting;
    // true when it was new. The caller keeps the state.
    virtual bool addPassed(model::GlobalState* state) = 0;
    // Drops every waiting and stored state: each waiting key is released,
    // then the stored states go.
    virtual void clear() = 0;
    // The state taken last met a limit of the zones while it was explored
    // (its successors are lost in part): a list that searches in more than
    // one way drops the way that took it, for good until it is cleared,
    // and answers true where another way goes on, which then searches
    // every state its own search reaches. False (the default) where the
    // search cannot go on.
    virtual bool dropWayOfLastTaken() { return false; }
    // Stored states; 0 for a list that does not keep them.
    virtual int storedCount() { return 0; }
    // Waiting states.
    virtual int waitingCount() = 0;

    // States handed out by tryGet to be explored since the list was made.
    long visitedCount() const { return visited_; }
    // The states the searches over the list stored: for a list that keeps
    // them, those it holds (storedCount).
    virtual long storedStates() { return storedCount(); }
    // The bytes of the list's state storage and the states they hold; none
    // for a list that does not count them.
    virtual StorageUse storageUse() { return {}; }
    // What storing states took the list's set since it was made (see
    // StateSet::comparisonWork); none for a list that does not count it.
    virtual ComparisonWork comparisonWork() { return {}; }

    // The work of the searches over the list since it was made, in reads of
    // an inclusion summary, about a word of zone each: kStepWork for each
    // state handed out or put (a successor computed), kComparisonWork for
    // each stored zone compared with a state put, one for each summary read.
    // The weights fit the processor time each takes on the families of the
    // benchmark driver (see RacingPassedWaitingList.h).
    static constexpr long kStepWork = 1024;
    static constexpr long kComparisonWork = 32;
    long work() {
        const ComparisonWork compared = comparisonWork();
        return kStepWork * (visited_ + put_) + kComparisonWork * compared.compared + compared.summaries;
    }

    // The buffer's size is the number of waiting states.
    int size() override { return waitingCount(); }

protected:
    // The put of a list that stores in `set`: insertWaiting (with `push` for
    // a new key) of the item's state, which `state` holds; a covered state
    // goes back to its pool and the answer is false, a stored one goes on to
    // the output, whose answer is returned.
    template <class Push>
    bool storeAndPassOn(StateSet<StateKey>& set, TransitionItem* item, model::HeldState state, bool mark,
                        Push&& push);

    // Each list's tryGet calls it for every state it hands out, and its put
    // the other for every state put: one increment, so counting costs the
    // search nothing.
    void countVisit() { ++visited_; }
    void countPut() { ++put_; }

    pipeline::Sink<TransitionItem>* output = nullptr;

private:
    long visited_ = 0;
    long put_ = 0;
};

// A list over a state set and a waiting order that it owns. setProperty,
// init and finish go to the order first, then to the set.
class CompoundPassedWaitingList : public PassedWaitingList {
public:
    void setProperty(const char* key, const void* value) override { members_.setProperty(key, value); }
    void init() override { members_.init(); }
    void finish() override { members_.finish(); }

protected:
    // Takes both over and returns them; the order may be null.
    template <class Set, class Order>
    std::pair<Set*, Order*> own(std::unique_ptr<Set> set, std::unique_ptr<Order> order) {
        Set* ownedSet = members_.add(std::move(set));
        return {ownedSet, members_.add(std::move(order))};
    }

private:
    pipeline::ConnectableCollection members_;
};

// The storing step of a list's put: inserts the state with a lock (marked
// with `mark`) and, when the set hands out a key, calls `push`(key). Answers
// the set's result (InsertCovered, InsertStored or InsertStoredLocked) and
// leaves the state with the caller. When the push throws, the key this
// insertion locked is released before the exception leaves, so nothing
// stays locked for ever.
template <class Push>
int insertWaiting(StateSet<StateKey>& set, model::GlobalState* state, bool mark, Push&& push) {
    StateKey key = nullptr;
    const int result = set.insert(state, true, &key, mark);
    if (result != InsertStoredLocked) return result;
    try {
        push(key);
    } catch (...) {
        set.release(key);
        throw;
    }
    return result;
}

template <class Push>
bool PassedWaitingList::storeAndPassOn(StateSet<StateKey>& set, TransitionItem* item, model::HeldState state, bool mark,
                                       Push&& push) {
    if (insertWaiting(set, state.get(), mark, push) == InsertCovered) return false;
    item->first = state.handOver();
    return output->put(item);
}

// Throws Bug "Passed/waiting list has no waiting order" when `order` is
// null.
void requireOrder(const void* order);

// What a list does with keys::STATISTICS: takes the collector (the value)
// and registers its counters in category "Passed/Waiting set", unit
// "states": id 1 "Size" and id 2 "Load" for a list that keeps its passed
// states, only id 1 "Load" for one that does not.
void takeListCollector(AbstractStatisticsProvider& provider, StatisticsCollector* collector, bool keepsPassed);

// A new state set of the factories' kind: 0 StorageStateSet, 1
// ConvexHullStateSet; null for any other kind. The caller owns it.
std::unique_ptr<StateSet<StateKey>> makeStateSetOfKind(int setKind);

}  // namespace search
