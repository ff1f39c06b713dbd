/*
 * Implements three exploration orders behind one push/pop interface, and a factory that picks one
 * by number. The queue and the stack each keep one ring and add at its back, differing only in the
 * end they take from. The priority order keeps a sorted map from priority to ring, and its
 * priority function must be set through setProperty before the first push.
 */
#include "search/lists/WaitingOrder.h"

#include "base/Bug.h"
#include "search/JobOptionKeys.h"
#include "search/Random48.h"

using namespace model;

using base::Bug;

namespace search {

template <class T>
void QueueOrder<T>::push(GlobalState*, const T* item) {
    items_.pushBack(*item);
}

template <class T>
bool QueueOrder<T>::pop(T* out) {
    if (items_.empty()) return false;
    *out = items_.popFront();
    return true;
}

template <class T>
void StackOrder<T>::push(GlobalState*, const T* item) {
    items_.pushBack(*item);
}

template <class T>
bool StackOrder<T>::pop(T* out) {
    if (items_.empty()) return false;
    *out = items_.popBack();
    return true;
}

template <class T>
void PriorityOrder<T>::setProperty(const char* key, const void* value) {
    if (key == keys::PRIORITYFUNCTION) {
        priority_ = keys::PRIORITYFUNCTION.read(value);
    } else if (key == keys::RANDOMISE) {
        randomise_ = keys::RANDOMISE.read(value) != nullptr;
    }
}

template <class T>
void PriorityOrder<T>::push(GlobalState* state, const T* item) {
    if (priority_ == nullptr) throw Bug("Priority order has no priority function");
    auto list = lists_.try_emplace(priority_(state)).first;
    try {
        // The generator is drawn from only when randomise_ is set, so a plain priority order
        // leaves its sequence untouched.
        if (randomise_ && (random48::draw() & 1) != 0) {
            list->second.pushBack(*item);
        } else {
            list->second.pushFront(*item);
        }
    } catch (...) {
        // pop takes the front of the first list, so no list may stay empty.
        if (list->second.empty()) lists_.erase(list);
        throw;
    }
    // Counted only once the item is stored, so a push that throws leaves the total equal to the
    // items held.
    ++total_;
}

template <class T>
bool PriorityOrder<T>::pop(T* out) {
    if (total_ == 0) return false;
    // The map sorts its keys upwards: with priorities 7, -2 and 3 waiting, the ring of -2 is
    // served first.
    auto smallest = lists_.begin();
    *out = smallest->second.popFront();
    if (smallest->second.empty()) lists_.erase(smallest);
    --total_;
    return true;
}

template <class T>
std::unique_ptr<StateOrder<T>> PriorityOrder<T>::clone() {
    auto order = std::make_unique<PriorityOrder>();
    order->randomise_ = randomise_;
    order->priority_ = priority_;
    return order;
}

template <class T>
std::unique_ptr<StateOrder<T>> makeStateOrder(int kind) {
    switch (kind) {
        case QueueOrderKind: return std::make_unique<QueueOrder<T>>();
        case StackOrderKind: return std::make_unique<StackOrder<T>>();
        case PriorityOrderKind: return std::make_unique<PriorityOrder<T>>();
        default: return nullptr;
    }
}

// The member bodies are visible only in this source, so another item type fails to link without
// its own instantiation here.
template class QueueOrder<StateKey>;
template class QueueOrder<BitStateKey>;
template class StackOrder<StateKey>;
template class StackOrder<BitStateKey>;
template class PriorityOrder<StateKey>;
template class PriorityOrder<BitStateKey>;
template std::unique_ptr<StateOrder<StateKey>> makeStateOrder<StateKey>(int kind);
template std::unique_ptr<StateOrder<BitStateKey>> makeStateOrder<BitStateKey>(int kind);

}  // namespace search
