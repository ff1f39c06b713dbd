/*
 * Returns process-wide state to its start by running each folder's own reset, the verifier's last.
 */
#include "verifier/ProcessState.h"

#include "lang/parser/EdgeSource.h"
#include "model/GlobalTables.h"
#include "verifier/SearchLists.h"
#include "verifier/TraceCosts.h"
#include "zones/Cdd.h"

namespace verifier {

void ProcessState::reset() {
    model::resetProcessState();
    zones::resetProcessState();
    VORN::parser::resetProcessState();
    resetVerifier();
}

void ProcessState::resetVerifier() {
    setDepthIndex(-1);
    // Drops the pointer, since reset() runs once the model's systems are gone.
    setSweepLineSystem(nullptr);
}

}  // namespace verifier
