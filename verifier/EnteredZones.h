#pragma once

#include <cstddef>
#include <vector>

#include "zones/Region.h"

namespace verifier {

// The zones in which time has been let pass inside each clause of a formula,
// for one state of the liveness search: a part that lies within a zone
// already entered in its clause adds nothing (time from it reaches no more
// than time from that zone), so each clause is explored once for all the
// parts it covers. The zones are copies, kept from one state to the next to
// spare their allocation.
class EnteredZones {
public:
    EnteredZones() = default;
    ~EnteredZones();
    EnteredZones(const EnteredZones&) = delete;
    EnteredZones& operator=(const EnteredZones&) = delete;

    // Forgets every zone, for a new state of a formula of `clauses` clauses.
    void restart(std::size_t clauses);
    // False when the zone lies within one entered in the clause; otherwise
    // records a copy of it and answers true.
    bool enter(std::size_t clause, const zones::region& zone);

private:
    struct Clause {
        // The first `used` are this state's.
        std::vector<zones::region*> zones;
        std::size_t used = 0;
    };
    std::vector<Clause> clauses_;
    // The clauses with zones of this state.
    std::vector<std::size_t> entered_;
};

}  // namespace verifier
