#pragma once

// The one random generator of the search: the process-wide 48-bit linear
// congruential generator of the C library (lrand48), which the server seeds
// once at start-up. Every random search order draws through here, so that a
// test seeds one generator and gets every such order fixed.
namespace search::random48 {

// A draw of 31 uniform bits (0 to 2^31 - 1), as lrand48 gives it.
long draw();

// Restarts the generator from `value` (srand48).
void seed(long value);

}  // namespace search::random48
