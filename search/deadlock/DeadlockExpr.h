#pragma once

// The `deadlock` atom of the property language and its negation. Both rest
// on one shared DeadlockHelper; negation gives the other atom on the same
// helper. They are evaluated on symbolic states (GlobalState) only.

#include <iosfwd>
#include <list>

#include "base/Object.h"
#include "model/AbstractTCTLExpression.h"
#include "model/System.h"
#include "search/deadlock/DeadlockHelper.h"

namespace search {

// Holds in the valuations of a state from which no transition can be taken,
// at once or after a delay.
class CDDDeadlockExpr : public model::AbstractTCTLExpression {
public:
    // A new helper for `system`, configured and initialised.
    explicit CDDDeadlockExpr(const base::Handle<model::System>& system);
    explicit CDDDeadlockExpr(DeadlockHelper* helper) : helper_(helper) {}

    void accept(model::TCTLVisitor* visitor) override { visitor->visitCDDDeadlockExpr(this); }
    bool isStateTest() const override { return true; }
    // The positive atom prints nothing.
    void print(std::ostream& out) const override {}
    base::Handle<model::TCTLExpression> negate() override;
    // Whether some valuation of the state is deadlocked; the state is not
    // changed. Throws Bug for a state that is not a GlobalState.
    bool evaluate(model::PublicState* state) override;
    // Replaces every state by states holding its deadlocked parts, at its
    // place in the list; a state without one is released.
    void filter(std::list<model::GlobalState*>& states) override;
    bool isDiscrete() const override { return false; }
    bool isConvex() const override { return false; }
    // A new handle of this atom.
    virtual base::Handle<CDDDeadlockExpr> handle() { return base::Handle<CDDDeadlockExpr>(this); }

    DeadlockHelper* helper() const { return helper_.get(); }

private:
    base::Handle<DeadlockHelper> helper_;
};

// Holds in the valuations of a state from which some transition can be
// taken, at once or after a delay.
class NotDeadlockExpr : public model::AbstractTCTLExpression {
public:
    explicit NotDeadlockExpr(DeadlockHelper* helper) : helper_(helper) {}

    void accept(model::TCTLVisitor* visitor) override { visitor->visitNotDeadlockExpr(this); }
    bool isStateTest() const override { return false; }
    // Writes "not deadlock".
    void print(std::ostream& out) const override;
    base::Handle<model::TCTLExpression> negate() override;
    // Whether some valuation of the state is not deadlocked; the state is
    // not changed. Throws Bug for a state that is not a GlobalState.
    bool evaluate(model::PublicState* state) override;
    // Replaces every state by states holding its parts that are not
    // deadlocked; a state without one is released.
    void filter(std::list<model::GlobalState*>& states) override;
    bool isDiscrete() const override { return false; }
    bool isConvex() const override { return false; }
    virtual base::Handle<NotDeadlockExpr> handle() { return base::Handle<NotDeadlockExpr>(this); }

    DeadlockHelper* helper() const { return helper_.get(); }

private:
    base::Handle<DeadlockHelper> helper_;
};

}  // namespace search
