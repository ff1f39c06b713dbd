#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/HeldState.h"
#include "model/RegionRecorder.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "pipeline/ConnectableCollection.h"
#include "search/TransitionFilter.h"
#include "search/TransitionItem.h"
#include "search/deadlock/DeadlockedZones.h"
#include "zones/Bound.h"
#include "zones/WideZone.h"

namespace search {

// Computes the deadlocked part of a symbolic state: the valuations of its
// zone from which no enabled transition can be taken, neither at once nor
// (when time may pass) after a delay within the invariants. Whether a
// valuation is deadlocked depends on it alone, not on the rest of the zone:
// a zone that a property has cut is asked about its own valuations, each
// with every delay it can make, also one that leaves the cut zone. So the
// successors are computed from the zone delayed and cut by the invariants,
// whatever was cut from it before.
//
// Owns a private transition filter and successor filter (built from their
// factories, so that nothing replaced in the filter registry reaches them).
// The transitions enabled by the discrete part are listed first; their
// successors are then made one by one and turned back into the valuations
// of the source that lead to them (pre-images), in the order listed;
// DeadlockedZones finds from those what no transition can leave.
//
// Whether a state has a deadlocked (or a live) valuation at all is mostly
// decided by one transition: in most states of most models some transition
// can be taken from every valuation of the zone, at once or after a delay,
// or some valuation can take one. So the existence questions stop at the
// first such transition, before the successors of the others are made, and
// go to the difference of zones only where none decides. The questions for
// the parts themselves follow every transition.
//
// Set up once (keys::SYSTEM, init), then asked any number of times. Every
// question passes on the exceptions of the pipeline (CannotEvaluateExpression
// from a guard or an update), ClockBoundsTooLarge, std::bad_alloc, and
// DeadlockTooLarge for a computation past its limit, with
// every state the computation made back in its pool and no zone kept.
class DeadlockHelper : public base::Object {
public:
    // Is given one closed zone, valid during the call.
    using ZoneVisitor = std::function<void(const zones::raw_t* zone)>;

    // The limits are those of every question; tests lower them.
    explicit DeadlockHelper(DeadlockLimits limits = {});
    ~DeadlockHelper() override;
    DeadlockHelper(const DeadlockHelper&) = delete;
    DeadlockHelper& operator=(const DeadlockHelper&) = delete;

    // Forwarded to the pipeline; keys::SYSTEM (a System*) is also kept, with
    // a counted reference.
    void setProperty(const char* key, const void* value);
    void init();

    // With true, every question is asked of the valuations of the state
    // that lie within the invariants of its locations only; those outside
    // are neither deadlocked nor live. For a search whose zones hold more
    // than its runs reach (extrapolated beyond the invariants): every
    // valuation a run reaches lies within them. Off at construction.
    void askWithinInvariants(bool within) { withinInvariants_ = within; }

    // Whether some valuation of s is deadlocked; s is not changed. A zone
    // carrying the empty mark has none.
    //
    // Every question is answered alike with the hidden clock of the fastest
    // trace or without it, which nothing the model or a formula reads, and
    // wherever in the clock range the state lies. A question of a state
    // late in the range makes successors whose clocks lie past it (a clock
    // never reset while a guard waits for a constant near the top); where
    // one throws ClockBoundsTooLarge, the question is asked again of the
    // state loosened above the model's constants with the hidden clock
    // freed, whose successors stay near those constants, and its parts are
    // cut back to the state exactly (see LoosenedQuestion.h). The parts a
    // zone question gives then are pairwise disjoint and merged as far as
    // pairs allow; only such a part that the word cannot hold (the state's
    // own bounds fit, a part's tighter ones need not) throws
    // ClockBoundsTooLarge.
    bool hasDeadlockedPart(model::GlobalState* s);
    // Whether some valuation of s is not deadlocked; s is not changed. A
    // zone carrying the empty mark has none.
    bool hasLivePart(model::GlobalState* s);
    // Calls take(zone) for each zone of the deadlocked part of s (see
    // DeadlockedZones::deadlockedZones): pairwise disjoint zones of the
    // dimension of s, no two of which make a zone together, the same in the
    // same order on every run; s is not changed. A zone carrying the empty
    // mark has none.
    void deadlockedZones(model::GlobalState* s, const ZoneVisitor& take);
    // Likewise for the part of s that is not deadlocked.
    void liveZones(model::GlobalState* s, const ZoneVisitor& take);

private:
    // When the transitions may stop being followed.
    enum class Enough {
        kNever,    // every pre-image is wanted
        kCovered,  // one transition is possible from every valuation asked
        kMet,      // one transition is possible from some valuation asked
    };
    // The state the questions are asked of: s itself, or (asked within the
    // invariants) its part there, held by `cut`; null when that is empty.
    model::GlobalState* askedPart(model::GlobalState* s, model::HeldState& cut);
    // Makes from `asked` the valuations it may be in or delay into within
    // its invariants (reach) and, where there are any, starts zones_ on
    // them. Answers question(reaches, follow), where reaches says whether
    // there are any, and follow() lists the transitions, gives their
    // pre-images to zones_ until `enough` is met and answers whether it was
    // (only where reaches). zones_ is cleared however it ends.
    template <class Question>
    auto ask(model::GlobalState* asked, Enough enough, Question question);
    // A question of zones, asked trying `first` first (see FirstTry).
    using PartsQuestion = void (DeadlockHelper::*)(model::GlobalState*, const ZoneVisitor&, FirstTry first);
    // Calls cut(piece) for each zone parts(loosened, ...) gives, where
    // loosened is s loosened above the model's constants with the hidden
    // clock freed, and piece is that zone cut by s, exactly, where that is
    // not empty (see LoosenedQuestion.h).
    void cutBackFromLoosened(model::GlobalState* s, PartsQuestion parts,
                             const std::function<void(const zones::WideZone&)>& cut);
    // question(s); where it throws ClockBoundsTooLarge, whether some zone
    // of `parts` cut back to s is not empty.
    bool askedLoosenedWhereLate(model::GlobalState* s, bool (DeadlockHelper::*question)(model::GlobalState*),
                                PartsQuestion parts);
    // parts(s, take); where it throws ClockBoundsTooLarge before taking any
    // zone, the zones of `parts` cut back to s, merged, each held to the
    // word.
    void partsLoosenedWhereLate(model::GlobalState* s, const ZoneVisitor& take, PartsQuestion parts);
    bool deadlockedPartExists(model::GlobalState* s);
    bool livePartExists(model::GlobalState* s);
    void deadlockedZonesOf(model::GlobalState* s, const ZoneVisitor& take, FirstTry first);
    void liveZonesOf(model::GlobalState* s, const ZoneVisitor& take, FirstTry first);
    // Lists the transitions of `reach` (offered_), then makes their
    // successors in that order until `enough_` is met.
    void followTransitions(model::GlobalState* reach);
    bool offer(TransitionItem* item);
    bool addSuccessor(TransitionItem* item);

    pipeline::ConnectableCollection members_;
    base::Handle<model::System> system_;
    TransitionFilter* transitions_ = nullptr;
    pipeline::Sink<TransitionItem>* successors_ = nullptr;
    bool withinInvariants_ = false;
    // Valid during one question.
    model::GlobalState* source_ = nullptr;
    Enough enough_ = Enough::kNever;
    bool settled_ = false;
    // The edge arrays of the transitions of one question, each with its
    // terminator, one after another; and where each starts.
    std::vector<const model::Edge*> offered_;
    std::vector<size_t> offeredStarts_;
    // Kept across states, so that pre-images and their zones do not
    // allocate.
    model::RegionRecorder recorder_;
    DeadlockedZones zones_;
    // Reads the model's constants (ceiling_, diagonalFree_) unless read.
    void readModelConstants();
    // The largest constant of the model, and whether it compares no two
    // clocks, read at the first question that needs them.
    std::optional<int32_t> ceiling_;
    bool diagonalFree_ = false;
};

}  // namespace search
