/*
 * Stores zones as encoded blocks and answers questions about them from the encoding. Saving first
 * searches the records under the hash for an equal zone and encodes only when there is none,
 * handing the new block to insert. The other calls pass the data behind the handle to the zones
 * functions, after answering for handle 0, which has no data to read.
 */
#include "storage/DBMStorage.h"

#include "zones/MinGraph.h"

namespace storage {

using zones::raw_t;
using zones::relation_t;

// scratch_ takes its size from scratchDimension_, which must stay declared before it to be
// initialised first; 13 gives 169 words.
DBMStorage::DBMStorage(zones::DataAllocator* allocator, bool growEarly, bool cells16, TableStart start)
    : AbstractZoneStorage(allocator, growEarly, start),
      cells16_(cells16),
      scratch_(static_cast<std::size_t>(scratchDimension_ * scratchDimension_)) {}

raw_t* DBMStorage::scratchFor(int dim) {
    // The slack of 2 spares reallocations: asking for 14 makes room for 16, so 15 and 16 then fit.
    // Growing invalidates pointers returned earlier.
    if (dim > scratchDimension_) {
        scratchDimension_ = dim + 2;
        scratch_.assign(static_cast<std::size_t>(scratchDimension_ * scratchDimension_), 0);
    }
    return scratch_.data();
}

handle_t DBMStorage::save(const raw_t* dbm, int dim, uint32_t hash) {
    if (dim == 1) return kNullHandle;
    const handle_t found =
        findReferenced(hash, [dbm, dim](const int32_t* data) { return zones::dbmEqualsMinGraph(dbm, dim, data); });
    if (found != kNullHandle) return found;
    int32_t* block = zones::dbmWriteMinGraph(dbm, dim, false, cells16_, zones::dataAllocatorOf(*allocator_),
                                             static_cast<uint32_t>(kDataWord));
    return insert(block, hash);
}

void DBMStorage::restore(raw_t* out, handle_t handle) const {
    if (handle == kNullHandle) {
        out[0] = zones::kLeZero;
        return;
    }
    zones::dbmReadMinGraph(out, dataOf(handle));
}

relation_t DBMStorage::relation(const raw_t* dbm, int dim, handle_t handle) {
    // Two zones of dimension 1 are the same zone; without exact relations that is reported as
    // Subset.
    if (handle == kNullHandle) return isExact() ? zones::Equal : zones::Subset;
    return zones::dbmRelationToMinGraph(dbm, dim, dataOf(handle), isExact() ? scratchFor(dim) : nullptr);
}

relation_t DBMStorage::coverage(const raw_t* dbm, int dim, handle_t handle) {
    // Subset even when relations are exact, where relation would answer Equal.
    if (handle == kNullHandle) return zones::Subset;
    if (!isExact()) return zones::dbmRelationToMinGraph(dbm, dim, dataOf(handle), nullptr);
    return zones::dbmCoverageToMinGraph(dbm, dim, dataOf(handle), scratchFor(dim));
}

bool DBMStorage::liesIn(const raw_t* dbm, int dim, handle_t handle) {
    if (handle == kNullHandle) return true;
    return zones::dbmRelationToMinGraph(dbm, dim, dataOf(handle), nullptr) == zones::Subset;
}

// The result replaces `dbm`. The scratch matrix is passed whether or not relations are exact.
void DBMStorage::convexHull(raw_t* dbm, int dim, handle_t handle) {
    if (handle == kNullHandle) return;
    zones::dbmConvexHullMinGraph(dbm, dim, dataOf(handle), scratchFor(dim));
}

int DBMStorage::dimension(handle_t handle) const {
    // Bits 0-15 of the encoding's header.
    return handle == kNullHandle ? 1 : static_cast<int>(static_cast<uint32_t>(dataOf(handle)[0]) & 0xffff);
}

std::size_t DBMStorage::dataWords(const int32_t* data) const { return zones::mingraphSize(data); }

MinDBMStorage::MinDBMStorage(zones::DataAllocator* allocator, bool growEarly, bool cells16, TableStart start)
    : DBMStorage(allocator, growEarly, cells16, start) {}

handle_t MinDBMStorage::save(const raw_t* dbm, int dim, uint32_t hash) {
    if (dim == 1) return kNullHandle;
    // A fixed array on the stack, so `dim` must not exceed what kMaxBitMatrixWords allows for.
    uint32_t graph[zones::kMaxBitMatrixWords];
    int count = zones::dbmMinimalGraph(dbm, dim, graph);
    // The graph is computed before the search so that every candidate is compared with the same
    // one. `count` goes in by address, and whatever value the comparisons leave in it is the one
    // the encoder receives.
    const handle_t found = findReferenced(hash, [dbm, dim, &graph, &count](const int32_t* data) {
        return zones::dbmEqualsMinGraphBits(dbm, dim, graph, &count, data);
    });
    if (found != kNullHandle) return found;
    int32_t* block = zones::dbmWriteMinGraphBits(dbm, dim, graph, count, cells16_, zones::dataAllocatorOf(*allocator_),
                                                 static_cast<uint32_t>(kDataWord));
    return insert(block, hash);
}

}  // namespace storage
