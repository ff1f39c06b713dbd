#pragma once

// Federations: finite unions of zones of one dimension, as singly linked
// lists of nodes that each carry one closed, non-empty matrix. The one
// service needed is the difference of a zone and a union of zones, as a
// list of pairwise disjoint zones.
//
// Nodes come from a pool of one dimension and go back to it: the operations
// never free a node. When the pool cannot supply a node, an operation gives
// every node it holds back to the pool and reports the failure with an
// empty result, losing none.
//
// A cut is closed like any constrained zone and may overflow (zones/Dbm.h):
// the subtractions then throw BoundOverflow with every node they took back
// in the pool, as stated per function, and no result.

#include <cstddef>
#include <cstdint>

#include "zones/Dbm.h"

namespace zones {

// A node: the link to the next one, then dim * dim bounds.
struct fednode_t {
    fednode_t* next;
};

inline constexpr std::size_t kFedMatrixOffset = sizeof(fednode_t);
static_assert(kFedMatrixOffset % alignof(raw_t) == 0, "the matrix after the link is aligned");

inline raw_t* fedMatrix(fednode_t* node) {
    return reinterpret_cast<raw_t*>(reinterpret_cast<char*>(node) + kFedMatrixOffset);
}
inline const raw_t* fedMatrix(const fednode_t* node) {
    return reinterpret_cast<const raw_t*>(reinterpret_cast<const char*>(node) + kFedMatrixOffset);
}

// Bytes of a node of dimension dim.
constexpr std::size_t fedNodeSize(int dim) {
    return kFedMatrixOffset + static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim) * sizeof(raw_t);
}

// The union of the zones of the list from `head` (null: empty).
struct fed_t {
    fednode_t* head;
    int dim;
};

// Free nodes of one dimension. Its owner gives the nodes back with
// fedPoolClear when done.
struct fedpool_t {
    fednode_t* free = nullptr;
    std::size_t nodeSize = 0;
    // For tests of the out-of-memory paths: how many more nodes may be
    // taken from the system (-1: no limit), and how many were taken.
    int64_t allocationsLeft = -1;
    std::size_t allocated = 0;
};

// An empty pool of nodes of dimension dim.
fedpool_t fedPoolMake(int dim);

// Returns every node on the free list to the system.
void fedPoolClear(fedpool_t* pool);

// The first free node, or a new one from the system; null when memory is
// exhausted. The node's fields are undefined.
fednode_t* fedPoolTake(fedpool_t* pool);

// Puts a chain of nodes (linked by next, null ending it) in front of the
// free list; an empty chain changes nothing.
void fedPoolRelease(fedpool_t* pool, fednode_t* chain);

// A node holding a copy of `dbm`, next null; sets *ok to 0 and gives null
// when no node can be taken (*ok is otherwise left alone).
fednode_t* fedNewNode(const raw_t* dbm, int dim, int* ok, fedpool_t* pool);

// The federation of `dbm` alone; head null when no node can be taken.
fed_t fedFromDBM(const raw_t* dbm, int dim, fedpool_t* pool);

// dbm minus the union of the zones of `list` (a chain, possibly empty): a
// list of pairwise disjoint closed zones whose union is the difference,
// null when it is empty. *ok is 1, or 0 with a null result when the pool
// failed to supply a node. The pieces cut from one subtrahend come in the
// reverse order of its minimal graph's constraints.
fednode_t* dbmMinusFed(const raw_t* dbm, const fednode_t* list, int dim, int* ok, fedpool_t* pool);

// dbm minus one zone, as dbmMinusFed.
fednode_t* dbmMinusDbm(const raw_t* dbm, const raw_t* other, int dim, int* ok, fedpool_t* pool);

// fed := fed minus `other`, in place. 0, or -1 when the pool failed to
// supply a node: the nodes that would have been cut are then back in the
// pool, and the federation keeps what it already held. The same holds when
// it throws BoundOverflow.
int fedMinusDbm(fed_t* fed, const raw_t* other, fedpool_t* pool);

// fed := fed minus the union of the zones of `list`. 0, or -1 with every
// node of the federation back in the pool and the federation empty; so too
// when it throws BoundOverflow.
int fedMinusFed(fed_t* fed, const fednode_t* list, fedpool_t* pool);

}  // namespace zones
