// libFuzzer's entry into the state harness; built only by scripts/run-fuzz.
#include "tests/fuzz/Harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::fuzzState(data, size); }
