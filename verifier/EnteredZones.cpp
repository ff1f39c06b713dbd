/*
 * Each clause keeps a vector of zone copies of which a prefix, counted by used, is live.
 * Restarting resets the counts of the clauses touched, and later entries overwrite the leftover
 * copies in place.
 */
#include "verifier/EnteredZones.h"

#include "verifier/ZoneCopy.h"

namespace verifier {

EnteredZones::~EnteredZones() {
    for (Clause& clause : clauses_)
        for (zones::region* zone : clause.zones) zones::region::destroy(zone);
}

void EnteredZones::restart(std::size_t clauses) {
    // Runs before the resize, since a recorded index may lie past the new size.
    for (std::size_t index : entered_) clauses_[index].used = 0;
    entered_.clear();
    // The vectors hold raw pointers, so dropped clauses free theirs here: going from 5 to 3 frees
    // those of 3 and 4.
    for (std::size_t index = clauses; index < clauses_.size(); ++index)
        for (zones::region* zone : clauses_[index].zones) zones::region::destroy(zone);
    clauses_.resize(clauses);
}

bool EnteredZones::enter(std::size_t index, const zones::region& zone) {
    Clause& clause = clauses_[index];
    for (std::size_t i = 0; i < clause.used; ++i) {
        const zones::relation_t relation = zone.relation(*clause.zones[i]);
        // A zone that contains an older one is still added beside it.
        if (relation == zones::Subset || relation == zones::Equal) return false;
    }
    // Tested before used grows, so a clause is listed once per state.
    if (clause.used == 0) entered_.push_back(index);
    if (clause.used == clause.zones.size()) clause.zones.push_back(nullptr);
    copyInto(clause.zones[clause.used], zone);
    ++clause.used;
    return true;
}

}  // namespace verifier
