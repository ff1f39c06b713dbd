#pragma once

// The deadlocked valuations of one symbolic state, from the pre-images of
// its transitions: a valuation is deadlocked when neither it nor (where time
// may pass) any valuation it delays into within the invariants lies in a
// pre-image.
//
// The plain way, the zone minus the time predecessors of every pre-image in
// turn, meets sets that grow exponentially with the clocks even where the
// answer is empty: under an upper-bound invariant on every clock, the time
// predecessor of a guard binds every clock, and the union of a few of them
// is a maximum over clocks, which no small union of zones cut from the zone
// holds. Instead the computation follows the delay. Time moves a valuation
// along the diagonal, so a deadlocked valuation delays into deadlocked
// valuations up to where the delay ends: on the ceiling the invariants set
// or, with no ceiling, beyond every constant. There a valuation is
// deadlocked exactly when it lies in no pre-image (it cannot wait for one),
// and pre-images are small zones. So the end points that lie in no
// pre-image are found first; only their time predecessors can be
// deadlocked, and only those are then cut by the time predecessors of the
// pre-images. Where every end point lies in a pre-image, as in most states
// of most models, that is the answer at once, without any diagram.
//
// The zones are kept in federation nodes of a pool the object owns, so that
// a computation allocates nothing once the pool has grown to its need.
// Every zone operation that may overflow is exact or throws
// ClockBoundsTooLarge; a pool that cannot grow throws std::bad_alloc.

#include <vector>

#include "zones/Bound.h"
#include "zones/Cdd.h"
#include "zones/Federation.h"

namespace search {

class DeadlockedZones {
public:
    DeadlockedZones() = default;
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

    // The questions below are asked of the valuations of `asked` (closed,
    // non-empty, the dimension of start), which may lie outside `reach`:
    // those outside the invariants are deadlocked.

    // Whether some valuation of `asked` is deadlocked.
    bool anyDeadlocked(const zones::raw_t* asked);
    // Whether some valuation of `asked` is not deadlocked.
    bool anyLive(const zones::raw_t* asked);
    // The reduced diagram of the deadlocked valuations of `asked`. Throws
    // RuntimeError "Deadlock check needs a clock difference diagram that is
    // too large" where the package cannot hold it.
    zones::CDDHandle deadlockedDiagram(const zones::raw_t* asked);

    // Gives every zone held back to the pool; start does so too.
    void clear();

private:
    using raw_t = zones::raw_t;

    // Work matrices, each dim * dim bounds.
    raw_t* matrix(int which) { return work_.data() + static_cast<std::size_t>(which) * words_; }

    // parts_ := the deadlocked valuations of `asked` within reach, as zones
    // that may overlap.
    void findDeadlocked(const raw_t* asked);
    // parts_ := the points where the delays within `top` (the part of reach
    // that the valuations asked about delay into) end, on a non-strict
    // ceiling, that lie in no pre-image; the points a delay approaches under
    // a strict ceiling that it does not approach through a pre-image; or,
    // with no ceiling, the points beyond every constant that lie in no
    // pre-image. Every deadlocked valuation delays into (or towards) one of
    // them: a point too many costs time, never the answer.
    void findLastPoints(const raw_t* top);
    // parts := parts minus, for each pre-image, the zone turn(pre-image,
    // scratch matrix, dim) answers (null: nothing).
    template <class Turn>
    void subtractPreImages(zones::fed_t& parts, Turn turn);
    // A node holding a copy of `dbm`; throws std::bad_alloc.
    zones::fednode_t* newNode(const raw_t* dbm);
    void push(zones::fed_t& federation, zones::fednode_t* node);
    void release(zones::fed_t& federation);

    zones::fedpool_t pool_{};
    int dim_ = 0;
    std::size_t words_ = 0;
    bool mayDelay_ = false;
    std::vector<raw_t> reach_;
    std::vector<raw_t> work_;
    zones::fed_t preImages_{nullptr, 0};
    zones::fed_t parts_{nullptr, 0};
    zones::fed_t strictEnds_{nullptr, 0};
};

}  // namespace search
