#pragma once

#include <utility>

namespace base {

// Runs an action when the scope it is declared in ends, whichever way it
// ends: clean-up that must also happen while an exception unwinds. The
// action must not throw.
template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    Action action_;
};

}  // namespace base
