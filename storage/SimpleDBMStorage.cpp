/*
 * Keeps each zone as dim * dim words whose first word is the dimension, so a record tells its own
 * size. Saving searches by hash and contents before it allocates, and restoring puts entry (0,0)
 * back. The null handle has no record, so methods that take a handle answer it before they look at
 * any data, and comparisons check the dimension word before they read entries.
 */
#include "storage/SimpleDBMStorage.h"

#include "zones/Words.h"

namespace storage {

using zones::raw_t;
using zones::relation_t;

namespace {

std::size_t entries(int dim) { return static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim); }

// Entries 1 to d * d - 2: all but the diagonal corners, which every closed
// zone has at (<= 0).
bool innerEntriesEqual(const raw_t* a, const raw_t* b, int dim) {
    // For dim 3 this compares the 7 entries 1 to 7. Dimension 1 must not get here, as 1 - 2 would
    // wrap to a huge count; save returns before that.
    return zones::wordArraysEqual(a + 1, b + 1, entries(dim) - 2);
}

}  // namespace

SimpleDBMStorage::SimpleDBMStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start)
    : AbstractZoneStorage(allocator, growEarly, start) {}

handle_t SimpleDBMStorage::save(const raw_t* dbm, int dim, uint32_t hash) {
    if (dim == 1) return kNullHandle;
    // The dimension is tested first, because a record with the same hash may be smaller than the
    // matrix.
    const handle_t found =
        findReferenced(hash, [dbm, dim](const int32_t* data) { return data[0] == dim && innerEntriesEqual(data, dbm, dim); });
    if (found != kNullHandle) return found;
    int32_t* block = allocator_->allocate(static_cast<uint32_t>(kDataWord + entries(dim)));
    int32_t* data = block + kDataWord;
    data[0] = dim;
    zones::copyWords(data + 1, dbm + 1, entries(dim) - 1);
    return insert(block, hash);
}

void SimpleDBMStorage::restore(raw_t* out, handle_t handle) const {
    if (handle == kNullHandle) {
        out[0] = zones::kLeZero;
        return;
    }
    const int32_t* data = dataOf(handle);
    zones::copyWords(out, data, entries(data[0]));
    // The copy brought the dimension into entry (0,0), so the real bound replaces it.
    out[0] = zones::kLeZero;
}

relation_t SimpleDBMStorage::relation(const raw_t* dbm, int dim, handle_t handle) {
    if (handle == kNullHandle) return isExact() ? zones::Equal : zones::Subset;
    // Entry (0,0) of the stored matrix holds the dimension; neither answer
    // reads it.
    const int32_t* stored = dataOf(handle);
    if (stored[0] != dim) return zones::Different;
    if (isExact()) return zones::dbmRelation(dbm, stored, dim);
    return liesIn(dbm, dim, handle) ? zones::Subset : zones::Different;
}

bool SimpleDBMStorage::liesIn(const raw_t* dbm, int dim, handle_t handle) {
    if (handle == kNullHandle) return true;
    const int32_t* stored = dataOf(handle);
    if (stored[0] != dim) return false;
    // For dim 3, last is 8 and the loop reads entries 1 to 7, leaving out both corners.
    const std::size_t last = entries(dim) - 1;
    for (std::size_t k = 1; k < last; ++k)
        if (dbm[k] > stored[k]) return false;
    return true;
}

relation_t SimpleDBMStorage::coverage(const raw_t* dbm, int dim, handle_t handle) {
    const relation_t exact = relation(dbm, dim, handle);
    // Superset can come through only when the storage is exact.
    return exact == zones::Equal ? zones::Subset : exact;
}

void SimpleDBMStorage::convexHull(raw_t* dbm, int dim, handle_t handle) {
    if (handle == kNullHandle) return;
    zones::dbmConvexHull(dbm, dataOf(handle), dim);
}

int SimpleDBMStorage::dimension(handle_t handle) const { return handle == kNullHandle ? 1 : dataOf(handle)[0]; }

std::size_t SimpleDBMStorage::dataWords(const int32_t* data) const { return entries(data[0]); }

}  // namespace storage
