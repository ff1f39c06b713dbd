#pragma once

#include <memory>
#include <utility>

#include "model/GlobalState.h"
#include "pipeline/ConnectableCollection.h"
#include "search/FilterConfiguration.h"
#include "search/ReachabilityFilter.h"
#include "verifier/LivenessChecker.h"

namespace verifier {

// Decides p --> q by looking for a counterexample: the reachability search
// (the model checker's, not owned) explores from the start state and hands
// every state satisfying p to a liveness checker for "not q", which looks
// for a run from it that never meets q. Its first report is the output's;
// the sink there sets keys::STOP on this checker, which stops both searches.
// Both record into the same trace store, so the trace to the p-state goes on
// into the run that avoids q.
//
// keys::EXPRESSION carries the leads-to formula as the disjunction of p
// (left) and q (right), which is never evaluated as such: the reachability
// search gets p, the liveness checker the negation of q. keys::EXTRAPOLATE_LU
// goes to the liveness checker alone: the reachability search is the
// caller's and widens as the caller set it. Any other key goes to the
// reachability search, then to the liveness checker.
class LeadsToChecker : public pipeline::CompoundFilter<model::GlobalState, std::pair<int, int>> {
public:
    LeadsToChecker(search::ReachabilityFilter& reach, const search::FilterConfiguration& registry);

    // Throws Bug "Leads-to needs the pair of its operands" for a formula that
    // is not a disjunction.
    void setProperty(const char* key, const void* value) override;
    // Wires reachability -> liveness -> output and initialises both.
    void init() override;
    void finish() override;
    // Runs the reachability search from the state (null continues the
    // stored one); answers its answer.
    bool put(model::GlobalState* start) override;

    const LivenessChecker& liveness() const { return *liveness_; }

private:
    search::ReachabilityFilter& reach_;
    LivenessChecker* liveness_;
};

std::unique_ptr<LeadsToChecker> makeLeadsToChecker(search::ReachabilityFilter& reach,
                                                   const search::FilterConfiguration& registry);

}  // namespace verifier
