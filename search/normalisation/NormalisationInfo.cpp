/*
 * Collects the constants that clocks are compared with by visiting locations, edges and clock
 * expressions, all of which end in add. There a record is sorted by which sides have clocks: only
 * the right gives lower bounds, only the left gives upper bounds, and both give difference triples
 * along with bounds. Bounds change only by maximum and triples only by set insertion, so repeated
 * visits are harmless.
 */
#include "search/normalisation/NormalisationInfo.h"

#include <algorithm>
#include <ostream>

#include "base/Bug.h"
#include "model/ClockConstraint.h"
#include "model/ClockExpr.h"
#include "model/ControlState.h"
#include "model/Edge.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "search/normalisation/NormalisationBounds.h"

using namespace model;

using base::Bug;

namespace search {

namespace {

[[noreturn]] void refuseTooManyDifferences() {
    throw RuntimeError("Too many clock difference constraints (more than %zu)",
                       NormalisationInfo::kMaxDifferences);
}

// Raises entry `clock` to the constant, clamped into the zone library's range.
void raise(std::vector<int32_t>& bounds, int32_t clock, int64_t constant) {
    // Precondition: the clock is within the vector, which add ensures through checkClock before
    // its first call.
    int32_t& entry = bounds[static_cast<size_t>(clock)];
    entry = std::max(entry, clampConstant(constant));
}

}  // namespace

// All three fields take part, so the same clock pair with another constant or another strictness
// is a separate entry, and only an exact duplicate is dropped.
bool DifferenceOrder::operator()(const zones::constraint_t& a, const zones::constraint_t& b) const {
    const auto ai = static_cast<uint32_t>(a.i), bi = static_cast<uint32_t>(b.i);
    if (ai != bi) return ai < bi;
    const auto aj = static_cast<uint32_t>(a.j), bj = static_cast<uint32_t>(b.j);
    if (aj != bj) return aj < bj;
    return a.bound < b.bound;
}

NormalisationInfo::NormalisationInfo() {
    const size_t entries = static_cast<size_t>(std::max(1, ClockInfo::size()));
    lowerBounds.assign(entries, kNone);
    upperBounds.assign(entries, kNone);
    lowerBounds[0] = 0;
    upperBounds[0] = 0;
}

bool NormalisationInfo::operator==(const NormalisationInfo& other) const {
    if (lowerBounds != other.lowerBounds || upperBounds != other.upperBounds) return false;
    if (differences.size() != other.differences.size()) return false;
    // Both sets are sorted by the same order, so equal sets match position by position.
    return std::equal(differences.begin(), differences.end(), other.differences.begin(),
                      [](const zones::constraint_t& a, const zones::constraint_t& b) {
                          return a.i == b.i && a.j == b.j && a.bound == b.bound;
                      });
}

void NormalisationInfo::print(std::ostream& out) const {
    out << "Maximum lower bounds: ";
    for (int32_t bound : lowerBounds) out << bound << ' ';
    out << '\n' << "Maximum upper bounds: ";
    for (int32_t bound : upperBounds) out << bound << ' ';
    out << '\n' << "Difference constraints: ";
    for (const zones::constraint_t& c : differences)
        out << 'x' << c.i << "-x" << c.j << (zones::boundIsStrict(c.bound) ? "<" : "<=")
            << zones::boundConstant(c.bound) << ' ';
    out << '\n';
}

// Both lengths are tested because the vectors are public and may have been assigned separately.
// Clock 0 is refused, as a constraint with the reference clock is expressed by an empty side.
void NormalisationInfo::checkClock(int32_t clock) const {
    if (clock < 1 || static_cast<size_t>(clock) >= lowerBounds.size() ||
        static_cast<size_t>(clock) >= upperBounds.size())
        throw Bug("Normalisation information names an unknown clock");
}

void NormalisationInfo::insertDifference(int32_t i, int32_t j, zones::raw_t bound) {
    // Inserting before counting lets a triple that is already present through when the set is
    // full; only a new one is taken out again and refused.
    auto [entry, inserted] = differences.insert({i, j, bound});
    if (inserted && differences.size() > kMaxDifferences) {
        differences.erase(entry);
        refuseTooManyDifferences();
    }
}

void NormalisationInfo::add(const ClockConstraint& record) {
    const std::set<int32_t>& left = record.clocksOfI;
    const std::set<int32_t>& right = record.clocksOfJ;
    // All clocks are checked before any entry is raised, so a record with an unknown clock leaves
    // the info unchanged.
    for (int32_t clock : left) checkClock(clock);
    for (int32_t clock : right) checkClock(clock);
    const int64_t lo = std::min(record.lower, record.upper);
    const int64_t hi = std::max(record.lower, record.upper);

    if (left.empty()) {  // lower bounds on the right clocks (or nothing)
        // With no left clock the record reads -x_j <= k, that is x_j >= -k, so the smallest k
        // gives the largest constant: a range of -5 to -2 raises the entry to 5.
        for (int32_t j : right) raise(lowerBounds, j, -lo);
        return;
    }
    if (right.empty()) {  // upper bounds on the left clocks
        for (int32_t i : left) raise(upperBounds, i, hi);
        return;
    }

    // A difference constraint. Bound values outside the zone library's range
    // are refused where they would enter a zone, so they make no triple; the
    // rest is counted before anything is inserted.
    const int64_t first = std::max<int64_t>(record.lower, -zones::kMaxConstant);
    const int64_t last = std::min<int64_t>(record.upper, zones::kMaxConstant);
    // An empty range, with lower above upper, makes no triple, though its ends still raise bounds
    // below.
    const uint64_t values = last >= first ? static_cast<uint64_t>(last - first + 1) : 0;
    // Mirrors the two branches below: a range of 2 to 4 enters only the first, -4 to -2 only the
    // second, and -1 to 3 both.
    const uint64_t sides = (hi >= 0 ? 1u : 0u) + (lo <= 0 ? 1u : 0u);
    const uint64_t pairs = static_cast<uint64_t>(left.size()) * right.size();
    // Testing the pairs first keeps the product within 64 bits. Two left clocks, three right
    // clocks and the range 1 to 4 count as 2 * 3 * 4 * 1 = 24 triples.
    if (values != 0 && (pairs > kMaxDifferences || pairs * values * sides > kMaxDifferences))
        refuseTooManyDifferences();

    // For x1 - x2 <= 3 this raises both bounds of x1 to 3 and stores the triple (1, 2, <= 3).
    if (hi >= 0) {
        for (int32_t i : left) {
            raise(lowerBounds, i, hi);
            raise(upperBounds, i, hi);
        }
        for (int32_t i : left)
            for (int32_t j : right)
                for (int64_t k = first; k <= last; ++k) {
                    const auto c = static_cast<int32_t>(k);
                    insertDifference(i, j, record.strict ? zones::strictBound(c) : zones::nonStrictBound(c));
                }
    }
    if (lo <= 0) {
        for (int32_t j : right) {
            raise(lowerBounds, j, -lo);
            raise(upperBounds, j, -lo);
        }
        // The complement: x_j - x_i <= -k for a strict record, < -k otherwise.
        for (int32_t i : left)
            for (int32_t j : right)
                for (int64_t k = first; k <= last; ++k) {
                    // For x1 - x2 <= -3 the constant turns to 3 and the triple is (2, 1, < 3),
                    // with both bounds of x2 raised to 3. Negating k cannot overflow, as the range
                    // was cut to zones::kMaxConstant on either side.
                    const auto c = static_cast<int32_t>(-k);
                    insertDifference(j, i, record.strict ? zones::nonStrictBound(c) : zones::strictBound(c));
                }
    }
}

void NormalisationInfo::visitControlState(ControlState* location) {
    if (location->invariant()) location->invariant()->accept(this);
}

void NormalisationInfo::visitEdge(Edge* edge) {
    // Guard and update are both optional, and an edge with neither adds nothing.
    if (edge->clockGuard()) edge->clockGuard()->accept(this);
    if (edge->update()) edge->update()->accept(this);
}

void NormalisationInfo::visitClockExpr(ClockExpr* expression) {
    for (const ClockConstraint& record : expression->constraints()) add(record);
}

}  // namespace search
