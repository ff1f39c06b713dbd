/*
 * Gives the process-wide tables, hooks and diagram package values that differ from their start,
 * calls ProcessState::reset, and checks what went back and what stayed. The clock, channel and
 * variable tables, the cost function, the last edge source, the depth index and the sweep-line
 * system must go. The reduction mode, error stream and audit must stay, so the test saves these
 * three first and puts them back itself at the end.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "lang/parser/EdgeSource.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "model/StatePoolAudit.h"
#include "model/System.h"
#include "search/ReductionMode.h"
#include "verifier/ProcessState.h"
#include "verifier/SearchLists.h"
#include "verifier/TraceCosts.h"
#include "zones/Cdd.h"

namespace {

int costOfNothing(const model::GlobalState*) { return 0; }

// Records nothing and agrees to every take-back. The test needs it only as an object whose address
// it can recognise after the reset.
class SilentAudit : public model::StatePoolAudit {
public:
    void handedOut(model::System&, model::GlobalState*) override {}
    bool mayTakeBack(model::GlobalState*) override { return true; }
    void tookBack(model::System&, model::GlobalState*) override {}
    void freeing(model::System&, model::GlobalState*) override {}
};

// Everything a model leaves in the process goes back to its start; what the
// client and the process's owner chose stays.
TEST(ProcessState, ResetReturnsTheModelsProcessWideStateToItsStartAndKeepsTheClientsChoices) {
    const int reductionBefore = search::reductionMode();
    std::ostream* const errorsBefore = model::errorStream();
    model::StatePoolAudit* const auditBefore = model::statePoolAudit();
    std::ostringstream errors;
    SilentAudit audit;

    model::ClockInfo::add("t(0)");
    model::ClockInfo::add("x");
    model::ClockInfo::setHiddenClock(1);
    model::ChannelInfo::add(true, false, "go", 0);
    model::VariableInfo::integers().add("n", 0, 5, 1);
    model::VariableInfo::metas().add("#depth", 0, 100, 0);
    model::setStateCostFunction(&costOfNothing);
    // The stream and the audit are locals of the test, so the process must not keep these two
    // pointers once it ends.
    model::setErrorStream(&errors);
    model::setStatePoolAudit(&audit);
    ASSERT_EQ(zones::ddInit(16, 1024, 1024), 0);
    zones::ddAddClocks(2);
    VORN::parser::lastEdgeSource = "A";
    search::setReductionMode(2);
    verifier::setDepthIndex(0);
    // The handle holds one reference and the sweep-line registration the second. Reset drops the
    // registration only, so the count falls from 2 to 1 and the handle still owns the system.
    const base::Handle<model::System> sweepLineSystem(new model::System(1));
    verifier::setSweepLineSystem(sweepLineSystem.get());
    ASSERT_EQ(sweepLineSystem->referenceCount(), 2);

    verifier::ProcessState::reset();

    EXPECT_EQ(model::ClockInfo::size(), 0);
    EXPECT_EQ(model::ClockInfo::hiddenClock(), -1);
    EXPECT_EQ(model::ChannelInfo::size(), 0);
    EXPECT_EQ(model::ChannelInfo::urgentCount(), 0);
    EXPECT_EQ(model::VariableInfo::integers().size(), 0);
    EXPECT_EQ(model::VariableInfo::metas().size(), 0);
    EXPECT_EQ(model::stateCostFunction(), nullptr);
    EXPECT_EQ(model::errorStream(), &errors) << "the process's error stream stays";
    EXPECT_EQ(model::statePoolAudit(), &audit) << "the audit watching the process stays";
    EXPECT_FALSE(zones::ddIsInitialised());
    EXPECT_EQ(zones::ddClockCount(), 0);
    EXPECT_TRUE(VORN::parser::lastEdgeSource.empty());
    EXPECT_EQ(verifier::depthIndex(), -1);
    EXPECT_EQ(sweepLineSystem->referenceCount(), 1) << "the sweep-line system is let go";
    EXPECT_EQ(search::reductionMode(), 2) << "the client's reduction option survives";

    // The package starts again as at the start of the process.
    ASSERT_EQ(zones::ddInit(16, 1024, 1024), 0);
    // Two clocks were added before the reset, so a count of 0 here shows that neither carried over
    // into the new start.
    EXPECT_EQ(zones::ddClockCount(), 0);
    verifier::ProcessState::reset();
    search::setReductionMode(reductionBefore);
    model::setErrorStream(errorsBefore);
    model::setStatePoolAudit(auditBefore);
}

}  // namespace
