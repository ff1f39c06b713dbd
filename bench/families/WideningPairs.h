#pragma once

// The parts of the widening-pairs documents (WideningPairs.cpp), for the
// shapes that put other processes beside the pairs (WideningShapes.cpp).

#include <string>
#include <vector>

#include "bench/families/ModelDocument.h"

namespace families {

// K widening pairs with constants near C = 10^n: the global declaration (C
// and the pairs' clocks x0 to x(2K-1)), the templates P0, Q0, ... and
// their names for the system line, joined by ", ".
struct WideningParts {
    std::string declaration;
    std::vector<Template> templates;
    std::string processes;
};

WideningParts wideningParts(int pairs, int n);

}  // namespace families
