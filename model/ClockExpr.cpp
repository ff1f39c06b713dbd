/*
 * Evaluates a conjunction of clock constraints on a state and applies the results to a zone in one
 * batch. Both evaluation paths first fill a ConstraintBuffer with plain triples and only then
 * touch a zone, so an exception from any constraint leaves the zone as it was. Negation leaves the
 * conjunction behind and yields a disjunction of single constraints.
 */
#include "model/ClockExpr.h"

#include <memory>
#include <ostream>

#include "model/PublicState.h"
#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"

namespace model {

namespace {

// The evaluated constraints of one conjunction. Guards and invariants have a
// few constraints, which live on the stack; a longer conjunction spills to
// the heap.
class ConstraintBuffer {
public:
    // Relies on constraints_ being declared before spilled_: members are initialised in
    // declaration order, and spilled_ takes ownership only when the pointer is not the stack
    // array. Eight constraints stay on the stack, nine go to the heap.
    explicit ConstraintBuffer(size_t count)
        : constraints_(count <= kOnStack ? onStack_ : new zones::constraint_t[count]),
          spilled_(constraints_ == onStack_ ? nullptr : constraints_) {}
    // A copied constraints_ could point into the other buffer's stack array.
    ConstraintBuffer(const ConstraintBuffer&) = delete;
    ConstraintBuffer& operator=(const ConstraintBuffer&) = delete;

    zones::constraint_t* data() { return constraints_; }

private:
    static constexpr size_t kOnStack = 8;
    zones::constraint_t onStack_[kOnStack];
    zones::constraint_t* constraints_;
    std::unique_ptr<zones::constraint_t[]> spilled_;
};

}  // namespace

ClockExpr::ClockExpr(const ClockConstraint& constraint) : constraints_{constraint} {}

void ClockExpr::print(std::ostream& out) const { out << "clock"; }

// By De Morgan, c0 and c1 becomes not c0 or not c1. front() needs at least one constraint, which
// the constructor supplies.
TCTLExpressionHandle ClockExpr::negate() {
    TCTLExpressionHandle result = new ClockExpr(constraints_.front().negation());
    for (size_t k = 1; k < constraints_.size(); ++k)
        result = new OrExpr(result, new ClockExpr(constraints_[k].negation()));
    return result;
}

bool ClockExpr::evaluate(PublicState* state) {
    size_t count = constraints_.size();
    ConstraintBuffer buffer(count);
    zones::constraint_t* evaluated = buffer.data();
    for (size_t k = 0; k < count; ++k) evaluated[k] = constraints_[k].evaluate(state, false);
    return state->constrain(evaluated, static_cast<int>(count));
}

bool ClockExpr::constrainZone(PublicState* state, zones::region& zone) {
    size_t count = constraints_.size();
    ConstraintBuffer buffer(count);
    zones::constraint_t* evaluated = buffer.data();
    // Passing true relaxes strict lower bounds: 0 - x < -3, that is x > 3, is applied as x >= 3.
    for (size_t k = 0; k < count; ++k) evaluated[k] = constraints_[k].evaluate(state, true);
    return exactZoneOperation([&] {
        return zones::dbmConstrainMany(zone.bounds(), zone.dimension(), evaluated, static_cast<int>(count));
    });
}

void ClockExpr::append(const std::vector<ClockConstraint>& more) {
    if (&more == &constraints_) {
        // Inserting a vector's own elements into it is not allowed.
        std::vector<ClockConstraint> copy = more;
        constraints_.insert(constraints_.end(), copy.begin(), copy.end());
    } else {
        constraints_.insert(constraints_.end(), more.begin(), more.end());
    }
}

}  // namespace model
