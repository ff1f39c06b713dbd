/*
 * Carries a state's zone forward in time while it stays inside φ, cutting it back to φ and the
 * invariants before it goes to the output. The convex filter needs one delay for this. The
 * restricted one lets chooseClauses pick the clauses worth starting from, delays the state inside
 * each, and has exploreClauses follow time across clause borders through delayInto. The formula
 * must be set before the first put, since the clauses and the per-clause flags are built from it.
 * HeldState owns each state on the way, so early returns need no clean-up.
 */
#include "verifier/LivenessDelayFilters.h"

#include "model/ClockExpr.h"
#include "model/DisjunctiveForm.h"
#include "model/RuntimeError.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"

using namespace model;

namespace verifier {

namespace keys = search::keys;

namespace {

// A free-standing zone, destroyed with its holder.
struct ZoneDeleter {
    void operator()(zones::region* zone) const { zones::region::destroy(zone); }
};
using OwnedZone = std::unique_ptr<zones::region, ZoneDeleter>;

}  // namespace

void ConvexDelayFilter::setProperty(const char* key, const void* value) {
    if (key == keys::EXPRESSION) formula_ = keys::EXPRESSION.read(value);
}

bool ConvexDelayFilter::put(search::TransitionItem* item) {
    HeldState state(item->first);
    // evaluate both tests and cuts the zone, so the delay below starts only from valuations inside
    // φ.
    if (!formula_->evaluate(state.get())) return false;
    if (search::timeMayPass(*state)) {
        state->delay();
        // Cuts the delayed zone back to the formula; what remains is never
        // empty, since it holds the zone before the delay.
        formula_->evaluate(state.get());
    }
    if (!state->applyInvariants()) return false;
    item->first = state.handOver();
    return output->put(item);
}

RestrictedDelayFilter::RestrictedDelayFilter() = default;
RestrictedDelayFilter::~RestrictedDelayFilter() = default;

void RestrictedDelayFilter::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
    } else if (key == keys::EXPRESSION) {
        clauses_.clear();
        TCTLExpression* formula = keys::EXPRESSION.read(value);
        if (formula != nullptr && !formula->isConvex()) appendDisjunctiveForm(*formula, clauses_);
        excluded_.assign(clauses_.size(), 0);
        frames_.clear();
        // A chain holds a clause at most once, so the stack never outgrows this reserve and
        // pushing a frame moves no others.
        frames_.reserve(clauses_.size() + 1);
    }
}

// Delay changes only clocks, so one test per state put is enough; the later cuts skip the discrete
// atoms.
bool RestrictedDelayFilter::discretePartHolds(GlobalState* state, const TCTLExpression::Clause& clause) {
    for (const TCTLExpressionHandle& atom : clause)
        if (atom->isDiscrete() && !atom->evaluate(state)) return false;
    return true;
}

bool RestrictedDelayFilter::constrainToClause(GlobalState* state, const TCTLExpression::Clause& clause) {
    for (const TCTLExpressionHandle& atom : clause)
        if (!atom->isDiscrete() && !atom->evaluate(state)) return false;
    return true;
}

bool RestrictedDelayFilter::touchesClause(GlobalState* state, zones::region& zone,
                                          const TCTLExpression::Clause& clause) {
    for (const TCTLExpressionHandle& atom : clause) {
        if (atom->isDiscrete()) continue;
        // Atoms that are no plain clock constraints (the deadlock atom) are
        // left to the exact restriction that follows.
        auto* constraint = dynamic_cast<ClockExpr*>(atom.get());
        if (constraint != nullptr && !constraint->constrainZone(state, zone)) return false;
    }
    return true;
}

// With X at x < 3 in clause x <= 3 and j being x > 3, the border x = 3 touches j once its bound is
// read as x >= 3. The crossing starts at x = 3, delays to x >= 3, and the last cut leaves x > 3.
GlobalState* RestrictedDelayFilter::delayInto(GlobalState* x, int c, int j) {
    const TCTLExpression::Clause& from = clauses_[static_cast<size_t>(c)];
    const TCTLExpression::Clause& into = clauses_[static_cast<size_t>(j)];
    // The closure of X's upper border: a clause that X's zone only touches
    // from below (x < 3 against x >= 3) meets it there.
    OwnedZone border(exactZoneOperation([&] { return x->zone().cloneRelaxedUp(); }));
    if (!touchesClause(x, *border, into)) return nullptr;
    HeldState y(x->copyDiscrete());
    y->zone() = *border;
    if (!constrainToClause(y.get(), from)) {
        // The failed cut has spoilt the zone, so it is restored before trying the border inside j
        // alone, as for x < 3 against x >= 3.
        y->zone() = *border;
        if (!constrainToClause(y.get(), into)) return nullptr;
    }
    y->delay();
    if (!y->applyInvariants() || !constrainToClause(y.get(), into)) return nullptr;
    return y.handOver();
}

void RestrictedDelayFilter::passOn(HeldState& state, ConstEdgeArray edges) {
    search::TransitionItem item{state.handOver(), edges};
    output->put(&item);
}

// With kept clauses 0, 1, 2 and root 0, a chain 0, 1, 2 is passed on as 2, 1, 0. Clause 0 then
// still tries 2 directly, which entered_ drops if that zone lies within the one already entered.
void RestrictedDelayFilter::exploreClauses(ConstEdgeArray edges, GlobalState* root, int clause) {
    const std::vector<int>& kept = covering_.clauses();
    frames_.clear();
    frames_.push_back(Frame{HeldState(root), clause, 0});
    excluded_[static_cast<size_t>(clause)] = 1;
    try {
        while (!frames_.empty()) {
            Frame& top = frames_.back();
            bool deeper = false;
            for (size_t at = top.next; at < kept.size() && !deeper; ++at) {
                const int next = kept[at];
                if (excluded_[static_cast<size_t>(next)] != 0) continue;
                HeldState reached(delayInto(top.state.get(), top.clause, next));
                if (!reached || !entered_.enter(static_cast<size_t>(next), reached->zone())) continue;
                // Saved before the push, so this frame resumes behind the clause just tried.
                top.next = at + 1;
                excluded_[static_cast<size_t>(next)] = 1;
                frames_.push_back(Frame{std::move(reached), next, 0});
                deeper = true;
            }
            if (deeper) continue;
            // Every clause from this state is done: it follows the states
            // reached from it.
            Frame done = std::move(frames_.back());
            frames_.pop_back();
            // Freed before the output is called: the frame has left the stack, so the handler
            // below would no longer reset its flag. Other chains may now enter the clause.
            excluded_[static_cast<size_t>(done.clause)] = 0;
            passOn(done.state, edges);
        }
    } catch (...) {
        for (Frame& frame : frames_) excluded_[static_cast<size_t>(frame.clause)] = 0;
        frames_.clear();
        throw;
    }
}

void RestrictedDelayFilter::chooseClauses(GlobalState* state) {
    covering_.restart();
    HeldState future(state->copy());
    if (search::timeMayPass(*future)) future->delay();
    // Leaves no clause kept, so put passes nothing on.
    if (!future->applyInvariants()) return;
    HeldState part(future->copyDiscrete());
    for (size_t i = 0; i < clauses_.size(); ++i) {
        const TCTLExpression::Clause& clause = clauses_[i];
        if (!discretePartHolds(state, clause)) continue;
        // Each cut shrinks the shared part, so every clause starts again from the whole future.
        part->zone() = future->zone();
        if (constrainToClause(part.get(), clause)) covering_.offer(static_cast<int>(i), part->zone());
    }
}

bool RestrictedDelayFilter::put(search::TransitionItem* item) {
    HeldState state(item->first);
    const ConstEdgeArray edges = item->second;
    // Zones entered for the previous state must not suppress parts of this one.
    entered_.restart(clauses_.size());
    chooseClauses(state.get());
    for (int i : covering_.clauses()) {
        const TCTLExpression::Clause& clause = clauses_[static_cast<size_t>(i)];
        HeldState part(state->copy());
        // A kept clause may hold only later: from x <= 1, clause x >= 3 has no part yet and is
        // reached through delayInto.
        if (!constrainToClause(part.get(), clause)) continue;
        if (!search::timeMayPass(*part)) {
            if (part->applyInvariants()) passOn(part, edges);
            continue;
        }
        part->delay();
        if (!part->applyInvariants() || !constrainToClause(part.get(), clause)) continue;
        if (!entered_.enter(static_cast<size_t>(i), part->zone())) continue;
        exploreClauses(edges, part.handOver(), i);
    }
    return true;
}

std::unique_ptr<ConvexDelayFilter> makeConvexDelayFilter() { return std::make_unique<ConvexDelayFilter>(); }
std::unique_ptr<RestrictedDelayFilter> makeRestrictedDelayFilter() {
    return std::make_unique<RestrictedDelayFilter>();
}

}  // namespace verifier
