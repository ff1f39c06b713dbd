#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "model/Visitors.h"
#include "zones/Dbm.h"

namespace model {
struct ClockConstraint;
}  // namespace model

namespace search {

// The order of the difference constraints of an info: by first clock, then
// second clock (both as unsigned), then raw bound (signed).
struct DifferenceOrder {
    bool operator()(const zones::constraint_t& a, const zones::constraint_t& b) const;
};

// The constants the clocks of a model and a property are compared with: per
// clock the largest lower-bound and upper-bound constant, and every
// difference constraint x_i - x_j < c / <= c once per constant it can take.
// The normalisation filters extrapolate with the bounds and keep zones on one
// side of every difference constraint; the verifier compares two infos to
// decide whether a previous search can be reused.
//
// Filled by visiting: a location adds its invariant, an edge its clock guard,
// a state formula its clock constraints (through and/or). Updates, integer
// conditions and deadlock atoms add nothing. Every addition is a maximum or a
// set insertion, so the result does not depend on the order of the visits and
// visiting twice changes nothing.
//
// A plain value whose fields its users read and assign directly.
class NormalisationInfo : public model::ModelVisitor, public model::ExpressionVisitor, public model::TCTLVisitor {
public:
    // No constant collected for a clock.
    static constexpr int32_t kNone = zones::kNoConstant;
    // The most difference constraints one info holds: each becomes a split
    // stage of the difference normalisation.
    static constexpr size_t kMaxDifferences = 1048576;

    // One entry per clock of the clock table (at least one), all kNone except
    // entry 0 (the reference clock), which is 0; no differences.
    NormalisationInfo();

    // Entry k: the largest lower (upper) bound constant of clock k, clamped
    // to -zones::kMaxConstant..zones::kMaxConstant; kNone when there is none.
    std::vector<int32_t> lowerBounds;
    std::vector<int32_t> upperBounds;
    // Triples (i, j, raw) over real clocks (never the reference clock).
    std::set<zones::constraint_t, DifferenceOrder> differences;

    // Equal vectors (length and entries) and equal difference sets.
    bool operator==(const NormalisationInfo& other) const;
    bool operator!=(const NormalisationInfo& other) const { return !(*this == other); }

    // Debugging text: "Maximum lower bounds: " and the entries, "Maximum upper
    // bounds: " and the entries, "Difference constraints: " and the triples
    // as "xi-xj<=c" or "xi-xj<c", each item followed by a blank, each list by
    // an end of line.
    void print(std::ostream& out) const;

    // Adds one constraint record as the compiler describes it: the clocks the
    // two sides can denote and the range of the bound (see ClockConstraint).
    // Constants are computed in 64 bits and clamped to the zone library's
    // range; only bound values inside that range make difference triples.
    // Throws RuntimeError "Too many clock difference constraints (more than
    // 1048576)" when the record alone could make more triples than that, or
    // when its new triples take the set past it (triples already present
    // count nothing); the triples inserted before the refusal stay. Throws Bug
    // "Normalisation information names an unknown clock" for a clock number
    // that is not a real clock of the vectors (1 to their length - 1).
    void add(const model::ClockConstraint& record);

    // ModelVisitor: a location's invariant and an edge's clock guard (and
    // update, which adds nothing) accept this info.
    void visitControlState(model::ControlState* location) override;
    void visitEdge(model::Edge* edge) override;
    // TCTLVisitor: every record of the clock constraint.
    void visitClockExpr(model::ClockExpr* expression) override;

private:
    void insertDifference(int32_t i, int32_t j, zones::raw_t bound);
    void checkClock(int32_t clock) const;
};

}  // namespace search
