#pragma once

#include <cstdint>

namespace storage {

// Buckets a storage's table starts with: Large for a table that will hold a
// whole search, so that it skips the early doublings; Small for the many
// tables that mostly hold a few records (those of sweep-line layers), so
// that each costs about what it holds.
enum class TableStart { Large, Small };

inline constexpr uint32_t kLargeTableBuckets = 65536;
inline constexpr uint32_t kSmallTableBuckets = 16;

constexpr uint32_t bucketsFor(TableStart start) {
    return start == TableStart::Large ? kLargeTableBuckets : kSmallTableBuckets;
}

}  // namespace storage
