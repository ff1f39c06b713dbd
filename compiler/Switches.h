#pragma once

// The compiler's environment switches. Each is read once, before main runs,
// and counts as set when the variable exists, whatever its value (the empty
// string included); changing the environment later has no effect.

namespace compiler {

// "ZELKOR_DUMP_VM": after compiling a model, the scope tree, the variable
// table and the program listing go to standard output.
bool dumpVmRequested();
// For tests, which cannot set the environment before main: turns the dumps
// on or off from now on.
void setDumpVmRequested(bool on);

// "ZELKOR_DISABLE_OPTIMISER": programs are made without the peephole
// optimiser (see Program::optimisingByDefault).
bool optimiserDisabled();

// Whether the environment variable exists now, whatever its value.
bool environmentSwitchPresent(const char* name);

}  // namespace compiler
