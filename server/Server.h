#pragma once

#include "base/Object.h"
#include "server/Protocol.h"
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

    // Makes sure a model checker exists; without a loaded model this is the
    // ProtocolError "No system received".
    void ensureModelChecker();
    // Lets go of the current model checker and the state that belongs to it,
    // the process-wide state of its model included (verifier::ProcessState).
    void dropModelChecker();

private:
    // The model checker of the current model, once models can be compiled.
    base::Handle<base::Object> currentChecker_;
};

}  // namespace server
