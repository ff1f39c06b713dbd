#pragma once

// Zones kept as full matrices: the stored zone is the dimension d followed
// by entries 1 to d * d - 1 (entry (0,0), always (<= 0), gives its place to
// the dimension).

#include "storage/AbstractZoneStorage.h"

namespace storage {

class SimpleDBMStorage : public AbstractZoneStorage {
public:
    SimpleDBMStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start = TableStart::Large);

    void restore(zones::raw_t* out, handle_t handle) const override;
    handle_t save(const zones::raw_t* dbm, int dim, uint32_t hash) override;
    zones::relation_t relation(const zones::raw_t* dbm, int dim, handle_t handle) override;
    zones::relation_t coverage(const zones::raw_t* dbm, int dim, handle_t handle) override;
    bool liesIn(const zones::raw_t* dbm, int dim, handle_t handle) override;
    void convexHull(zones::raw_t* dbm, int dim, handle_t handle) override;
    int dimension(handle_t handle) const override;

protected:
    std::size_t dataWords(const int32_t* data) const override;
};

}  // namespace storage
