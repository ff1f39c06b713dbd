#include "search/deadlock/DeadlockHelper.h"

#include <new>
#include <vector>

#include "base/ScopeExit.h"
#include "pipeline/Adapters.h"
#include "search/deadlock/DeadlockStates.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "search/deadlock/ZoneMerging.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/SuccessorFilter.h"
#include "zones/Dbm.h"
#include "zones/Federation.h"
#include "zones/Words.h"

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
    if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
        ceiling_.reset();
    }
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

void DeadlockHelper::cutBackFromLoosened(GlobalState* s, PartsQuestion parts,
                                         const std::function<void(const zones::WideZone&)>& cut) {
    readModelConstants();
    const zones::region& zone = s->zone();
    const int dim = zone.dimension();
    const int hidden = ClockInfo::hiddenClock();
    const zones::WideZone exact(zone.bounds(), dim);
    // The pieces are cut only once a question has answered whole, so that
    // one that meets the limit part way leaves none behind.
    std::vector<zones::WideZone> pieces;
    const auto ask = [&](GlobalState* asked, const zones::WideZone& askedFor, FirstTry first) {
        (this->*parts)(asked, [&](const zones::raw_t* part) {
            zones::WideZone piece(askedFor);
            if (piece.intersect(part)) pieces.push_back(std::move(piece));
        }, first);
    };
    HeldState loosened(s->copy());
    try {
        // The deadlocked parts of the loosened zone are its zones less the
        // pre-images, whose work may leave the word as its successors' may.
        exactZoneOperation([&] {
            loosenAboveDiagonalFree(zone.bounds(), dim, *ceiling_, hidden, loosened->zone().bounds());
            ask(loosened.get(), exact, FirstTry::kCandidates);
        });
    } catch (const ClockBoundsTooLarge&) {
        // The loosened zone keeps differences up to twice the ceiling, which
        // a wait and an invariant took past the word: asked of the box of
        // the state's own bounds on each clock, every bound of the work
        // lies within the ceiling or twice it. Of a state of many clocks,
        // that box is where finding candidates costs most, so the diagram
        // is tried first (see FirstTry). The loosened zone's question keeps
        // them first: where their work leaves the word is what sends it
        // here, and so which zones the answer's pieces are cut from.
        pieces.clear();
        boxAboveTheCeiling(exact, *ceiling_, hidden, loosened->zone().bounds());
        exactZoneOperation([&] { ask(loosened.get(), exact, FirstTry::kDiagram); });
    }
    for (const zones::WideZone& piece : pieces) cut(piece);
}

bool DeadlockHelper::askedLoosenedWhereLate(GlobalState* s, bool (DeadlockHelper::*question)(GlobalState*),
                                            PartsQuestion parts) {
    try {
        // The difference of the pre-images can leave the word as well as
        // the successors.
        return exactZoneOperation([&] { return (this->*question)(s); });
    } catch (const ClockBoundsTooLarge&) {
        if (hasEmptyMark(s->zone())) throw;
    }
    readModelConstants();
    if (diagonalFree_) {
        // Where the model compares no two clocks, whether a valuation is
        // deadlocked depends only on how it compares with the model's
        // constants, and the state loosened above the largest of them holds
        // only valuations that compare so as one of the state's: the
        // question is asked of it as of the state, stopping at the first
        // transition that decides, without its parts.
        HeldState loosened(s->copy());
        try {
            return exactZoneOperation([&] {
                loosenAboveDiagonalFree(s->zone().bounds(), s->zone().dimension(), *ceiling_,
                                        ClockInfo::hiddenClock(), loosened->zone().bounds());
                return (this->*question)(loosened.get());
            });
        } catch (const ClockBoundsTooLarge&) {
        }
    }
    bool some = false;
    cutBackFromLoosened(s, parts, [&](const zones::WideZone&) { some = true; });
    return some;
}

void DeadlockHelper::readModelConstants() {
    if (ceiling_) return;
    NormalisationInfo info;
    system_->accept(&info);
    ceiling_ = largestConstant(info);
    diagonalFree_ = info.differences.empty();
}

void DeadlockHelper::partsLoosenedWhereLate(GlobalState* s, const ZoneVisitor& take, PartsQuestion parts) {
    bool taken = false;
    try {
        exactZoneOperation([&] {
            (this->*parts)(s, [&](const zones::raw_t* zone) {
                taken = true;
                take(zone);
            }, FirstTry::kCandidates);
        });
        return;
    } catch (const ClockBoundsTooLarge&) {
        if (taken || hasEmptyMark(s->zone())) throw;
    }
    // The pieces are cut back from pairwise disjoint zones, so they are
    // pairwise disjoint too; cutting back can make a zone of two of them,
    // so they are merged before any is taken.
    const int dim = s->zone().dimension();
    zones::fedpool_t pool = zones::fedPoolMake(dim);
    zones::fed_t pieces{nullptr, dim};
    base::ScopeExit release([&] {
        zones::fedPoolRelease(&pool, pieces.head);
        zones::fedPoolClear(&pool);
    });
    zones::fednode_t** end = &pieces.head;
    std::vector<zones::raw_t> words(static_cast<size_t>(dim) * static_cast<size_t>(dim));
    cutBackFromLoosened(s, parts, [&](const zones::WideZone& piece) {
        exactZoneOperation([&] { piece.write(words.data()); });
        int ok = 1;
        zones::fednode_t* node = zones::fedNewNode(words.data(), dim, &ok, &pool);
        if (node == nullptr) throw std::bad_alloc();
        *end = node;
        end = &node->next;
    });
    int64_t steps = kMaxZoneSteps;
    mergeZones(pieces, pool, steps);
    for (const zones::fednode_t* node = pieces.head; node != nullptr; node = node->next) take(zones::fedMatrix(node));
}

bool DeadlockHelper::hasDeadlockedPart(GlobalState* s) {
    return askedLoosenedWhereLate(s, &DeadlockHelper::deadlockedPartExists, &DeadlockHelper::deadlockedZonesOf);
}

bool DeadlockHelper::hasLivePart(GlobalState* s) {
    return askedLoosenedWhereLate(s, &DeadlockHelper::livePartExists, &DeadlockHelper::liveZonesOf);
}

void DeadlockHelper::deadlockedZones(GlobalState* s, const ZoneVisitor& take) {
    partsLoosenedWhereLate(s, take, &DeadlockHelper::deadlockedZonesOf);
}

void DeadlockHelper::liveZones(GlobalState* s, const ZoneVisitor& take) {
    partsLoosenedWhereLate(s, take, &DeadlockHelper::liveZonesOf);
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

void DeadlockHelper::deadlockedZonesOf(GlobalState* s, const ZoneVisitor& take, FirstTry first) {
    HeldState cut;
    GlobalState* asked = askedPart(s, cut);
    if (asked == nullptr) return;
    const zones::raw_t* zone = asked->zone().bounds();
    ask(asked, Enough::kNever, [&](bool reaches, auto follow) {
        if (!reaches) return take(zone);
        follow();
        for (const zones::fednode_t* part = zones_.deadlockedZones(zone, first); part != nullptr; part = part->next)
            take(zones::fedMatrix(part));
    });
}

void DeadlockHelper::liveZonesOf(GlobalState* s, const ZoneVisitor& take, FirstTry first) {
    HeldState cut;
    GlobalState* asked = askedPart(s, cut);
    if (asked == nullptr) return;
    const zones::raw_t* zone = asked->zone().bounds();
    ask(asked, Enough::kNever, [&](bool reaches, auto follow) {
        if (!reaches) return;
        follow();
        for (const zones::fednode_t* part = zones_.liveZones(zone, first); part != nullptr; part = part->next)
            take(zones::fedMatrix(part));
    });
}

}  // namespace search
