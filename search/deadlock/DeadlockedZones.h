#pragma once

// The deadlocked valuations of one symbolic state, from the pre-images of
// its transitions: a valuation is deadlocked when neither it nor (where time
// may pass) any valuation it delays into within the invariants lies in a
// pre-image. So the deadlocked part of a zone is the zone minus the time
// predecessors of every pre-image (minus the pre-images themselves, where
// time may not pass).
//
// That difference meets sets that grow exponentially with the clocks even
// where the answer is empty: under an upper-bound invariant on every clock,
// the time predecessor of a guard binds every clock, and the union of a few
// of them is a maximum over clocks, which no small union of zones cut from
// the zone holds. So the computation first follows the delay. Time moves a
// valuation along the diagonal, so a deadlocked valuation delays into
// deadlocked valuations up to where the delay ends: on a ceiling the
// invariants set or, with no ceiling, beyond every constant. There a
// valuation is deadlocked exactly when it lies in no pre-image (it cannot
// wait for one), and pre-images are small zones. So, per ceiling, the end
// points that lie in no pre-image are found first; only the time
// predecessors of their hull (a candidate) can be deadlocked. Where every
// end point lies in a pre-image, as in most states of most models, there is
// no candidate, and that is the answer at once. Whether anything is
// deadlocked at all is asked first of the enabled zones themselves, on a
// budget that no blow-up exhausts (a few cuts per enabled zone): mostly a
// few of them hold the zone between them, and the end points are needed
// only where that runs out.
//
// Otherwise the difference is computed, in one of two ways. Through a clock
// difference diagram of the zone minus the time predecessors (see
// DifferenceDiagram.h), on a budget of kMaxDiagramSteps steps: where it
// stays small, its pieces are the fewest. Or as a difference of zones,
// candidate by candidate, each cut further by the candidates before it so
// that the pieces stay disjoint: where the diagram grows exponentially with
// the clocks, the candidates may hold the answer tightly. Each way is first
// tried on a small share of its budget, so that neither pays in full for
// the other's blow-up, and the answer with fewer zones is taken. Either
// way, pieces whose union is a zone are merged (ZoneMerging.h).
//
// The zone work of one question is bounded by kMaxZoneSteps steps (about one
// bound read or written each) and its result by kMaxDeadlockedZones zones; a
// question that would need more throws DeadlockTooLarge. So
// every question is answered, one way or the other, after a bounded amount
// of work.
//
// The zones are kept in federation nodes of a pool the object owns, so that
// a computation allocates little once the pool has grown to its need.
// Every zone operation that may overflow is exact or throws
// ClockBoundsTooLarge; a pool that cannot grow throws std::bad_alloc.

#include <cstdint>
#include <vector>

#include "search/deadlock/DeadlockTooLarge.h"
#include "search/deadlock/ZoneMerging.h"
#include "zones/Bound.h"
#include "zones/Federation.h"

namespace search {

// The most steps the diagram of one difference may take before the
// difference of zones is used instead.
inline constexpr int64_t kMaxDiagramSteps = 2000000;

// The zone operations, per enabled zone, that the enabled zones may take to
// hold the zone asked about before the end points are looked for.
inline constexpr int kQuickCutsPerEnabledZone = 4;

// The limits of one question (see above); tests lower them.
struct DeadlockLimits {
    int zones = kMaxDeadlockedZones;
    int64_t zoneSteps = kMaxZoneSteps;
    int64_t diagramSteps = kMaxDiagramSteps;
    int quickCuts = kQuickCutsPerEnabledZone;
};

// Which way deadlockedZones and liveZones try first: the candidates (end
// points cut by the pre-images) or the clock difference diagram on its
// small share. The answer is the same either way: the candidates serve the
// difference of zones, and tell at once where nothing within reach is
// deadlocked, which the diagram tells too (it answers no zone). Finding
// them can cost far more than the diagram: the end points of a state of
// many clocks, each ceiling cut by every pre-image, split into pieces
// merged at the square of their count (a hundred million steps a question
// with 15 clocks), where the diagram of the whole difference stays small.
// Found first, their work is where a question whose differences leave the
// word mostly throws ClockBoundsTooLarge, before the diagram is made.
enum class FirstTry { kCandidates, kDiagram };

class DeadlockedZones {
public:
    explicit DeadlockedZones(DeadlockLimits limits = {}) : limits_(limits) {}
    ~DeadlockedZones();
    DeadlockedZones(const DeadlockedZones&) = delete;
    DeadlockedZones& operator=(const DeadlockedZones&) = delete;

    // Starts a computation, forgetting the pre-images of the previous one.
    // `reach` (closed, non-empty, dimension dim) holds the valuations the
    // state may be in or delay into within its invariants: its zone delayed
    // (when `mayDelay`) and cut by the invariants. Invariants bound clocks
    // from above and clock differences only, so a valuation whose delay
    // reaches a valuation within the invariants is within them itself.
    void start(const zones::raw_t* reach, int dim, bool mayDelay);

    // Adds the valuations from which one transition is taken at once: a
    // closed, non-empty zone within the invariants.
    void addPreImage(const zones::raw_t* zone);

    // Whether the transition of the pre-image added last can be taken from
    // every valuation of `asked` (closed, non-empty, the dimension of
    // start), at once or after a delay.
    bool lastEnablesAll(const zones::raw_t* asked) const;

    // The questions below are asked of the valuations of `asked` (closed,
    // non-empty, the dimension of start), which may lie outside `reach`:
    // those outside the invariants are deadlocked.

    // Whether some valuation of `asked` is deadlocked. Throws DeadlockTooLarge
    // past the limits.
    bool anyDeadlocked(const zones::raw_t* asked);
    // Whether some valuation of `asked` is not deadlocked.
    bool anyLive(const zones::raw_t* asked);
    // The deadlocked valuations of `asked`, as a chain of pairwise disjoint
    // zones no two of which make a zone together (null: none), valid until
    // the next question, start or clear. The same zones in the same order
    // on every run (see deadlockedZones in the source). Throws
    // DeadlockTooLarge past the limits.
    const zones::fednode_t* deadlockedZones(const zones::raw_t* asked, FirstTry first = FirstTry::kCandidates);
    // The valuations of `asked` that are not deadlocked, likewise.
    const zones::fednode_t* liveZones(const zones::raw_t* asked, FirstTry first = FirstTry::kCandidates);

    // Gives every zone held back to the pool; start does so too.
    void clear();

    // For tests: the candidates the last question that looked for them
    // found (none: nothing within reach was deadlocked, found without any
    // difference). deadlockedZones and liveZones always look, unless
    // they try the diagram first.
    int lastCandidates() const { return zoneCount(candidates_); }

private:
    using raw_t = zones::raw_t;

    // Work matrices, each dim * dim bounds.
    raw_t* matrix(int which) { return work_.data() + static_cast<std::size_t>(which) * words_; }

    // candidates_ := zones within `asked` and reach, possibly overlapping,
    // that together hold every deadlocked valuation of asked there;
    // matrix(kInReach) := asked within reach. False, with no candidate,
    // when nothing of asked lies within reach. Starts the steps of a
    // question with `steps`.
    bool findCandidates(const raw_t* asked, int64_t steps);
    // matrix(kInReach) := asked within reach; whether that is not empty.
    bool meetsReach(const raw_t* asked);
    // Adds to candidates_, per group of end points (each ceiling of `top`,
    // the part of reach that the valuations asked about delay into, or, with
    // no ceiling, the points beyond every constant), the time predecessors
    // within `inReach` of the hull of the end points that lie in no
    // pre-image (under a strict ceiling: that no delay approaches through a
    // pre-image). Every deadlocked valuation delays into (or towards) one of
    // them. A point too many costs time, never the answer.
    void findEnds(const raw_t* top, const raw_t* inReach);
    // Adds the time predecessors within `inReach` of the hull of ends_ to
    // the candidates; empties ends_.
    void addCandidate(const raw_t* inReach);
    enum class Survival { kSome, kNone, kOutOfSteps };
    // Whether some valuation of `zone` lies in none of the enabled zones:
    // found depth first, so that the first such piece answers, however many
    // pieces the whole difference has; kOutOfSteps past the steps.
    Survival survives(const raw_t* zone);
    // Adds the chain `pieces` (not empty) to pending_ with the enabled zone
    // that cuts them next; gives them back to the pool if it cannot.
    void pushPending(zones::fednode_t* pieces, const zones::fednode_t* cut);
    // rest_ := the zone of `candidate` (a node of candidates_) minus what the
    // pre-images enable, then minus the candidates before it, so that the
    // remainders of all candidates are pairwise disjoint. False past the
    // limits.
    bool remainderOf(const zones::fednode_t* candidate);
    // parts_ (empty) := the deadlocked part of `asked`, merged, through the
    // diagram, on 1/share of the limits of steps; false, with parts_ empty,
    // past them or past the limit of zones.
    bool partsByDiagram(const raw_t* asked, int share);
    // Likewise as the remainders of the candidates and what lies outside
    // reach.
    bool partsByZones(const raw_t* asked, int share);
    // Adds to parts_ the zones of `asked` outside reach.
    void addOutside(const raw_t* asked);
    // parts := parts minus, for each zone of the chain from `subtracted` up
    // to `stop` (null: its end), the zone turn(zone, scratch matrix, dim)
    // answers (null: nothing), merged as it grows. False, with parts holding
    // a union of zones between the start and the answer, when that would
    // take more than the steps left or more than `most` zones.
    template <class Turn>
    bool subtract(zones::fed_t& parts, const zones::fednode_t* subtracted, const zones::fednode_t* stop, Turn turn,
                  int most);
    // The zones the diagram takes from `asked`, per pre-image that enables
    // anything within asked, in their order. rest_ := what the part of each
    // pre-image within asked enables: a smaller zone, and so a smaller
    // diagram, than what the whole pre-image enables. ends_ := what the whole
    // pre-image enables, for each pre-image where that meets asked beyond
    // what its part within asked enables (valuations that delay out of
    // asked into the pre-image); the diagram takes those only where they
    // meet what is left.
    void cutsOfAsked(const raw_t* asked);
    // Moves the zones of `from` to the front of `to`.
    static void moveAll(zones::fed_t& from, zones::fed_t& to);
    // Takes the steps of reading or making `zones` zones; false when none
    // are left.
    bool spend(int zones);
    // Merges parts_; false, with parts_ empty, past the limits.
    bool merged();
    // parts_ := `asked` minus parts_ (zones within asked), merged: through
    // the diagram while it stays small, else as a difference of zones.
    // Throws DeadlockTooLarge past the limits.
    void complementParts(const raw_t* asked);
    // A node holding a copy of `dbm`; throws std::bad_alloc.
    zones::fednode_t* newNode(const raw_t* dbm);
    // Links a new node holding a copy of `dbm` at `end` and moves `end` past
    // it; answers the node.
    zones::fednode_t* append(zones::fednode_t**& end, const raw_t* dbm);
    static void push(zones::fed_t& federation, zones::fednode_t* node);
    void release(zones::fed_t& federation);

    DeadlockLimits limits_;
    zones::fedpool_t pool_{};
    int dim_ = 0;
    std::size_t words_ = 0;
    bool mayDelay_ = false;
    std::vector<raw_t> reach_;
    std::vector<raw_t> work_;
    // The pre-images, and the zones from which each enables its transition:
    // its time predecessors, or itself where time may not pass; in the
    // order they were added.
    zones::fed_t preImages_{nullptr, 0};
    zones::fed_t enabled_{nullptr, 0};
    zones::fednode_t** preImagesEnd_ = &preImages_.head;
    zones::fednode_t** enabledEnd_ = &enabled_.head;
    // The enabled zone added last.
    const zones::fednode_t* lastEnabled_ = nullptr;
    zones::fed_t candidates_{nullptr, 0};
    zones::fed_t ends_{nullptr, 0};
    zones::fed_t rest_{nullptr, 0};
    zones::fed_t parts_{nullptr, 0};
    // The answer with the fewest zones found so far, while another way is
    // tried.
    zones::fed_t spare_{nullptr, 0};
    // The pieces survives has yet to cut: chains of pieces, each with the
    // enabled zone that cuts them next (null: none is left).
    struct Pending {
        zones::fednode_t* pieces;
        const zones::fednode_t* cut;
    };
    std::vector<Pending> pending_;
    // The steps of zone work the question asked now may still take.
    int64_t steps_ = 0;
};

}  // namespace search
