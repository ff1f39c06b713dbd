// libFuzzer's entry into the xml harness; built only by scripts/run-fuzz.
#include "tests/fuzz/Harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::fuzzXml(data, size); }
