#include "search/deadlock/DeadlockHelper.h"

#include "base/ScopeExit.h"
#include "pipeline/Adapters.h"
#include "search/deadlock/DeadlockStates.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/SuccessorFilter.h"
#include "zones/Dbm.h"

using namespace model;

namespace search {

DeadlockHelper::DeadlockHelper(DeadlockLimits limits) : zones_(limits) {
    transitions_ = members_.add(makeTransitionFilter());
    auto* offers =
        members_.add(pipeline::makeSinkAdapter<TransitionItem>([this](TransitionItem* item) { return offer(item); }));
    SuccessorFilter* successors = members_.add(makeSuccessorFilter());
    auto* adapter = members_.add(
        pipeline::makeSinkAdapter<TransitionItem>([this](TransitionItem* item) { return addSuccessor(item); }));
    // The state whose transitions are listed stays the helper's: its
    // successors are made from it afterwards.
    transitions_->borrowStates(true);
    transitions_->connect(offers);
    successors->connect(adapter);
    successors_ = successors;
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

GlobalState* DeadlockHelper::askedPart(GlobalState* s, HeldState& cut) {
    if (hasEmptyMark(s->zone())) return nullptr;
    if (!withinInvariants_) return s;
    cut.reset(s->copy());
    if (!cut->applyInvariants() || hasEmptyMark(cut->zone())) return nullptr;
    return cut.get();
}

template <class Question>
auto DeadlockHelper::ask(GlobalState* asked, Enough enough, Question question) {
    source_ = asked;
    enough_ = enough;
    settled_ = false;
    base::ScopeExit forget([this] {
        zones_.clear();
        source_ = nullptr;
        offered_.clear();
        offeredStarts_.clear();
    });
    const bool mayDelay = timeMayPass(*asked);
    HeldState reach(asked->copy());
    if (mayDelay) reach->delay();
    const bool reaches = reach->applyInvariants() && !hasEmptyMark(reach->zone());
    if (reaches) zones_.start(reach->zone().bounds(), reach->zone().dimension(), mayDelay);
    return question(reaches, [&] {
        followTransitions(reach.get());
        return settled_;
    });
}

void DeadlockHelper::followTransitions(GlobalState* reach) {
    offered_.clear();
    offeredStarts_.clear();
    transitions_->put(reach);
    // The arrays are read only once the list is complete: growing it moves
    // them.
    for (size_t start : offeredStarts_) {
        TransitionItem item{reach->copy(), ConstEdgeArray(offered_.data() + start)};
        successors_->put(&item);
        if (settled_) return;
    }
}

bool DeadlockHelper::offer(TransitionItem* item) {
    if (item->second.isEmpty()) return true;
    offeredStarts_.push_back(offered_.size());
    for (const Edge* const* edge = item->second.entries(); *edge != nullptr; ++edge) offered_.push_back(*edge);
    offered_.push_back(nullptr);
    return true;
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
    // The successor was made from valuations of reach, each of which is one
    // asked about or lies ahead of one along the delay; that one lies
    // within the invariants too, since they bound clocks from above and
    // clock differences only. So a pre-image that is not empty holds a
    // valuation asked about, or one it delays into: its transition can be
    // taken from some valuation asked about.
    if (enough_ == Enough::kCovered)
        settled_ = zones_.lastEnablesAll(source_->zone().bounds());
    else if (enough_ == Enough::kMet)
        settled_ = true;
    return true;
}

template <class Question>
bool DeadlockHelper::askedWithoutTimeWhereLate(GlobalState* s, Question question) {
    try {
        return question(s);
    } catch (const ClockBoundsTooLarge&) {
        const int hidden = ClockInfo::hiddenClock();
        zones::region& zone = s->zone();
        if (hidden <= 0 || hidden >= zone.dimension()) throw;
        HeldState timeless(s->copy());
        zones::dbmFreeClock(timeless->zone().bounds(), zone.dimension(), hidden);
        return question(timeless.get());
    }
}

bool DeadlockHelper::hasDeadlockedPart(GlobalState* s) {
    return askedWithoutTimeWhereLate(s, [this](GlobalState* asked) { return deadlockedPartExists(asked); });
}

bool DeadlockHelper::hasLivePart(GlobalState* s) {
    return askedWithoutTimeWhereLate(s, [this](GlobalState* asked) { return livePartExists(asked); });
}

bool DeadlockHelper::deadlockedPartExists(GlobalState* s) {
    HeldState cut;
    GlobalState* asked = askedPart(s, cut);
    if (asked == nullptr) return false;
    const zones::raw_t* zone = asked->zone().bounds();
    return ask(asked, Enough::kCovered, [&](bool reaches, auto follow) {
        // Valuations outside the invariants are deadlocked: no transition is
        // possible from every one of those asked then.
        if (!reaches) return true;
        return !follow() && zones_.anyDeadlocked(zone);
    });
}

bool DeadlockHelper::livePartExists(GlobalState* s) {
    HeldState cut;
    GlobalState* asked = askedPart(s, cut);
    if (asked == nullptr) return false;
    return ask(asked, Enough::kMet, [&](bool reaches, auto follow) { return reaches && follow(); });
}

void DeadlockHelper::deadlockedZones(GlobalState* s, const ZoneVisitor& take) {
    HeldState cut;
    GlobalState* asked = askedPart(s, cut);
    if (asked == nullptr) return;
    const zones::raw_t* zone = asked->zone().bounds();
    ask(asked, Enough::kNever, [&](bool reaches, auto follow) {
        if (!reaches) return take(zone);
        follow();
        for (const zones::fednode_t* part = zones_.deadlockedZones(zone); part != nullptr; part = part->next)
            take(zones::fedMatrix(part));
    });
}

void DeadlockHelper::liveZones(GlobalState* s, const ZoneVisitor& take) {
    HeldState cut;
    GlobalState* asked = askedPart(s, cut);
    if (asked == nullptr) return;
    const zones::raw_t* zone = asked->zone().bounds();
    ask(asked, Enough::kNever, [&](bool reaches, auto follow) {
        if (!reaches) return;
        follow();
        for (const zones::fednode_t* part = zones_.liveZones(zone); part != nullptr; part = part->next)
            take(zones::fedMatrix(part));
    });
}

}  // namespace search
