#pragma once

// Checked builds let a test watch every state that goes in and out of a
// System's pool: double releases, releases of memory the pool never handed
// out, states never given back, and (under AddressSanitizer) use of a state
// while it sits in the pool. Release builds compile the hooks out, so the
// pool costs nothing extra.
#if defined(NDEBUG)
#define ZELKOR_STATE_POOL_AUDIT 0
#else
#define ZELKOR_STATE_POOL_AUDIT 1
#endif

namespace model {

class GlobalState;
class System;

class StatePoolAudit {
public:
    virtual ~StatePoolAudit() = default;
    // The pool of `system` has just handed `state` out.
    virtual void handedOut(System& system, GlobalState* state) = 0;
    // `state` is about to be released, before anything of it is read; false
    // keeps it out of the pool (it is already there, or never came from one).
    virtual bool mayTakeBack(GlobalState* state) = 0;
    // `state` has just gone into the pool of `system`.
    virtual void tookBack(System& system, GlobalState* state) = 0;
    // `system` is about to free `state`, a block of its pool.
    virtual void freeing(System& system, GlobalState* state) = 0;
};

// Installs the audit that every System reports to (null for none). Has no
// effect in release builds.
void setStatePoolAudit(StatePoolAudit* audit);
StatePoolAudit* statePoolAudit();

}  // namespace model
