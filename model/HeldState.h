#pragma once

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

}  // namespace model
