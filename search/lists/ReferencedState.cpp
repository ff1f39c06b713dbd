/*
 * Fills a pool state from a reference, releases the reference and hands the state to the caller.
 */
#include "search/lists/ReferencedState.h"

#include "model/HeldState.h"

using namespace model;

namespace search {

GlobalState* takeReferenced(System& system, GlobalStateReference& reference, Forget forget) {
    HeldState state(system.allocateState());
    try {
        reference.get(state.get());
    } catch (...) {
        reference.release(false);
        throw;
    }
    // The flag is read from the filled state, so this has to follow get.
    reference.release(forget == Forget::Always || (forget == Forget::Unstored && state->storeFlag() == 0));
    return state.handOver();
}

}  // namespace search
