// Putting a state back into its pool allocates nothing: states go back from
// destructors, also while an exception unwinds, where a failing allocation
// would end the process. This binary counts the calls of the global
// allocation functions (which is why it is a test binary of its own).

#include <gtest/gtest.h>

#include <vector>

#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "model/fixtures/HandBuiltSystem.h"
#include "tests/support/CountingAllocation.h"

namespace {

TEST(StatePool, TakesEveryBlockBackWithoutAllocating) {
    model::clearGlobalTables();
    {
        fixtures::HandBuiltSystem built;
        built.clock("x");
        built.integer("i");
        built.process("P").locationsNamed(1);
        base::Handle<model::System> system = built.buildPrepared();

        std::vector<model::GlobalState*> states;
        states.reserve(5000);
        // Rounds of growing size, each released in full: every round makes
        // new blocks beyond those the pool already holds.
        for (size_t round : {1u, 7u, 100u, 5000u}) {
            while (states.size() < round) states.push_back(system->allocateState());
            const long before = testing_support::allocationCount();
            for (model::GlobalState* state : states) state->release();
            EXPECT_EQ(testing_support::allocationCount(), before) << round << " states";
            states.clear();
        }
    }
    model::clearGlobalTables();
}

TEST(StatePool, TheCountingReplacementCounts) {
    static std::vector<int>* volatile kept = nullptr;
    const long before = testing_support::allocationCount();
    kept = new std::vector<int>(3);
    EXPECT_EQ(testing_support::allocationCount(), before + 2);
    delete kept;
}

}  // namespace
