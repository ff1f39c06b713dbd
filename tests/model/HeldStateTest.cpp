/*
 * Checks the scoped owner of a pooled state by watching the pool's count of outstanding states
 * before and after each scope. The count is only kept where pool accounting is active, so the
 * fixture skips the test elsewhere.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "model/HeldState.h"
#include "model/fixtures/ModelTest.h"

using namespace model;

namespace {

class HeldStateTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (!fixtures::PoolAccounting::kActive) GTEST_SKIP() << "the pool reports only in checked builds";
        model.process("P").locationsNamed(1);
        system = model.buildPrepared();
    }

    base::Handle<System> system;
};

// Every way out of a scope gives the state back exactly once, unless it was
// handed on; a move hands the state to the new holder.
TEST_F(HeldStateTest, ReleasesOnceOnEveryWayOutUnlessHandedOn) {
    {
        HeldState held(system->allocateState());
        EXPECT_EQ(pools.outstanding(), 1);
    }
    EXPECT_EQ(pools.outstanding(), 0) << "scope end";

    // Unwinding destroys the holder before the exception reaches the macro, so the count is
    // already back at 0 on the next check.
    EXPECT_THROW(
        {
            HeldState held(system->allocateState());
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(pools.outstanding(), 0) << "exception";

    GlobalState* passed = nullptr;
    {
        HeldState held(system->allocateState());
        // handOver() empties the holder and passes on the duty to release, hence the explicit
        // release below.
        passed = held.handOver();
        EXPECT_FALSE(held);
    }
    EXPECT_EQ(pools.outstanding(), 1) << "handed on";
    passed->release();

    {
        HeldState first(system->allocateState());
        HeldState second(std::move(first));
        EXPECT_FALSE(first);
        HeldState third;
        third = std::move(second);
        EXPECT_EQ(pools.outstanding(), 1) << "moves";
        // The argument is allocated before reset() runs, so two states are out for a moment until
        // the old one is released.
        third.reset(system->allocateState());
        EXPECT_EQ(pools.outstanding(), 1) << "reset releases the state it held";
    }
    EXPECT_EQ(pools.outstanding(), 0);
}

}  // namespace
