#include "server/Server.h"

#include <malloc.h>

#include <utility>

#include "model/Edge.h"
#include "model/RuntimeError.h"
#include "server/ClientFaults.h"
#include "server/ProtocolError.h"
#include "verifier/ProcessState.h"

using verifier::ModelChecker;

namespace server {

namespace {

// Returns the process to its start as far as models go.
void resetModelState() { verifier::ProcessState::reset(); }

}  // namespace

base::Handle<ModelChecker> Server::buildModelChecker(VORN::TimedAutomataSystem* system) const {
    try {
        return base::Handle<ModelChecker>(new ModelChecker(system, options));
    } catch (...) {
        // The checker undoes what it did; whatever else a failed compilation
        // may have left goes too, so that the next model starts as in a fresh
        // process.
        resetModelState();
        throw;
    }
}

void Server::adoptChecker(base::Handle<ModelChecker> checker) {
    // The state first: without memory for it nothing has changed.
    model::HeldState initial(checker->getSystem()->initialState());
    currentChecker_ = std::move(checker);
    currentState_ = std::move(initial);
}

void Server::ensureModelChecker() {
    if (currentChecker_) return;
    if (!currentSystem_) throw ProtocolError("No system received");
    adoptChecker(buildModelChecker(currentSystem_.get()));
}

bool Server::readyModelChecker() {
    return answeringClientFaults(io.out, [this] { ensureModelChecker(); });
}

void Server::installModel(std::unique_ptr<VORN::TimedAutomataSystem> system, base::Handle<ModelChecker> checker) {
    // A checker that cannot be adopted leaves the previous record current.
    adoptChecker(std::move(checker));
    currentSystem_ = std::move(system);
}

void Server::replaceCurrentState(model::HeldState state) {
    state->setTraceIndex(currentState_->traceIndex());
    currentState_ = std::move(state);
}

void Server::releaseSpareMemory() noexcept {
    if (currentChecker_) currentChecker_->releaseSearch();
    // With the kept search gone nothing uses an interned edge array: the
    // server keeps no trace or path between commands. A command that met a
    // million transitions before it ran out would leave one array for each.
    model::releaseInternedEdgeArrays();
#ifdef __GLIBC__
    // Free memory stays in the heap otherwise, counted against the process
    // though no one uses it.
    malloc_trim(0);
#endif
}

void Server::releaseUnusedSearch() noexcept {
    if (currentChecker_) currentChecker_->releaseSearchUnlessReusable();
}

void Server::dropModelChecker() {
    // The current state belongs to the pool of the checker's System: it goes
    // back there before the System goes.
    currentState_.reset();
    currentChecker_ = nullptr;
    // Nothing of the model is left: what the process keeps of it goes too.
    resetModelState();
}

}  // namespace server
