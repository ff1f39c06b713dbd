/*
 * Joins a state set with a waiting order of its keys. put stores a state and pushes its key,
 * tryGet pops a key into current_, get fills a state from that entry and release gives the key
 * back, so get and release belong between two calls of tryGet. A popped key has to be released to
 * the set once: tryGet does it when the entry is gone, release after use, and clear for whatever
 * still waits.
 */
#include "search/lists/SimplePassedWaitingList.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "base/Bug.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

template <class Key>
SimplePassedWaitingList<Key>::Enum::Enum(StateSet<Key>& set) : set_(set) {
    std::vector<std::pair<int, Key>> ordered;
    ordered.reserve(static_cast<size_t>(set.size()));
    base::Handle<Enumerator<Key>> enumerator(set.enumerate());
    Key key{};
    bool indexed = false;
    while (enumerator->next(&key)) {
        // With indices 3, -1 and 0 for keys A, B and C the enumeration runs B, C, A. If all three
        // were -1, the sort is skipped and the set's own order stays.
        const int index = set.traceIndex(key);
        indexed = indexed || index >= 0;
        ordered.emplace_back(index, key);
    }
    // A search that keeps no steps numbers no state: there is no order to
    // restore.
    if (indexed)
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    keys_.reserve(ordered.size());
    for (const auto& [index, stored] : ordered) keys_.push_back(stored);
}

template <class Key>
bool SimplePassedWaitingList<Key>::Enum::tryGet(GlobalStateReference** out) {
    // next_ is one past the key handed out, so get reads next_ - 1 and needs a successful tryGet
    // before it.
    if (next_ == keys_.size()) return false;
    ++next_;
    *out = this;
    return true;
}

template <class Key>
void SimplePassedWaitingList<Key>::Enum::get(GlobalState* into) {
    set_.get(keys_[next_ - 1], into);
}

// The enumeration hands out stored states that stay stored.
template <class Key>
void SimplePassedWaitingList<Key>::Enum::release(bool) {}

template <class Key>
SimplePassedWaitingList<Key>::SimplePassedWaitingList(std::unique_ptr<StateSet<Key>> set,
                                                      std::unique_ptr<StateOrder<Key>> order) {
    std::tie(set_, order_) = own(std::move(set), std::move(order));
}

template <class Key>
SimplePassedWaitingList<Key>::~SimplePassedWaitingList() {
    // The base class is still whole in the destructor body, so the set and the order can still be
    // used.
    clear();
}

template <class Key>
void SimplePassedWaitingList<Key>::setProperty(const char* key, const void* value) {
    CompoundPassedWaitingList::setProperty(key, value);
    if (key == keys::STATISTICS) takeListCollector(*this, keys::STATISTICS.read(value), true);
}

template <class Key>
void SimplePassedWaitingList<Key>::init() {
    requireOrder(order_);
    CompoundPassedWaitingList::init();
}

template <class Key>
bool SimplePassedWaitingList<Key>::put(TransitionItem* item) {
    GlobalState* state = item->first;
    // Held before the check, so that a throw from requireOrder still returns the state to its
    // pool.
    HeldState held(state);
    requireOrder(order_);
    countPut();
    // The callback uses the plain pointer because held has been moved from by then.
    return storeAndPassOn(*set_, item, std::move(held), false, [&](Key key) { order_->push(state, &key); });
}

template <class Key>
bool SimplePassedWaitingList<Key>::tryGet(GlobalStateReference** out) {
    if (order_ == nullptr) return false;
    while (order_->pop(&current_)) {
        if (set_->isStored(current_)) {
            countVisit();
            *out = this;
            return true;
        }
        // The entry left the set while its key waited; the key is given back and the next one
        // tried.
        set_->release(current_);
    }
    return false;
}

template <class Key>
void SimplePassedWaitingList<Key>::get(GlobalState* into) {
    set_->get(current_, into);
}

template <class Key>
void SimplePassedWaitingList<Key>::release(bool discard) {
    // remove needs the key, so it comes before the key is given back.
    if (discard) set_->remove(current_);
    set_->release(current_);
}

template <class Key>
StateReferenceSource* SimplePassedWaitingList<Key>::enumerate() {
    return new Enum(*set_);
}

template <class Key>
bool SimplePassedWaitingList<Key>::addPassed(GlobalState* state) {
    // No key is pushed to the order here, so this insertion does not make the state waiting.
    return set_->insert(state, false, nullptr, false) != InsertCovered;
}

template <class Key>
void SimplePassedWaitingList<Key>::clear() {
    Key key{};
    // Waiting keys are given back before the purge, so that no key left in the order names a
    // purged entry.
    if (order_ != nullptr) {
        while (order_->pop(&key)) set_->release(key);
    }
    set_->purge();
}

template <class Key>
int SimplePassedWaitingList<Key>::getStatistic(int id) {
    switch (id) {
        case 1:
            return storedCount();
        case 2:
            return waitingCount();
        default:
            throw Bug("Unknown statistics ID");
    }
}

// The member templates are defined in this source only; a list over another key type needs its own
// instantiation here.
template class SimplePassedWaitingList<StateKey>;

std::unique_ptr<SimplePassedWaitingList<StateKey>> makeSimplePassedWaitingListOn(
    std::unique_ptr<StateSet<StateKey>> set, int orderKind) {
    std::unique_ptr<StateOrder<StateKey>> order = makeStateOrder<StateKey>(orderKind);
    return std::make_unique<SimplePassedWaitingList<StateKey>>(std::move(set), std::move(order));
}

std::unique_ptr<SimplePassedWaitingList<StateKey>> makeSimplePassedWaitingList(int orderKind, int setKind) {
    std::unique_ptr<StateSet<StateKey>> set = makeStateSetOfKind(setKind);
    if (set == nullptr) return nullptr;
    return makeSimplePassedWaitingListOn(std::move(set), orderKind);
}

}  // namespace search
