/*
 * Stores what an edge tests and changes, and evaluates those parts on a state. Each setter
 * replaces what an earlier call stored. A missing part is harmless: no guard or clock guard counts
 * as satisfied, no sync gives 0, no update leaves the state alone.
 */
#include "model/Edge.h"

#include <ostream>

#include "base/Bug.h"
#include "model/Process.h"

namespace model {

using base::Bug;

void Edge::setGuard(ExpressionHandle guard, TCTLExpressionHandle clockGuard, std::string text) {
    guard_ = std::move(guard);
    clockGuard_ = std::move(clockGuard);
    guardText_ = std::move(text);
}

void Edge::setSync(ExpressionHandle sync, std::set<int> channels, std::string text) {
    sync_ = std::move(sync);
    channels_ = std::move(channels);
    syncText_ = std::move(text);
}

void Edge::setUpdate(ExpressionHandle update, std::string text) {
    update_ = std::move(update);
    updateText_ = std::move(text);
}

void Edge::setResets(const std::set<int>&, std::set<int> writtenClocks) {
    resetClocks_ = std::move(writtenClocks);
}

void Edge::setVariables(std::set<int> readVariables, std::set<int> writtenVariables) {
    readVariables_ = std::move(readVariables);
    writtenVariables_ = std::move(writtenVariables);
}

// Any non-zero value enables the edge, -1 as well as 1.
bool Edge::evaluateGuard(PublicState* state) const {
    return !guard_ || guard_->evaluate(state) != 0;
}

int32_t Edge::evaluateSync(PublicState* state) const { return sync_ ? sync_->evaluate(state) : 0; }

bool Edge::applyClockGuard(PublicState* state) const {
    return !clockGuard_ || clockGuard_->evaluate(state);
}

// The update's value is dropped; only its effect on the state counts.
void Edge::applyUpdate(PublicState* state) const {
    if (update_) update_->evaluate(state);
}

// An edge without a process prints -1 as its index; process index 2 with number_ 0 prints "2 1".
void Edge::printId(std::ostream& out) const {
    out << (process_ != nullptr ? process_->index() : -1) << ' ' << number_ + 1 << '\n';
}

void Edge::print(std::ostream&) const { throw Bug("Edge::print() should NOT be used !!"); }

}  // namespace model
