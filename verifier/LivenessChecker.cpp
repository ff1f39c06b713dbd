/*
 * Runs a depth-first search for a run that stays inside the formula for ever. The constructor
 * builds the stages, setProperty picks the delay filter and passed list, and init wires them into
 * a loop: a transition taken from the waiting stack becomes delayed, normalised states, whose own
 * transitions return to that stack. The path stack and the waiting stack move in step, and stop_
 * is the flag through which a witness or an outside request ends the loop.
 */
#include "verifier/LivenessChecker.h"

#include "base/Bug.h"
#include "model/HeldState.h"
#include "model/TCTLExpression.h"
#include "search/FilterNames.h"
#include "search/FuzzingStateCap.h"
#include "search/JobOptionKeys.h"
#include "search/StartNormalisation.h"
#include "search/SuccessorToGlobalStateFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

using base::Bug;

namespace verifier {

namespace keys = search::keys;
namespace names = search::names;

LivenessChecker::LivenessChecker(const search::FilterConfiguration& registry) {
    waiting_ = members.add(makeWaitingStack());
    transitions_ = members.add(registry.create<search::StateToTransitionFilter>(names::TRANSITION));
    restricted_ = members.add(makeRestrictedDelayFilter());
    convex_ = members.add(makeConvexDelayFilter());
    stack_ = members.add(makeDFSStack());
    deadlocks_ = members.add(makeDeadlockDetector());
    unbounded_ = members.add(makeUnboundednessDetector());
    successors_ = members.add(registry.create<search::TransitionToTransitionFilter>(names::SUCCESSOR));
    recorder_ = members.add(registry.create<search::TransitionToTransitionFilter>(names::TRACESTORE));
    fork_ = members.add(std::make_unique<pipeline::While<search::TransitionItem>>());
    toState_ = members.add(search::makeSuccessorToGlobalStateFilter());
    normaliser_ = members.add(registry.create<search::TransitionToTransitionFilter>(names::NORMALISATION));
    startNormalisation_ = members.add(search::makeStartNormalisation());
    // The states the transition filter is put are the stack's.
    if (auto* filter = dynamic_cast<search::TransitionFilter*>(transitions_)) filter->borrowStates(true);
    // The sinks capture this, which ties them to the checker's address; copying is deleted in the
    // class.
    reporter_ = pipeline::makeSinkAdapter<std::pair<int, int>>([this](std::pair<int, int>* pair) { return report(pair); });
    blockedReporter_ = pipeline::makeSinkAdapter<std::pair<int, int>>([this](std::pair<int, int>* pair) {
        // Set before the pair is reported, so the output's sink can already ask
        // witnessEndsBlocked.
        endsBlocked_ = true;
        return report(pair);
    });
    forkEntry_ = pipeline::makeSinkAdapter<search::TransitionItem>([this](search::TransitionItem* item) {
        // Cut before the fork, so that every stage behind it sees the same zone.
        if (widened_) cutByInvariants(*item->first);
        // Once a stop is set the answer is true even if a stage refused the state, as the stack
        // does on closing a cycle.
        return fork_->put(item) || stop_;
    });
}

LivenessChecker::~LivenessChecker() {
    // States on the stack go back to the pool of a System still held.
    stack_->clear();
    waiting_->clear();
}

void LivenessChecker::setProperty(const char* key, const void* value) {
    // Members hear the key first; a passed list made below is added after this call and so misses
    // the factory key itself.
    members.setProperty(key, value);
    if (key == keys::STOP) {
        stop_ = true;
    } else if (key == keys::EXPRESSION) {
        TCTLExpression* formula = keys::EXPRESSION.read(value);
        // A null formula clears the choice, and init then throws.
        delay_ = formula == nullptr ? nullptr
                 : formula->isConvex() ? static_cast<search::TransitionToTransitionFilter*>(convex_)
                                       : restricted_;
    } else if (key == keys::PASSEDLISTFACTORY) {
        auto factory = keys::PASSEDLISTFACTORY.read(value);
        // A null factory leaves an earlier passed list in place.
        if (factory == nullptr) return;
        passed_ = members.add(factory());
        if (passed_ != nullptr) setOption(keys::PASSEDLIST, passed_);
    } else if (key == keys::TRACESTORE) {
        traces_ = value != nullptr;
    } else if (key == keys::EXTRAPOLATE_LU) {
        if (value != nullptr) widened_ = *keys::EXTRAPOLATE_LU.read(value);
    }
}

void LivenessChecker::cutByInvariants(GlobalState& state) {
    // The widened zone holds the delayed one, which lies within them.
    if (!state.applyInvariants()) throw Bug("LivenessChecker: a widened zone outside its invariants");
}

void LivenessChecker::init() {
    if (passed_ == nullptr) throw Bug("LivenessChecker needs a passed list");
    if (delay_ == nullptr) throw Bug("LivenessChecker needs a formula");
    if (transitions_ == nullptr) throw Bug("LivenessChecker needs transition-filter");
    if (successors_ == nullptr) throw Bug("LivenessChecker needs successor-filter");
    // Drops the connections of an earlier init, which would otherwise put each state to the stages
    // twice.
    fork_->clear();
    pipeline::Generator<search::TransitionItem>* end = successors_;
    // The recorder comes ahead of the delay filter, so a transition is put to it once, however
    // many states the delay makes of it.
    if (traces_) end = pipeline::chain(end, recorder_);
    end = pipeline::chain(end, delay_);
    end = pipeline::chain(end, normaliser_);
    end->connect(forkEntry_.get());
    // The order of these four connections matters: the passed list can end a covered state before
    // it reaches the stack, and transitions are generated last, for a state the detectors have
    // already seen.
    fork_->connect(passed_);
    fork_->connect(deadlocks_);
    fork_->connect(unbounded_);
    fork_->connect(toState_);
    passed_->connect(stack_);
    stack_->connect(reporter_.get());
    toState_->connect(transitions_);
    transitions_->connect(waiting_);
    unbounded_->connect(reporter_.get());
    deadlocks_->connect(blockedReporter_.get());
    members.init();
}

void LivenessChecker::finish() {
    stack_->clear();
    waiting_->clear();
    if (passed_ != nullptr) passed_->clear();
}

bool LivenessChecker::report(std::pair<int, int>* pair) {
    // Set before the output is called, so the search ends whatever the sink answers, and also when
    // there is no output.
    stop_ = true;
    return output != nullptr ? output->put(pair) : true;
}

bool LivenessChecker::put(GlobalState* start) {
    ++starts_;
    // Any stop left from before this call is dropped, while the passed list stays, so states
    // finished under one start cut short the search from the next.
    stop_ = false;
    endsBlocked_ = false;
    try {
        explore(start);
    } catch (...) {
        stack_->clear();
        waiting_->clear();
        throw;
    }
    return true;
}

void LivenessChecker::explore(GlobalState* start) {
    // The search works on a copy, with an empty edge array because no transition led to the start
    // state.
    search::TransitionItem first{start->copy(), search::emptyEdgeArray()};
    // Announced before the start enters the chain, as for every later transition, because its
    // delay too may give several states.
    stack_->beginSuccessors();
    startNormalisation_->start(normaliser_, *forkEntry_, first, *delay_);
    while (!stop_) {
#ifdef ZELKOR_FUZZING
        if (search::fuzzing::stateCapReached()) break;
#endif
        search::TransitionItem pair;
        // Suppose state A queued t1 and then t2. t2 comes out first and its subtree is searched;
        // when t1 comes out, the path above A is popped until A is on top again. An empty waiting
        // stack means no branch is left.
        if (!waiting_->tryGet(&pair)) {
            // Nothing from here leads to a witness: every state of the path
            // enters the passed list.
            while (!stack_->isEmpty()) stack_->pop();
            return;
        }
        // Back up to the transition's source; an empty stack here is a
        // fault (DFSStack::pop says so).
        while (stack_->topState() != pair.first) stack_->pop();
        // The source stays on the path stack for its remaining transitions, so the successor
        // filter is given a copy.
        search::TransitionItem next{pair.first->copy(), pair.second};
        // The delay filter may give several states for this transition:
        // each follows the source, none the other.
        stack_->beginSuccessors();
        successors_->put(&next);
    }
    // Reached after a stop or an early break. The path is cleared rather than popped, since its
    // states are not fully explored and must not enter the passed list as if they were.
    stack_->clear();
    waiting_->clear();
}

std::unique_ptr<LivenessChecker> makeLivenessChecker(const search::FilterConfiguration& registry) {
    return std::make_unique<LivenessChecker>(registry);
}

}  // namespace verifier
