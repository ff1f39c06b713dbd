#include "verifier/CoveringClauses.h"

#include <utility>

#include "verifier/ZoneCopy.h"

namespace verifier {

CoveringClauses::~CoveringClauses() {
    for (zones::region* part : parts_) zones::region::destroy(part);
}

void CoveringClauses::restart() { clauses_.clear(); }

void CoveringClauses::offer(int clause, const zones::region& part) {
    relations_.clear();
    for (size_t k = 0; k < clauses_.size(); ++k) {
        const zones::relation_t relation = part.relation(*parts_[k]);
        if (relation == zones::Subset || relation == zones::Equal) return;
        relations_.push_back(relation);
    }
    // The parts the new one holds go; the others move down over them, and
    // the copies they leave are reused.
    size_t kept = 0;
    for (size_t k = 0; k < clauses_.size(); ++k) {
        if (relations_[k] == zones::Superset) continue;
        std::swap(parts_[kept], parts_[k]);
        clauses_[kept++] = clauses_[k];
    }
    clauses_.resize(kept);
    if (parts_.size() == kept) parts_.push_back(nullptr);
    copyInto(parts_[kept], part);
    clauses_.push_back(clause);
}

}  // namespace verifier
