#include "zones/Federation.h"

#include <new>

#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"
#include "zones/Words.h"

namespace zones {

namespace {

std::size_t matrixWords(int dim) { return static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim); }

// Calls visit(r, c) for each constraint of a minimal graph in the order of
// r * dim + c until it returns false; returns whether all returned true.
template <class Visit>
bool forEachGraphEdge(const uint32_t* bits, int dim, Visit&& visit) {
    return detail::forEachEntryBit(bits, bitMatrixWords(dim),
                                   [&](int position) { return visit(position / dim, position % dim); });
}

// True when some constraint of the minimal graph of `other` excludes all of
// `zone`: a cheap, one-sided disjointness test.
bool dbmDisjointByGraph(const raw_t* zone, const raw_t* other, int dim, const uint32_t* bits) {
    return !forEachGraphEdge(bits, dim, [&](int r, int c) {
        return !boundsContradict(other[r * dim + c], zone[c * dim + r]);
    });
}

// Splits `zone`, which meets `other`, along the constraints of other's
// minimal graph (`count` of them in `bits`): each constraint that cuts the
// remainder gives the piece outside it, and the remainder continues inside
// it. What remains at the end lies in `other` and is dropped. With a single
// constraint the remainder is `zone` itself and is never written. A cut
// that overflows gives every node back before the error leaves.
//
// A cut's bound is written into the remainder at once, but the remainder is
// closed only when a later cut or its own return needs it whole: after the
// last cut it is dropped, and closing it could only refuse (BoundOverflow)
// over bounds no result holds. Until then each bound a later constraint is
// judged by is derived on its own, exactly, in 64 bits.
fednode_t* dbmMinusDbmByGraph(const raw_t* zone, const raw_t* other, int dim, int* ok,
                              fedpool_t* pool, const uint32_t* bits, int count) {
    fednode_t* remainderNode = nullptr;
    const raw_t* remainder = zone;
    if (count >= 2) {
        remainderNode = fedNewNode(zone, dim, ok, pool);
        if (remainderNode == nullptr) return nullptr;
        remainder = fedMatrix(remainderNode);
    }
    // The position of the cut not yet closed into the remainder, if any.
    int openRow = -1;
    int openColumn = -1;
    // The remainder's closed bound at (i, j): the direct one, or the path
    // through the open cut, which may be finite beyond the word.
    const auto closedBound = [&](int i, int j) -> int64_t {
        const raw_t direct = remainder[i * dim + j];
        if (openRow < 0) return direct;
        const raw_t toCut = remainder[i * dim + openRow];
        const raw_t fromCut = remainder[openColumn * dim + j];
        if (!boundIsFinite(toCut) || !boundIsFinite(fromCut)) return direct;
        const int64_t viaCut = wideBoundSum64(wideBoundSum(toCut, remainder[openRow * dim + openColumn]), fromCut);
        return boundIsFinite(direct) && direct <= viaCut ? direct : viaCut;
    };
    const auto closeRemainder = [&] {
        if (openRow < 0) return;
        dbmCloseAfterChange(fedMatrix(remainderNode), dim, openRow, openColumn);
        openRow = openColumn = -1;
    };
    fednode_t* result = nullptr;
    bool outside = false;
    bool complete;
    try {
        complete = forEachGraphEdge(bits, dim, [&](int r, int c) {
            const raw_t bound = other[r * dim + c];
            if (bound >= closedBound(r, c)) return true;
            if (1 - int64_t{bound} >= closedBound(c, r)) {
                // The whole remainder is returned: it must be closed.
                closeRemainder();
                outside = true;
                return false;
            }
            closeRemainder();
            fednode_t* piece = fedPoolTake(pool);
            if (piece == nullptr) return false;
            piece->next = result;
            result = piece;
            raw_t* cut = fedMatrix(piece);
            copyWords(cut, remainder, matrixWords(dim));
            cut[c * dim + r] = boundNegation(bound);
            dbmCloseAfterChange(cut, dim, c, r);
            if (remainderNode != nullptr) {
                fedMatrix(remainderNode)[r * dim + c] = bound;
                openRow = r;
                openColumn = c;
            }
            return true;
        });
    } catch (...) {
        fedPoolRelease(pool, remainderNode);
        fedPoolRelease(pool, result);
        throw;
    }
    if (outside) {
        // The remainder misses `other` altogether and is all difference.
        if (remainderNode == nullptr) remainderNode = fedNewNode(zone, dim, ok, pool);
        if (remainderNode == nullptr) {
            fedPoolRelease(pool, result);
            return nullptr;
        }
        remainderNode->next = result;
        return remainderNode;
    }
    fedPoolRelease(pool, remainderNode);
    if (!complete) {
        fedPoolRelease(pool, result);
        *ok = 0;
        return nullptr;
    }
    return result;
}

fednode_t* lastOf(fednode_t* chain) {
    while (chain->next != nullptr) chain = chain->next;
    return chain;
}

}  // namespace

fedpool_t fedPoolMake(int dim) {
    fedpool_t pool;
    pool.nodeSize = fedNodeSize(dim);
    return pool;
}

void fedPoolClear(fedpool_t* pool) {
    while (pool->free != nullptr) {
        fednode_t* next = pool->free->next;
        ::operator delete(pool->free);
        pool->free = next;
    }
}

fednode_t* fedPoolTake(fedpool_t* pool) {
    if (pool->free != nullptr) {
        fednode_t* node = pool->free;
        pool->free = node->next;
        return node;
    }
    if (pool->allocationsLeft == 0) return nullptr;
    void* memory = ::operator new(pool->nodeSize, std::nothrow);
    if (memory == nullptr) return nullptr;
    if (pool->allocationsLeft > 0) --pool->allocationsLeft;
    ++pool->allocated;
    return new (memory) fednode_t{nullptr};
}

void fedPoolRelease(fedpool_t* pool, fednode_t* chain) {
    if (chain == nullptr) return;
    lastOf(chain)->next = pool->free;
    pool->free = chain;
}

fednode_t* fedNewNode(const raw_t* dbm, int dim, int* ok, fedpool_t* pool) {
    fednode_t* node = fedPoolTake(pool);
    if (node == nullptr) {
        *ok = 0;
        return nullptr;
    }
    node->next = nullptr;
    copyWords(fedMatrix(node), dbm, matrixWords(dim));
    return node;
}

fed_t fedFromDBM(const raw_t* dbm, int dim, fedpool_t* pool) {
    int ok = 1;
    return {fedNewNode(dbm, dim, &ok, pool), dim};
}

fednode_t* dbmMinusDbm(const raw_t* dbm, const raw_t* other, int dim, int* ok, fedpool_t* pool) {
    *ok = 1;
    if (dim <= 1) return nullptr;
    if (!dbmHaveIntersection(dbm, other, dim)) return fedNewNode(dbm, dim, ok, pool);
    uint32_t bits[kMaxBitMatrixWords];
    const int count = dbmMinimalGraph(other, dim, bits);
    return dbmMinusDbmByGraph(dbm, other, dim, ok, pool, bits, count);
}

int fedMinusDbm(fed_t* fed, const raw_t* other, fedpool_t* pool) {
    if (fed->head == nullptr) return 0;
    const int dim = fed->dim;
    if (dim <= 1) {
        fedPoolRelease(pool, fed->head);
        fed->head = nullptr;
        return 0;
    }
    uint32_t bits[kMaxBitMatrixWords];
    const int count = dbmMinimalGraph(other, dim, bits);
    fednode_t* pending = fed->head;
    fed->head = nullptr;
    while (pending != nullptr) {
        fednode_t* member = pending;
        pending = member->next;
        if (dbmDisjointByGraph(fedMatrix(member), other, dim, bits)) {
            member->next = fed->head;
            fed->head = member;
            continue;
        }
        int ok = 1;
        fednode_t* pieces;
        try {
            pieces = dbmMinusDbmByGraph(fedMatrix(member), other, dim, &ok, pool, bits, count);
        } catch (...) {
            member->next = pending;
            fedPoolRelease(pool, member);
            throw;
        }
        if (ok == 0) {
            member->next = pending;
            fedPoolRelease(pool, member);
            return -1;
        }
        member->next = nullptr;
        fedPoolRelease(pool, member);
        if (pieces != nullptr) {
            lastOf(pieces)->next = fed->head;
            fed->head = pieces;
        }
    }
    return 0;
}

int fedMinusFed(fed_t* fed, const fednode_t* list, fedpool_t* pool) {
    const auto dropAll = [&] {
        fedPoolRelease(pool, fed->head);
        fed->head = nullptr;
    };
    for (const fednode_t* member = list; member != nullptr && fed->head != nullptr; member = member->next) {
        int result;
        try {
            result = fedMinusDbm(fed, fedMatrix(member), pool);
        } catch (...) {
            dropAll();
            throw;
        }
        if (result != 0) {
            dropAll();
            return -1;
        }
    }
    return 0;
}

fednode_t* dbmMinusFed(const raw_t* dbm, const fednode_t* list, int dim, int* ok, fedpool_t* pool) {
    *ok = 1;
    if (list == nullptr) return fedNewNode(dbm, dim, ok, pool);
    if (dim <= 1) return nullptr;  // any member covers the reference clock alone
    fednode_t* difference = dbmMinusDbm(dbm, fedMatrix(list), dim, ok, pool);
    if (*ok == 0) return nullptr;
    if (difference == nullptr || list->next == nullptr) return difference;
    fed_t fed = {difference, dim};
    if (fedMinusFed(&fed, list->next, pool) != 0) {
        *ok = 0;
        return nullptr;
    }
    return fed.head;
}

}  // namespace zones
