/*
 * Walks the formula once to gather its deadlock atoms' helpers, then switches them all through
 * that list: on at construction, off at destruction, and to and fro by Everywhere between.
 */
#include "verifier/DeadlockAtoms.h"

#include "model/Visitors.h"
#include "search/deadlock/DeadlockExpr.h"

namespace verifier {

namespace {

class HelperCollector : public model::TCTLVisitor {
public:
    explicit HelperCollector(std::vector<base::Handle<search::DeadlockHelper>>& helpers) : helpers_(helpers) {}
    void visitCDDDeadlockExpr(search::CDDDeadlockExpr* atom) override { helpers_.emplace_back(atom->helper()); }
    // A helper shared with a negated atom may be listed twice; it is then told the same value
    // twice.
    void visitNotDeadlockExpr(search::NotDeadlockExpr* atom) override { helpers_.emplace_back(atom->helper()); }

private:
    std::vector<base::Handle<search::DeadlockHelper>>& helpers_;
};

}  // namespace

AskingWithinInvariants::AskingWithinInvariants(model::TCTLExpression& formula) {
    HelperCollector collector(helpers_);
    formula.accept(&collector);
    ask(true);
}

// Sets false rather than an earlier value, so of two overlapping objects on one formula, the first
// destroyed ends the asking for both.
AskingWithinInvariants::~AskingWithinInvariants() { ask(false); }

void AskingWithinInvariants::ask(bool withinInvariants) {
    for (const base::Handle<search::DeadlockHelper>& helper : helpers_) helper->askWithinInvariants(withinInvariants);
}

}  // namespace verifier
