#include "search/deadlock/DeadlockHelper.h"

#include "model/HeldState.h"
#include "pipeline/Adapters.h"
#include "search/deadlock/DeadlockDiagrams.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace search {

DeadlockHelper::DeadlockHelper() : accumulated_(zones::ddFalse) {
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
    accumulated_ = zones::CDDHandle();
    system_ = nullptr;
    members_.clear();
}

void DeadlockHelper::setProperty(const char* key, const void* value) {
    members_.setProperty(key, value);
    if (key == keys::SYSTEM) system_ = keys::SYSTEM.read(value);
}

void DeadlockHelper::init() { members_.init(); }

zones::CDDHandle DeadlockHelper::deadlockedPart(GlobalState* s) {
    if (hasEmptyMark(s->zone())) return zones::CDDHandle(zones::ddFalse);
    source_ = s;
    mayDelay_ = -1;
    try {
        accumulated_ = zoneDiagram(s->zone());
        head_->put(s->copy());
        zones::CDDHandle result(checkedDiagram(zones::ddReduce(accumulated_)));
        accumulated_ = zones::CDDHandle(zones::ddFalse);
        source_ = nullptr;
        return result;
    } catch (...) {
        accumulated_ = zones::CDDHandle(zones::ddFalse);
        source_ = nullptr;
        throw;
    }
}

bool DeadlockHelper::mayDelay() {
    if (mayDelay_ < 0) mayDelay_ = timeMayPass(*source_) ? 1 : 0;
    return mayDelay_ == 1;
}

bool DeadlockHelper::addSuccessor(TransitionItem* item) {
    // The successor goes back to its pool however its handling ends.
    HeldState successor(item->first);
    zones::region& zone = successor->zone();
    if (!successor->applyInvariants()) return true;
    system_->preImage(source_, item->second, zone, recorder_);
    // A source outside its own invariant leaves nothing to take away.
    if (hasEmptyMark(zone)) return true;
    if (mayDelay()) zones::dbmDown(zone.bounds(), zone.dimension(), 1);
    zones::CDDHandle enabled = zoneDiagram(zone);
    accumulated_.reset(checkedDiagram(zones::ddApply(accumulated_, zones::ddNegate(enabled), 0)));
    return true;
}

}  // namespace search
