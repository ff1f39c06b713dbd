#include "verifier/ProcessState.h"

#include "lang/parser/EdgeSource.h"
#include "model/GlobalTables.h"
#include "zones/Cdd.h"

namespace verifier {

void ProcessState::reset() {
    model::resetProcessState();
    zones::resetProcessState();
    VORN::parser::resetProcessState();
}

}  // namespace verifier
