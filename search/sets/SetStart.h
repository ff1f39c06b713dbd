#pragma once

#include <cstdint>

#include "storage/TableStart.h"
#include "zones/DataAllocator.h"

namespace search {

// How a state set's memory starts: the set of a whole search with 4096
// buckets in its tables (model/IntrusiveHashTable.h) and the largest pools,
// the many sets of sweep-line layers, most of which hold a few states, with
// 16 buckets and a page of pool.
constexpr int tableBitsFor(storage::TableStart start) { return start == storage::TableStart::Large ? 12 : 4; }

constexpr uint32_t firstPoolWordsFor(storage::TableStart start) {
    return start == storage::TableStart::Large ? zones::DataAllocator::kPoolWords
                                               : zones::DataAllocator::kSmallFirstPoolWords;
}

}  // namespace search
