#pragma once

// A small network for the state-set tests and the sets to run them on.
//
// Processes P and Q with two locations each (ControlStateVector indices 0,
// 1 and 2, 3), integers a and b, the meta variable "cost" (the state's cost
// when the test installs costByMeta) unless the world is made without it,
// and `clocks` clocks x1, x2, ...

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/System.h"
#include "model/fixtures/HandBuiltSystem.h"
#include "search/sets/AbstractStateSet.h"
#include "zones/Dbm.h"

namespace statesettest {

struct SetKind {
    std::string name;
    // A new set of the kind, not yet configured.
    std::function<std::unique_ptr<search::AbstractStateSet>()> make;
    bool reduce;
    // The set merges zones by convex hull (and ignores costs).
    bool hull;
};

// Every kind of set; `withHull` adds the convex-hull set.
std::vector<SetKind> allSetKinds(bool withHull);

// The cost function of the tests: the meta value "cost".
int costByMeta(const model::GlobalState* state);

// A discrete part: the local locations of P and Q, the values of a and b.
struct Discrete {
    int p;
    int q;
    int a;
    int b;
};

// Equal locations and integer vectors whose state hashes collide (found by a
// birthday search over pairs of values).
inline constexpr Discrete kCollidingLeft{0, 0, 18, 260};
inline constexpr Discrete kCollidingRight{0, 0, 19, 261};

class StateSetWorld {
public:
    // Declares the tables and builds the System; the tables must be empty.
    // Without `withMeta` the model has no meta variable (and a state's cost
    // argument is ignored).
    explicit StateSetWorld(int clocks, bool withMeta = true);
    ~StateSetWorld();
    StateSetWorld(const StateSetWorld&) = delete;
    StateSetWorld& operator=(const StateSetWorld&) = delete;

    // A state from the pool, released when the world goes (or earlier with
    // drop). The zone is the unconstrained one cut by the constraints.
    model::GlobalState* state(Discrete discrete, const std::vector<zones::constraint_t>& constraints = {},
                       int cost = 0);
    // A state with the given closed bounds (dim x dim).
    model::GlobalState* stateWithBounds(Discrete discrete, const std::vector<zones::raw_t>& bounds, int cost = 0);
    // A state to read into with StateSet::get.
    model::GlobalState* blank() { return state({0, 0, 0, 0}); }
    void drop(model::GlobalState* state);

    // Makes the set of that kind, sends it the System and REDUCE, runs init.
    std::unique_ptr<search::AbstractStateSet> configured(const SetKind& kind);

    model::System& system() { return *system_; }
    int dimension() const { return dimension_; }

private:
    base::Handle<model::System> system_;
    int dimension_;
    bool withMeta_;
    std::vector<model::GlobalState*> states_;
};

// Same locations, values, meta values and zone.
bool sameState(const model::GlobalState& left, const model::GlobalState& right);
// The zone of `state` as bounds, row by row.
std::vector<zones::raw_t> boundsOf(const model::GlobalState& state);

// x_i - x_j <= c and < c.
inline zones::constraint_t le(int i, int j, int c) { return {i, j, zones::nonStrictBound(c)}; }

// Every key the enumerator hands out.
std::vector<search::StateKey> enumerateAll(search::StateSet<search::StateKey>& set);

}  // namespace statesettest
