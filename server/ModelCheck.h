#pragma once

#include <cstdio>

#include "model/GlobalState.h"
#include "server/Job.h"
#include "verifier/ModelChecker.h"

namespace server {

// The reply to a checked job, composed whole before it is sent: "ok", the
// verdict letter, then the diagnostic trace when the check left one (the
// run of its steps replayed from `start`, the state the search started
// from), else "-1 0 ". A trace from which no run can be rebuilt is the
// ProtocolError "Cannot rebuild the diagnostic trace"; a replay that fails
// on the model's code or on the zone library's range is answered as the
// client's fault, but where the run passes the top of the clock range: the
// checker then searches for a run within it (searchTraceWithinTheRange),
// which becomes the job's trace, and the limit is the answer only where it
// finds none. Either way nothing else of the reply is written.
void answerVerdict(FILE* out, verifier::ModelChecker& checker, const model::GlobalState& start, Job& job);

}  // namespace server
