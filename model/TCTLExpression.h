#pragma once

#include <iosfwd>
#include <list>
#include <vector>

#include "base/Object.h"
#include "model/Visitors.h"

namespace model {

class PublicState;
class GlobalState;

// A formula over one symbolic state: the clock part of a guard, an invariant,
// the state formula of a property. Shared through counted handles; a new
// object starts with count 0.
class TCTLExpression : public base::Object {
public:
    // Formulas that hold together.
    using Clause = std::vector<base::Handle<TCTLExpression>>;

    virtual void accept(TCTLVisitor* visitor) = 0;
    virtual bool isStateTest() const = 0;
    virtual void print(std::ostream& out) const = 0;
    // A new formula that holds exactly where this one does not.
    virtual base::Handle<TCTLExpression> negate() = 0;
    // Whether the formula holds on the state; clock constraints are applied
    // to the state's zone, and false also means that it became empty.
    virtual bool evaluate(PublicState* state) = 0;
    // Replaces the states of the list by their parts that satisfy the
    // formula, splitting states when needed and releasing what it drops.
    virtual void filter(std::list<GlobalState*>& states) = 0;
    // Appends the disjunctive normal form, one clause per disjunct.
    virtual void toDNF(std::vector<Clause>& clauses) = 0;
    // No clock constraint and no deadlock atom.
    virtual bool isDiscrete() const = 0;
    // For each discrete part, the satisfying clock valuations form one zone.
    virtual bool isConvex() const = 0;
};

using TCTLExpressionHandle = base::Handle<TCTLExpression>;

}  // namespace model
