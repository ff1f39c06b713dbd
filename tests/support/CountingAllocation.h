#pragma once

namespace testing_support {

// How many times the global allocation functions have been called in this
// binary so far (see CountingAllocation.cpp).
long allocationCount();

}  // namespace testing_support
