#include "zones/CddConstraintGraph.h"

namespace zones::cdd {
void ConstraintGraph::reset(int clocks) {
    clocks_ = static_cast<std::size_t>(clocks);
    bounds_.assign(clocks_ * clocks_, kNoBound);
    for (std::size_t k = 0; k < clocks_; ++k) bounds_[k * clocks_ + k] = kLeZero;
    log_.clear();
    marks_.clear();
}

void ConstraintGraph::set(int i, int j, int64_t bound) {
    int64_t& slot = entry(i, j);
    log_.push_back(Change{static_cast<std::size_t>(&slot - bounds_.data()), slot});
    slot = bound;
}

bool ConstraintGraph::admits(int from, int to, raw_t bound) {
    // The cycle through the new edge and the way back must not be negative.
    int64_t opposite = entry(to, from);
    return opposite == kNoBound || wideBoundSum64(bound, opposite) >= kLeZero;
}

bool ConstraintGraph::addEdge(int from, int to, raw_t bound) {
    if (!admits(from, to, bound)) return false;
    marks_.push_back(log_.size());
    if (bound >= entry(from, to)) return true;
    int clocks = static_cast<int>(clocks_);
    for (int row = 0; row < clocks; ++row) {
        int64_t toSource = entry(row, from);
        if (toSource == kNoBound) continue;
        int64_t toTarget = wideBoundSum64(toSource, bound);
        // Closed before: the row's entries already hold what its way to
        // the target gives, so only a shorter way changes anything.
        if (toTarget >= entry(row, to)) continue;
        for (int column = 0; column < clocks; ++column) {
            int64_t onward = entry(to, column);
            if (onward == kNoBound) continue;
            int64_t candidate = wideBoundSum64(toTarget, onward);
            if (candidate < entry(row, column)) set(row, column, candidate);
        }
    }
    return true;
}

void ConstraintGraph::removeEdge() {
    std::size_t mark = marks_.back();
    marks_.pop_back();
    while (log_.size() > mark) {
        bounds_[log_.back().entry] = log_.back().before;
        log_.pop_back();
    }
}

}  // namespace zones::cdd
