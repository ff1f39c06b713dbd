#pragma once

#include <list>
#include <utility>

#include "model/GlobalState.h"

namespace model {

// Holds one pooled state for a scope and gives it back to its pool when the
// scope ends, unless the state was handed on first. A filter that owns the
// state it was put wraps it in one, so that every way out of `put`, an
// exception included, either passes the state on or releases it.
class HeldState {
public:
    HeldState() = default;
    explicit HeldState(GlobalState* state) noexcept : state_(state) {}
    HeldState(HeldState&& other) noexcept : state_(other.handOver()) {}
    HeldState& operator=(HeldState&& other) noexcept {
        reset(other.handOver());
        return *this;
    }
    HeldState(const HeldState&) = delete;
    HeldState& operator=(const HeldState&) = delete;
    ~HeldState() { reset(); }

    GlobalState* get() const noexcept { return state_; }
    GlobalState* operator->() const noexcept { return state_; }
    GlobalState& operator*() const noexcept { return *state_; }
    explicit operator bool() const noexcept { return state_ != nullptr; }

    // The state leaves the holder: whoever takes it releases it or hands it
    // on in turn.
    GlobalState* handOver() noexcept { return std::exchange(state_, nullptr); }
    // Releases the state held now, if any, and holds `state` instead.
    void reset(GlobalState* state = nullptr) noexcept {
        if (GlobalState* old = std::exchange(state_, state); old != nullptr) old->release();
    }

private:
    GlobalState* state_ = nullptr;
};

// A list of pooled states that a scope owns, as a state formula's `filter`
// works on it: whatever the list holds when the scope ends goes back to its
// pool, so a filter that throws half-way leaves nothing behind.
class HeldStates {
public:
    HeldStates() = default;
    HeldStates(const HeldStates&) = delete;
    HeldStates& operator=(const HeldStates&) = delete;
    ~HeldStates() { clear(); }

    std::list<GlobalState*>& list() noexcept { return states_; }
    // Holds `state` at the end of the list; released here should the list
    // not make room for it.
    void push(GlobalState* state) {
        HeldState held(state);
        states_.push_back(state);
        held.handOver();
    }
    // Releases every state held and empties the list.
    void clear() noexcept {
        for (GlobalState* state : states_) state->release();
        states_.clear();
    }

private:
    std::list<GlobalState*> states_;
};

}  // namespace model
