#pragma once

#include <string>

namespace VORN::parser {

// The source of the last edge written with one: an edge written from its
// arrow on starts there. The language keeps it from one parse to the next,
// so it lives as long as the process; resetProcessState empties it again,
// as at the start.
extern std::string lastEdgeSource;

// Returns what the parser keeps between parses to its start.
void resetProcessState();

}  // namespace VORN::parser
