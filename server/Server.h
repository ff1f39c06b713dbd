#pragma once

#include <cstdio>
#include <memory>

#include "base/Object.h"
#include "lang/TimedAutomataSystem.h"
#include "model/GlobalState.h"
#include "model/HeldState.h"
#include "server/Protocol.h"
#include "verifier/ModelChecker.h"
#include "verifier/Options.h"

namespace server {

// The options a server starts with. They differ on purpose from the defaults
// announced by getOptionsInfo (representation 1 against 0, reuse 0 against 1):
// a client that never sends setOptions gets these.
constexpr verifier::Options kBuiltInOptions = {
    .representation = 1,
    .order = 0,
    .trace = 0,
    .reduction = 1,
    .passedSetSize = 134217728,
    .reserved0 = 0,
    .reportEvaluationErrors = 0,
    .reuse = 0,
    .verbose = 0,
    .reserved1 = 0,
    .normalisationMode = 0,
};

// Everything a command handler works on: the streams and the server state.
// One instance lives as long as the process.
//
// The server state is the current model record, its model checker and the
// current state. The checker compiles the record and the state comes from
// the pool of the checker's System, so they go in the other order: the state
// first, then the checker, then (when a new model replaces it) the record.
class Server {
public:
    explicit Server(Channel channel) : io(channel) {}

    Channel io;
    verifier::Options options = kBuiltInOptions;
    // How states are written: 0 every finite bound, 1 only the minimal-graph constraints.
    int zoneFormat = 1;
    // Stored for the client; nothing reads them.
    bool normaliseFlag = false;
    bool storeFlag = false;

    // True when a model checker exists.
    bool hasModelChecker() const { return static_cast<bool>(currentChecker_); }
    // The model record installed by the last model load without errors, or null.
    VORN::TimedAutomataSystem* currentSystem() const { return currentSystem_.get(); }
    // The checker of the current model, null when none is built.
    verifier::ModelChecker* currentChecker() const { return currentChecker_.get(); }
    // The state simulation and verification start from; null without a checker.
    model::GlobalState* currentState() const { return currentState_.get(); }

    // Makes sure a model checker exists, built from the current model with a
    // copy of the options, and that the current state is its initial state.
    // Without a loaded model this is the ProtocolError "No system received".
    // A checker that cannot be built (the model or the options are at fault,
    // see ClientFaults.h) leaves its exception, and the server without
    // checker and with the process-wide state of a fresh process.
    void ensureModelChecker();
    // ensureModelChecker, answering a failure the client caused on the
    // output channel; true when a checker exists afterwards.
    bool readyModelChecker();
    // Makes `state`, a state of the checker's System, the current state in
    // place of the one there, whose trace index it takes over. There must be
    // a checker.
    void replaceCurrentState(model::HeldState state);
    // After running out of memory: lets go of everything the server keeps
    // only to be quicker later (the checker's kept search, see
    // ModelChecker::releaseSearch, and the interned edge arrays, which
    // nothing uses once that search is gone) and hands the heap's free pages
    // back to the system, so that the next command has the memory a fresh
    // server with this model would have. The model, its checker and the
    // current state stay.
    void releaseSpareMemory() noexcept;
    // Between commands: lets go of the search the checker kept after a
    // check when no later check may continue it (the client did not ask
    // for reuse), so that the next command has the memory it would have in
    // a fresh server. Nothing when there is no checker.
    void releaseUnusedSearch() noexcept;
    // Lets go of the current state, then of the model checker, and with it
    // of the process-wide state of its model (verifier::ProcessState). The
    // current model record stays.
    void dropModelChecker();

    // Installs `system`, whose checker `checker` was built by
    // buildModelChecker, as the current model; the previous record is
    // deleted. There must be no checker now. Without memory for the initial
    // state (std::bad_alloc) nothing changes and the checker goes.
    void installModel(std::unique_ptr<VORN::TimedAutomataSystem> system, base::Handle<verifier::ModelChecker> checker);

    // A model checker for `system` with a copy of the options. When it cannot
    // be built, the process-wide state is returned to that of a fresh process
    // before the exception leaves.
    base::Handle<verifier::ModelChecker> buildModelChecker(VORN::TimedAutomataSystem* system) const;

private:
    void adoptChecker(base::Handle<verifier::ModelChecker> checker);

    // Declared in the order of dependence, so that they go in the reverse.
    std::unique_ptr<VORN::TimedAutomataSystem> currentSystem_;
    base::Handle<verifier::ModelChecker> currentChecker_;
    model::HeldState currentState_;
};

}  // namespace server
