#pragma once

// The verifier's environment switches. Like the compiler's, each is read
// once, before main runs, and counts as set when the variable exists,
// whatever its value (the empty string included); changing the environment
// later has no effect.

namespace verifier {

// "ZELKOR_DISABLE_SWEEPLINE": models with progress measures are searched
// with the simple passed/waiting list instead of the sweep-line list.
bool sweepLineDisabled();

// "ZELKOR_SHOW_GBC": the clock difference diagram package reports its
// garbage collections and rehashes on standard error.
bool diagramStatisticsShown();

}  // namespace verifier
