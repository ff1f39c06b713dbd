#include "search/lists/ReferencedState.h"

using namespace model;

namespace search {

GlobalState* takeReferenced(System& system, GlobalStateReference& reference, Forget forget) {
    GlobalState* state = system.allocateState();
    try {
        reference.get(state);
    } catch (...) {
        state->release();
        reference.release(false);
        throw;
    }
    reference.release(forget == Forget::Always || (forget == Forget::Unstored && state->storeFlag() == 0));
    return state;
}

}  // namespace search
