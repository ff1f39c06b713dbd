/*
 * Keeps the mode in one global, 0 until set, stored unchanged.
 */
#include "search/ReductionMode.h"

namespace search {

namespace {
int currentMode = 0;
}  // namespace

int reductionMode() { return currentMode; }

void setReductionMode(int mode) { currentMode = mode; }

}  // namespace search
