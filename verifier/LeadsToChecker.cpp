/*
 * Chains two searches: states flow from the reachability search into the liveness checker, and its
 * witness pairs flow to the output. Options are split between the two on the way in, and init has
 * to come before the first put, since it makes the connections.
 */
#include "verifier/LeadsToChecker.h"

#include "base/Bug.h"
#include "model/TCTLConnectives.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace verifier {

namespace keys = search::keys;

// The reachability search is kept by reference and stays out of members, so setProperty, init and
// finish each have to address it separately.
LeadsToChecker::LeadsToChecker(search::ReachabilityFilter& reach, const search::FilterConfiguration& registry)
    : reach_(reach), liveness_(members.add(makeLivenessChecker(registry))) {}

void LeadsToChecker::setProperty(const char* key, const void* value) {
    if (key == keys::EXTRAPOLATE_LU) {
        members.setProperty(key, value);
        return;
    }
    if (key != keys::EXPRESSION) {
        reach_.setProperty(key, value);
        members.setProperty(key, value);
        return;
    }
    auto* carrier = dynamic_cast<BinaryTCTLExpression*>(keys::EXPRESSION.read(value));
    // A null expression fails the cast too and ends in the same Bug.
    if (carrier == nullptr) throw Bug("Leads-to needs the pair of its operands");
    reach_.setOption(keys::EXPRESSION, carrier->left().get());
    TCTLExpressionHandle avoided = carrier->right()->negate();
    liveness_->setOption(keys::EXPRESSION, avoided.get());
}

void LeadsToChecker::init() {
    // Both connections are made before either search is initialised.
    reach_.connect(liveness_);
    liveness_->connect(output);
    reach_.init();
    members.init();
}

void LeadsToChecker::finish() {
    reach_.finish();
    members.finish();
}

bool LeadsToChecker::put(GlobalState* start) { return reach_.put(start); }

std::unique_ptr<LeadsToChecker> makeLeadsToChecker(search::ReachabilityFilter& reach,
                                                   const search::FilterConfiguration& registry) {
    return std::make_unique<LeadsToChecker>(reach, registry);
}

}  // namespace verifier
