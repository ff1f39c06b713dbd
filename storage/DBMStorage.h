#pragma once

// Zones kept in the compact encoding of zones/MinGraph.h: DBMStorage writes
// the copy layout (every bound off the diagonal), MinDBMStorage the smallest
// layout, usually the minimal graph. With 16-bit cells set, either uses
// 16-bit entries for zones whose bounds all fit.
//
// Exact relations and convex hulls that must decode a stored zone decode it
// into a scratch matrix kept between calls; it starts at dimension 13 and
// only grows, to the dimension asked for plus 2.

#include <cstddef>
#include <vector>

#include "storage/AbstractZoneStorage.h"

namespace storage {

class DBMStorage : public AbstractZoneStorage {
public:
    DBMStorage(zones::DataAllocator* allocator, bool growEarly, bool cells16,
               TableStart start = TableStart::Large);

    void restore(zones::raw_t* out, handle_t handle) const override;
    handle_t save(const zones::raw_t* dbm, int dim, uint32_t hash) override;
    zones::relation_t relation(const zones::raw_t* dbm, int dim, handle_t handle) override;
    zones::relation_t coverage(const zones::raw_t* dbm, int dim, handle_t handle) override;
    bool liesIn(const zones::raw_t* dbm, int dim, handle_t handle) override;
    void convexHull(zones::raw_t* dbm, int dim, handle_t handle) override;
    int dimension(handle_t handle) const override;

protected:
    std::size_t dataWords(const int32_t* data) const override;

    // A matrix of dim * dim words for decoding.
    zones::raw_t* scratchFor(int dim);

    bool cells16_;

private:
    int scratchDimension_ = 13;
    std::vector<zones::raw_t> scratch_;
};

class MinDBMStorage : public DBMStorage {
public:
    MinDBMStorage(zones::DataAllocator* allocator, bool growEarly, bool cells16,
                  TableStart start = TableStart::Large);

    // Computes the zone's minimal graph once, compares stored zones with it
    // and, when none is equal, encodes from it.
    handle_t save(const zones::raw_t* dbm, int dim, uint32_t hash) override;
};

}  // namespace storage
