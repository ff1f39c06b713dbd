#pragma once

// The delay filters of the liveness search: before a state is explored, time
// passes in it as far as it can without leaving the state formula φ. A
// formula that is one zone per discrete part is handled by the convex
// filter; any other by the restricted filter, which follows time through the
// clauses of φ's disjunctive normal form.
//
// Both take ownership of the state of the pair they are put: they pass it
// on or give it back to its pool, also when an exception leaves `put` (an
// exception of the output is the output's to handle).

#include <memory>
#include <vector>

#include "base/Object.h"
#include "model/HeldState.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"
#include "verifier/CoveringClauses.h"
#include "verifier/EnteredZones.h"
#include "zones/Region.h"

namespace verifier {

// For a convex φ (keys::EXPRESSION, kept counted): restricts the state to φ,
// lets time pass where it may, restricts the delayed zone to φ again and to
// the invariants. False when the state was dropped, else the output's answer.
class ConvexDelayFilter : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    void setProperty(const char* key, const void* value) override;
    bool put(search::TransitionItem* item) override;

private:
    model::TCTLExpressionHandle formula_;
};

// For a φ that is not convex, split into the clauses of its disjunctive
// normal form (taken by index). Of the clauses whose discrete atoms hold on
// the state, those whose part of the state's future lies within another's
// are left out (CoveringClauses). For every other clause, the part of the
// state inside the clause is delayed inside the clause and passed on;
// before it, every state reachable from it by letting time pass across the
// border into another clause (and on from there, never into a clause twice
// on one chain) is passed on, the ones reached deeper first. A delayed part
// that lies within a zone already entered in its clause for the same state
// is left out, with all it would lead to: each clause is explored once for
// the parts it covers, rather than once per chain of clauses leading to
// it. Always true.
//
// Keys: keys::SYSTEM (kept counted), keys::EXPRESSION (the clauses are
// rebuilt from the formula; a convex one, which the convex filter handles,
// gets none; too many clauses throw RuntimeError, see
// appendDisjunctiveForm).
class RestrictedDelayFilter : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    RestrictedDelayFilter();
    ~RestrictedDelayFilter() override;

    void setProperty(const char* key, const void* value) override;
    bool put(search::TransitionItem* item) override;

    const std::vector<model::TCTLExpression::Clause>& clauses() const { return clauses_; }

private:
    // One state on a chain of clauses: the state (owned until it is passed
    // on), the clause it was delayed in and the position, among the kept
    // clauses, of the next clause to try from it.
    struct Frame {
        model::HeldState state;
        int clause;
        size_t next;
    };

    bool discretePartHolds(model::GlobalState* state, const model::TCTLExpression::Clause& clause);
    // Restricts the state's zone by the clock atoms of the clause; false
    // when one empties it.
    bool constrainToClause(model::GlobalState* state, const model::TCTLExpression::Clause& clause);
    // Restricts a free-standing zone by the clock atoms of the clause, with
    // the reference clock's bounds taken as non-strict; false when empty.
    bool touchesClause(model::GlobalState* state, zones::region& zone, const model::TCTLExpression::Clause& clause);
    // The state reached from X (delayed in clause c) by letting time pass
    // across into clause j, or null.
    model::GlobalState* delayInto(model::GlobalState* x, int c, int j);
    // Passes on every state reached from the root (delayed in `clause`)
    // through other clauses, deeper ones first, then the root itself. The
    // chains are followed with an explicit stack, since the number of
    // clauses is the client's.
    void exploreClauses(model::ConstEdgeArray edges, model::GlobalState* root, int clause);
    // Keeps the clauses that cover the state's future (covering_); only
    // those are explored.
    void chooseClauses(model::GlobalState* state);
    void passOn(model::HeldState& state, model::ConstEdgeArray edges);

    base::Handle<model::System> system_;
    std::vector<model::TCTLExpression::Clause> clauses_;
    // Per clause: on the chain being tried now (exploreClauses sets it back
    // on every way out).
    std::vector<char> excluded_;
    CoveringClauses covering_;
    std::vector<Frame> frames_;
    // The zones entered per clause for the state being put.
    EnteredZones entered_;
};

std::unique_ptr<ConvexDelayFilter> makeConvexDelayFilter();
std::unique_ptr<RestrictedDelayFilter> makeRestrictedDelayFilter();

}  // namespace verifier
