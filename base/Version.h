#pragma once

namespace base {

// The release this server reports to its client and in fatal messages.
extern const char* const kReleaseText;

// Month of the build as three letters ("Dec") and its year ("2026").
const char* buildMonth();
const char* buildYear();

}  // namespace base
