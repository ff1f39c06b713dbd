#pragma once

// The deadlock atoms of a state formula, told for a while to judge only the
// valuations within the invariants.

#include <vector>

#include "base/Object.h"
#include "model/TCTLExpression.h"
#include "search/deadlock/DeadlockHelper.h"

namespace verifier {

// For as long as it lives, every `deadlock` atom of the formula (and its
// negations, which share the atom's helper) asks about the valuations of a
// state that lie within the invariants only; those outside are neither
// deadlocked nor live. For a search whose zones hold more valuations than
// its runs reach, all of which lie within the invariants.
class AskingWithinInvariants {
public:
    explicit AskingWithinInvariants(model::TCTLExpression& formula);
    ~AskingWithinInvariants();
    AskingWithinInvariants(const AskingWithinInvariants&) = delete;
    AskingWithinInvariants& operator=(const AskingWithinInvariants&) = delete;

    // For as long as it lives, the atoms ask about every valuation again:
    // for a search over exact zones run between the widened zones' searches.
    class Everywhere {
    public:
        explicit Everywhere(AskingWithinInvariants& asking) : asking_(asking) { asking_.ask(false); }
        ~Everywhere() { asking_.ask(true); }
        Everywhere(const Everywhere&) = delete;
        Everywhere& operator=(const Everywhere&) = delete;

    private:
        AskingWithinInvariants& asking_;
    };

private:
    void ask(bool withinInvariants);

    std::vector<base::Handle<search::DeadlockHelper>> helpers_;
};

}  // namespace verifier
