#pragma once

// Hash-consed, reference-counted storage of zones (closed difference bound
// matrices, zones/Dbm.h). Saving a zone that is stored already gives the
// same handle (storage/Handle.h) and adds a reference; releasing the last
// reference frees its record. A zone referenced 65535 times stays until
// `clear`. The handle 0 stands for the zone of dimension 1, which is never
// stored.
//
// The storage also tells how a matrix relates to a stored zone and widens a
// matrix by a stored zone, working on the stored form where it can. The
// state sets keep the zone of every stored state here.
//
// The caller gives the hash of each zone (equal zones must come with equal
// hashes); records are placed by it and keep it. Records come
// from a DataAllocator that the storage uses but does not own; the
// allocator must outlive the storage's handles. Matrices given to the
// storage are closed and non-empty, of dimension 1..zones::kMaxDimension;
// a matrix compared with or widened by a stored zone has that zone's
// dimension unless stated otherwise.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/OptionKey.h"
#include "storage/Handle.h"
#include "storage/StorageKinds.h"
#include "storage/TableStart.h"
#include "zones/DataAllocator.h"
#include "zones/Dbm.h"

namespace storage {

namespace keys {

// The option that sets whether `relation` answers exactly. Recognised by the
// address of this constant only.
extern const base::OptionKey<const bool> EXACT_RELATION;  // "base:EXACT_RELATION"

}  // namespace keys

class ZoneStorage {
public:
    ZoneStorage() = default;
    virtual ~ZoneStorage() = default;
    ZoneStorage(const ZoneStorage&) = delete;
    ZoneStorage& operator=(const ZoneStorage&) = delete;

    // Reads keys::EXACT_RELATION; ignores every other key.
    virtual void setProperty(const char* key, const void* value) = 0;

    // Writes the stored zone as a full matrix (the single entry (<= 0) for
    // handle 0).
    virtual void restore(zones::raw_t* out, handle_t handle) const = 0;

    // Stores (or finds) the zone and adds a reference; dimension 1 gives
    // handle 0 and stores nothing.
    virtual handle_t save(const zones::raw_t* dbm, int dim, uint32_t hash) = 0;

    // Drops one reference; the last one frees the record. Nothing for
    // handle 0 and for a zone referenced 65535 times.
    virtual void release(handle_t handle) = 0;

    // Forgets every zone; the records stay in the allocator.
    virtual void clear() = 0;

    // How the matrix relates to the stored zone. When exact, any relation;
    // otherwise an inclusion test: Subset when the matrix lies in the stored
    // zone (equal zones included), else Different. Handle 0 gives Equal
    // (exact) or Subset. A matrix of another dimension is Different.
    virtual zones::relation_t relation(const zones::raw_t* dbm, int dim, handle_t handle) = 0;

    // How the matrix and the stored zone cover each other, which is what a
    // set of zones asks: Subset when the matrix lies in the stored zone
    // (equal zones included), Superset when the stored zone lies in the
    // matrix and differs from it, else Different. Not exact (see
    // `relation`): Subset or Different. Never decodes a stored zone to tell
    // equal zones from a subset. Handle 0 gives Subset; a matrix of another
    // dimension is Different.
    virtual zones::relation_t coverage(const zones::raw_t* dbm, int dim, handle_t handle) = 0;

    // Whether the matrix lies in the stored zone (equal zones included):
    // coverage's Subset, for a caller that knows the stored zone does not
    // lie in the matrix, at no cost for that direction. Handle 0 gives true;
    // a matrix of another dimension false.
    virtual bool liesIn(const zones::raw_t* dbm, int dim, handle_t handle) = 0;

    // Whether `relation` answers exactly (true unless set otherwise).
    virtual bool isExact() const = 0;

    // dbm := the convex hull of dbm and the stored zone (nothing for handle
    // 0).
    virtual void convexHull(zones::raw_t* dbm, int dim, handle_t handle) = 0;

    // The dimension of the stored zone (1 for handle 0).
    virtual int dimension(handle_t handle) const = 0;

    // Bytes the storage has in use: its records, in the words asked of the
    // allocator, and its table. Kept up to date on every save and release,
    // so asking costs nothing.
    virtual std::size_t bytesInUse() const = 0;
};

// 0 SimpleDBMStorage, 1 DBMStorage (default), 2 DBMStorage on 16-bit
// entries, 3 MinDBMStorage, 4 MinDBMStorage on 16-bit entries.
inline constexpr StorageKinds kZoneStorageKinds{0, 1, 4};

// A new empty storage of `kind` over `allocator`; an unknown kind gives the
// default. With `growEarly` the table doubles at half load; `start` sizes
// the table at first.
std::unique_ptr<ZoneStorage> makeZoneStorage(zones::DataAllocator* allocator, bool growEarly, int kind,
                                             TableStart start = TableStart::Large);

// The name of a kind; an unknown kind names the default.
const char* zoneStorageName(int kind);

}  // namespace storage
