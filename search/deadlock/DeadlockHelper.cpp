#include "search/deadlock/DeadlockHelper.h"

#include "base/ScopeExit.h"
#include "model/HeldState.h"
#include "pipeline/Adapters.h"
#include "search/deadlock/DeadlockStates.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace search {

DeadlockHelper::DeadlockHelper() {
    TransitionFilter* transitions = members_.add(makeTransitionFilter());
    LazyCopyFilter* copies = members_.add(makeLazyCopyFilter());
    SuccessorFilter* successors = members_.add(makeSuccessorFilter());
    auto* adapter = members_.add(
        pipeline::makeSinkAdapter<TransitionItem>([this](TransitionItem* item) { return addSuccessor(item); }));
    transitions->connect(copies);
    copies->connect(successors);
    successors->connect(adapter);
    head_ = transitions;
}

DeadlockHelper::~DeadlockHelper() {
    members_.finish();
    system_ = nullptr;
    members_.clear();
}

void DeadlockHelper::setProperty(const char* key, const void* value) {
    members_.setProperty(key, value);
    if (key == keys::SYSTEM) system_ = keys::SYSTEM.read(value);
}

void DeadlockHelper::init() { members_.init(); }

template <class Question>
auto DeadlockHelper::ask(GlobalState* s, Question question) {
    source_ = s;
    base::ScopeExit forget([this] {
        zones_.clear();
        source_ = nullptr;
    });
    const bool mayDelay = timeMayPass(*s);
    HeldState reach(s->copy());
    if (mayDelay) reach->delay();
    const bool reaches = reach->applyInvariants() && !hasEmptyMark(reach->zone());
    if (reaches) {
        zones_.start(reach->zone().bounds(), reach->zone().dimension(), mayDelay);
        head_->put(reach.handOver());
    }
    return question(reaches);
}

bool DeadlockHelper::hasDeadlockedPart(GlobalState* s) {
    if (hasEmptyMark(s->zone())) return false;
    return ask(s, [&](bool reaches) { return !reaches || zones_.anyDeadlocked(s->zone().bounds()); });
}

bool DeadlockHelper::hasLivePart(GlobalState* s) {
    if (hasEmptyMark(s->zone())) return false;
    return ask(s, [&](bool reaches) { return reaches && zones_.anyLive(s->zone().bounds()); });
}

void DeadlockHelper::deadlockedZones(GlobalState* s, const ZoneVisitor& take) {
    if (hasEmptyMark(s->zone())) return;
    ask(s, [&](bool reaches) {
        if (!reaches) return take(s->zone().bounds());
        for (const zones::fednode_t* part = zones_.deadlockedZones(s->zone().bounds()); part != nullptr;
             part = part->next)
            take(zones::fedMatrix(part));
    });
}

void DeadlockHelper::liveZones(GlobalState* s, const ZoneVisitor& take) {
    if (hasEmptyMark(s->zone())) return;
    ask(s, [&](bool reaches) {
        if (!reaches) return;
        for (const zones::fednode_t* part = zones_.liveZones(s->zone().bounds()); part != nullptr; part = part->next)
            take(zones::fedMatrix(part));
    });
}

bool DeadlockHelper::addSuccessor(TransitionItem* item) {
    // The successor goes back to its pool however its handling ends.
    HeldState successor(item->first);
    zones::region& zone = successor->zone();
    if (!successor->applyInvariants()) return true;
    system_->preImage(source_, item->second, zone, recorder_);
    // A source outside its own invariant leaves nothing to take away.
    if (hasEmptyMark(zone)) return true;
    zones_.addPreImage(zone.bounds());
    return true;
}

}  // namespace search
