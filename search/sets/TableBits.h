#pragma once

#include "storage/TableStart.h"

namespace search {

// Bits of a state set's hash tables at their start (model/IntrusiveHashTable.h):
// 4096 buckets for the set of a whole search, 16 for the many sets of
// sweep-line layers, most of which hold a few states.
constexpr int tableBitsFor(storage::TableStart start) { return start == storage::TableStart::Large ? 12 : 4; }

}  // namespace search
