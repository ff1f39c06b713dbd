/*
 * Defines the one lastEdgeSource string that parses share, and empties it on reset.
 */
#include "lang/parser/EdgeSource.h"

namespace VORN::parser {

std::string lastEdgeSource;

void resetProcessState() { lastEdgeSource.clear(); }

}  // namespace VORN::parser
