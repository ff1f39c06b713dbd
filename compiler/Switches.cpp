#include "compiler/Switches.h"

#include <cstdlib>

bool environmentSwitchPresent(const char* name) { return std::getenv(name) != nullptr; }

bool dumpVmRequested() {
    static const bool present = environmentSwitchPresent("ZELKOR_DUMP_VM");
    return present;
}

bool optimiserDisabled() {
    static const bool present = environmentSwitchPresent("ZELKOR_DISABLE_OPTIMISER");
    return present;
}

namespace {

// Takes both readings during start-up, so that they never depend on when the
// first model is compiled.
[[maybe_unused]] const bool switchesRead = (dumpVmRequested(), optimiserDisabled(), true);

}  // namespace
