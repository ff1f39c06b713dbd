/*
 * Holds the single definition of each process-wide scanner variable.
 */
#include "lang/parser/ScannerState.h"

namespace VORN::parser {

ScannerState scanner;
std::string lastEdgeSource;

}  // namespace VORN::parser
