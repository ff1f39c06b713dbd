/*
 * Raises the overflow error, whose constant text needs no allocation.
 */
#include "zones/BoundOverflow.h"

namespace zones {

const char* BoundOverflow::what() const noexcept { return kBoundOverflowMessage; }

void throwBoundOverflow() { throw BoundOverflow(); }

}  // namespace zones
