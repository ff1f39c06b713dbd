#pragma once

// The zone value of the runtime model: a dimension word followed by the
// dim x dim bounds of a difference bound matrix (zones/Dbm.h), in one block
// of size(dim) 32-bit words.
//
// A region is either free-standing (create or clone, released by destroy)
// or placed in memory its caller owns, such as a state block (construct); a
// placed region is never destroyed by itself. Regions are not reference
// counted, have no virtual operations and cannot be copy-constructed: copy
// the bounds with operator= into a region of the same dimension.

#include <cstdint>

#include "zones/Dbm.h"
#include "zones/MinGraph.h"

namespace zones {

class CDDHandle;

class region {
public:
    // Words of a region of dimension dim: dim * dim + 1.
    static constexpr int size(int dim) { return dim * dim + 1; }

    // A free-standing region of dimension dim (1..kMaxDimension, else Bug).
    // With init its bounds are those of dbmInit; without, undefined.
    // Throws std::bad_alloc when memory is exhausted.
    static region* create(int dim, bool init);

    // Constructs a region of dimension dim (1..kMaxDimension, else Bug) in
    // `memory`, which holds size(dim) words aligned for a 32-bit word. With
    // init the bounds are set by dbmInit; without, the words already there
    // are kept as the bounds. A null `memory` constructs nothing and gives
    // null.
    static region* construct(int dim, bool init, void* memory);

    // Releases a region made by create or clone; null is ignored.
    static void destroy(region* zone);

    region(const region&) = delete;

    // Copies the bounds of `other`, which has the dimension of this region.
    // The dimension word is not written.
    region& operator=(const region& other);

    // Same dimension and the same bounds.
    bool operator==(const region& other) const;

    // A free-standing copy; throws std::bad_alloc when memory is exhausted.
    region* clone() const;

    // A free-standing copy whose strict upper clock bounds are made
    // non-strict where no tighter bound follows (dbmRelax of column 0).
    // Throws BoundOverflow, keeping no copy, where dbmRelax does.
    region* cloneRelaxedUp() const;

    // Intersects with `other` (same dimension, both closed). On an empty
    // result entry (0,0) is set to (< 0), the empty mark of a region, and
    // false returned. Throws BoundOverflow where dbmIntersect does.
    bool intersect(const region& other);

    // The single valuation where every clock is 0: every bound (<= 0).
    void setZero();

    // dbmRelation of this zone to `other` (same dimension).
    relation_t relation(const region& other) const;

    // dbmRelationToMinGraph of this zone to an encoding: exact with a
    // scratch matrix of dim * dim words, an inclusion test (Subset or
    // Different) with null.
    relation_t relationToEncoded(mingraph_t encoded, raw_t* scratch) const;

    // Encodes the zone with dbmWriteMinGraph into a block of `offset` +
    // size words from `allocator`; returns the block.
    int32_t* save(bool minimal, bool tryCells16, allocator_t allocator, uint32_t offset) const;

    // Decodes `encoded`, an encoding of a zone of this region's dimension,
    // into the bounds. The dimension word is not written.
    void load(mingraph_t encoded);

    // The clock difference diagram of this zone (closed, non-empty),
    // counted by the handle. It lives with the diagram package, so that the
    // region itself does not depend on it: callers include zones/Cdd.h.
    CDDHandle toCDD() const;

    int dimension() const { return dimension_; }

    // The dim x dim bounds, row-major, directly after the dimension word.
    raw_t* bounds() { return reinterpret_cast<raw_t*>(reinterpret_cast<char*>(this) + sizeof(int32_t)); }
    const raw_t* bounds() const {
        return reinterpret_cast<const raw_t*>(reinterpret_cast<const char*>(this) + sizeof(int32_t));
    }

private:
    region(int dim, bool init);

    int32_t dimension_;
};

static_assert(sizeof(region) == sizeof(int32_t), "the bounds follow the dimension word directly");

}  // namespace zones
