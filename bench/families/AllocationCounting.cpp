// The driver's replacement of the allocation functions, which count every
// allocation of the program (bench/AllocationCount.h reads the count). A
// program may replace them once: this is the one file that does.
#include "bench/CountingAllocation.h"
