#include "verifier/Switches.h"

#include "compiler/Switches.h"

using namespace compiler;

namespace verifier {

bool sweepLineDisabled() {
    static const bool present = environmentSwitchPresent("ZELKOR_DISABLE_SWEEPLINE");
    return present;
}

bool diagramStatisticsShown() {
    static const bool present = environmentSwitchPresent("ZELKOR_SHOW_GBC");
    return present;
}

namespace {

// Takes both readings during start-up, so that they never depend on when the
// first model checker is built.
[[maybe_unused]] const bool switchesRead = (sweepLineDisabled(), diagramStatisticsShown(), true);

}  // namespace

}  // namespace verifier
