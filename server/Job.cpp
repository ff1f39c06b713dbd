/*
 * Gives a check its property and start state, and keeps the traces it leaves.
 */
#include "server/Job.h"

#include <utility>

#include "server/ProtocolError.h"

namespace server {

Job::Job(base::Handle<model::System> system, const verifier::PropertyEntry& entry, const model::GlobalState* start)
    : system_(std::move(system)),
      type_(entry.type),
      expression_(entry.expression),
      formula_(entry.formula),
      start_(start) {}

// Replaces both traces together, so a repeated search leaves no loop from an earlier one.
void Job::setTraces(search::TraceHandle prefix, search::TraceHandle loop) {
    prefix_ = std::move(prefix);
    loop_ = std::move(loop);
}

void Job::initialiseState(model::GlobalState* state) { state->assign(*start_); }

// Through "%s", a percent sign in the text stays plain text.
void Job::error(const char* text) { throw ProtocolError("%s", text); }

}  // namespace server
