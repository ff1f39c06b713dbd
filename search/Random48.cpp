/*
 * Forwards to the C library's generator, whose state all callers share.
 */
#include "search/Random48.h"

#include <cstdlib>

namespace search::random48 {

long draw() { return lrand48(); }

void seed(long value) { srand48(value); }

}  // namespace search::random48
