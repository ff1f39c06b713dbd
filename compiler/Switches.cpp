#include "compiler/Switches.h"

#include <cstdlib>

namespace compiler {


bool environmentSwitchPresent(const char* name) { return std::getenv(name) != nullptr; }

namespace {

bool& dumpVmSwitch() {
    static bool present = environmentSwitchPresent("ZELKOR_DUMP_VM");
    return present;
}

}  // namespace

bool dumpVmRequested() { return dumpVmSwitch(); }

void setDumpVmRequested(bool on) { dumpVmSwitch() = on; }

bool optimiserDisabled() {
    static const bool present = environmentSwitchPresent("ZELKOR_DISABLE_OPTIMISER");
    return present;
}

namespace {

// Takes both readings during start-up, so that they never depend on when the
// first model is compiled.
[[maybe_unused]] const bool switchesRead = (dumpVmRequested(), optimiserDisabled(), true);

}  // namespace

}  // namespace compiler
