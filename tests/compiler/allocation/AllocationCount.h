#pragma once

// The allocations made through the global allocation functions so far:
// this binary replaces them by counting ones (NoAllocationTest.cpp).
extern long allocationCount;
