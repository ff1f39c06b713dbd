#pragma once

namespace verifier {

// The state the process keeps outside any object, gathered in one place.
// Some values are process-wide by design, each behind its folder's own reset
// function:
// - the runtime model's tables of clocks, channels and variables, the hidden
//   clock, the cost function of states (model/GlobalTables.h) and the
//   interned edge arrays (model/Edge.h);
// - the clock difference diagram package (zones/Cdd.h);
// - the source of the last edge, which the language keeps from one parse to
//   the next (lang/parser/EdgeSource.h);
// - the verifier's own: the position of the shortest trace's depth counter
//   (verifier/TraceCosts.h) and the system whose progress measures choose
//   the sweep-line list (verifier/SearchLists.h).
// What the process's owner chose survives a reset: the stream evaluation
// failures are reported on and a state pool audit watching the process.
// What a client chose survives a reset, as it survives a model change: the
// search options, among them the reduction mode (search/ReductionMode.h),
// and the random generator's sequence (search/Random48.h). So do the
// environment switches read at start-up.
class ProcessState {
public:
    // Returns the process to its start as far as models go, so that the next
    // model loads and checks as in a fresh process. Every object of a model
    // (systems, states, expressions, diagrams) must be gone.
    static void reset();
    // The verifier's own part of reset(). A model checker calls it when it
    // empties the tables it filled, since the depth counter and the system
    // were set with them.
    static void resetVerifier();
};

}  // namespace verifier
