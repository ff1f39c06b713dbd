#pragma once

#include "model/GlobalState.h"
#include "model/System.h"
#include "search/lists/PassedWaitingList.h"

namespace search {

// What releasing a reference does to the stored entry.
enum class Forget {
    Never,     // the entry stays stored
    Always,    // the entry leaves the list
    Unstored,  // the entry leaves when the state's store flag is 0
};

// A state from the system's pool filled from the reference (the caller owns
// it); the reference is released, forgetting the entry as `forget` says.
// When filling fails, the state goes back to the pool and the reference is
// released without forgetting before the exception leaves.
model::GlobalState* takeReferenced(model::System& system, GlobalStateReference& reference, Forget forget);

}  // namespace search
