/*
 * Runs a search list whose explored states survive only as bits in a table, while waiting ones sit
 * in a state set under keys that an order hands out. put stores a state and pushes its key with
 * its bit; tryGet pops until a key is still stored and its bit is clear, and leaves that entry in
 * current_. get and release act on current_, so each successful tryGet needs its release before
 * the next one overwrites the key. init has to run before any bit is read or set.
 */
#include "search/lists/BitStateHashingPassedWaitingList.h"

#include <tuple>

#include "base/Bug.h"
#include "search/JobOptionKeys.h"
#include "search/sets/SharedStateSet.h"

using namespace model;

using base::Bug;

namespace search {

template <class Key>
BitStateHashingPassedWaitingList<Key>::BitStateHashingPassedWaitingList(std::unique_ptr<StateSet<Key>> set,
                                                                        std::unique_ptr<StateOrder<Item>> order) {
    std::tie(set_, order_) = own(std::move(set), std::move(order));
}

template <class Key>
BitStateHashingPassedWaitingList<Key>::~BitStateHashingPassedWaitingList() {
    clear();
}

template <class Key>
void BitStateHashingPassedWaitingList<Key>::setProperty(const char* key, const void* value) {
    CompoundPassedWaitingList::setProperty(key, value);
    if (key == keys::STATISTICS) {
        takeListCollector(*this, keys::STATISTICS.read(value), false);
    } else if (key == keys::PASSEDSIZE) {
        const int count = *keys::PASSEDSIZE.read(value);
        if (count == bitCount_) return;
        table_.reset();
        bitCount_ = count;
    } else if (key == keys::SYSTEM) {
        System* system = keys::SYSTEM.read(value);
        if (system == system_.get()) return;
        // The scratch state came from the old system, so it goes back while system_ still holds
        // that system.
        decoded_.reset();
        system_ = system;
    }
}

template <class Key>
void BitStateHashingPassedWaitingList<Key>::init() {
    requireOrder(order_);
    CompoundPassedWaitingList::init();
    // A table already there is kept with its bits, so a repeated init forgets nothing.
    if (!table_) table_ = std::make_unique<BitTable>(bitCount_);
}

template <class Key>
BitTable& BitStateHashingPassedWaitingList<Key>::table() {
    if (!table_) throw Bug("Bit-state list used before init");
    return *table_;
}

template <class Key>
uint32_t BitStateHashingPassedWaitingList<Key>::bitOf(const GlobalState& state) {
    return table().indexOf(stateBitHash(state, scratch_));
}

template <class Key>
uint32_t BitStateHashingPassedWaitingList<Key>::bitOfStored(Key key) {
    try {
        if (!decoded_) decoded_.reset(system_->allocateState());
        set_->get(key, decoded_.get());
        return bitOf(*decoded_);
    } catch (...) {
        // The key is off the order: give it back before the failure leaves.
        set_->release(key);
        throw;
    }
}

template <class Key>
bool BitStateHashingPassedWaitingList<Key>::put(TransitionItem* item) {
    GlobalState* state = item->first;
    HeldState held(state);
    requireOrder(order_);
    countPut();
    // The bit is computed only for a state that is stored and waits, from
    // the discrete hash the insertion has just computed; the zone is hashed
    // after the insertion, which may have widened it.
    return storeAndPassOn(*set_, item, std::move(held), false, [&](Key key) {
        // Without a hash from the set, bitOf hashes the whole state. Both ways must give one state
        // the same index, since addPassed and bitOfStored go through bitOf alone.
        uint32_t discrete = 0;
        const uint32_t bit = set_->lastDiscreteHash(discrete) ? table().indexOf(stateBitHash(discrete, state->zone()))
                                                              : bitOf(*state);
        const Item pushed{bit, key};
        order_->push(state, &pushed);
    });
}

template <class Key>
bool BitStateHashingPassedWaitingList<Key>::tryGet(GlobalStateReference** out) {
    if (order_ == nullptr) return false;
    while (order_->pop(&current_)) {
        const Key key = current_.second;
        if (set_->isStored(key)) {
            // The bit pushed is the one of the state put; the key may lead
            // to a state that replaced it.
            if (set_->isForwarded(key)) current_.first = bitOfStored(key);
            // Tested here because the bit may have been set while the key waited: of two waiting
            // states with bit 7, exploring the first sets it at release, and the second is then
            // skipped.
            if (!table().test(current_.first)) {
                countVisit();
                *out = this;
                return true;
            }
            // Explored before: it must not cover states that come later.
            set_->remove(key);
        }
        set_->release(key);
    }
    return false;
}

template <class Key>
void BitStateHashingPassedWaitingList<Key>::get(GlobalState* into) {
    set_->get(current_.second, into);
}

template <class Key>
void BitStateHashingPassedWaitingList<Key>::release(bool discard) {
    // A discarded state leaves its bit clear, so an equal state put later can still be explored.
    if (!discard) table().set(current_.first);
    set_->remove(current_.second);
    set_->release(current_.second);
}

template <class Key>
bool BitStateHashingPassedWaitingList<Key>::addPassed(GlobalState* state) {
    // bitOf goes through table(), which throws before init, so table_ is not null below. The state
    // is only hashed and stays with the caller.
    const uint32_t bit = bitOf(*state);
    if (table_->test(bit)) return false;
    table_->set(bit);
    return true;
}

template <class Key>
void BitStateHashingPassedWaitingList<Key>::clear() {
    // The order is emptied first, so that no waiting key outlives the entries purge drops. A key
    // in current_ is not in the order, so its release must come before this.
    Item item{};
    if (order_ != nullptr) {
        while (order_->pop(&item)) set_->release(item.second);
    }
    set_->purge();
    if (table_) table_->clear();
}

template <class Key>
int BitStateHashingPassedWaitingList<Key>::getStatistic(int id) {
    // This is the order's size: keys whose entry is gone or whose bit is set count until they are
    // popped.
    if (id == 1) return waitingCount();
    throw Bug("Unknown statistics ID");
}

template class BitStateHashingPassedWaitingList<StateKey>;

std::unique_ptr<BitStateHashingPassedWaitingList<StateKey>> makeBitStateHashingPassedWaitingList(
    int orderKind) {
    std::unique_ptr<StateSet<StateKey>> set = makeSharedStateSet();
    std::unique_ptr<StateOrder<BitStateKey>> order = makeStateOrder<BitStateKey>(orderKind);
    return std::make_unique<BitStateHashingPassedWaitingList<StateKey>>(std::move(set), std::move(order));
}

}  // namespace search
