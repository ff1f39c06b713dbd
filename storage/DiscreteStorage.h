#pragma once

// Hash-consed storage of vectors of 32-bit integers: saving a vector that is
// stored already gives the same handle (storage/Handle.h), so two handles of
// one storage are equal exactly when their vectors are. The state sets keep
// the locations, integer values and meta values of every stored state here.
//
// Vectors are saved, read and compared in one of three families, and a
// vector is read and compared only with the family that saved it:
// - plain (`save`, `restore`, `equals`): values meant to be non-negative;
// - signed (`saveSigned`, ...): any values;
// - masked (`saveMasked`, ...): only the values whose mask bit is set, value
//   i being selected by bit i % 32 of mask word i / 32.
//
// The caller gives the hash of each vector (equal vectors must come with
// equal hashes); records are placed by it and keep it.
// Vectors live until `clear` or the destruction of the storage: `release`
// does nothing. Records come from a DataAllocator that the storage uses but
// does not own; the allocator must outlive every handle of the storage.
// Handles stay valid until `clear` or destruction.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "storage/Handle.h"
#include "storage/StorageKinds.h"
#include "storage/TableStart.h"
#include "zones/DataAllocator.h"

namespace storage {

class DiscreteStorage {
public:
    explicit DiscreteStorage(zones::DataAllocator* allocator) : allocator_(allocator) {}
    virtual ~DiscreteStorage() = default;
    DiscreteStorage(const DiscreteStorage&) = delete;
    DiscreteStorage& operator=(const DiscreteStorage&) = delete;

    // Writes the values of a plain handle to `out` and returns their number.
    virtual int restore(int32_t* out, handle_t handle) const = 0;
    // Stores (or finds) the n values; n = 0 gives handle 0.
    virtual handle_t save(const int32_t* values, int n, uint32_t hash) = 0;
    // Whether the plain handle holds exactly these n values.
    virtual bool equals(const int32_t* values, int n, handle_t handle) const = 0;

    virtual int restoreSigned(int32_t* out, handle_t handle) const = 0;
    virtual handle_t saveSigned(const int32_t* values, int n, uint32_t hash) = 0;
    virtual bool equalsSigned(const int32_t* values, int n, handle_t handle) const = 0;

    // Writes positions 0..outLength-1 of `out`: the next stored value where
    // the mask bit is set, 0 elsewhere; the mask covers outLength positions.
    // Returns the number of stored values.
    virtual int restoreMasked(int32_t* out, int outLength, handle_t handle, const uint32_t* mask) const = 0;
    // Stores the values of `values` (n of them) whose bit is set in the mask
    // of `maskWords` words, in increasing position order. The mask selects
    // positions below n only; no set bit gives handle 0.
    virtual handle_t saveMasked(const int32_t* values, int n, const uint32_t* mask, int maskWords,
                                uint32_t hash) = 0;
    // Whether the handle holds exactly the values selected by the mask.
    virtual bool equalsMasked(const int32_t* values, int n, handle_t handle, const uint32_t* mask,
                              int maskWords) const = 0;

    // Forgets every vector. The records stay in the allocator until it is
    // destroyed.
    virtual void clear() = 0;
    // Nothing: vectors live until clear or destruction.
    virtual void release(handle_t) {}
    // The number of values the handle holds (0 for handle 0).
    virtual int size(handle_t handle) const = 0;
    // Bytes the storage has in use: its records, in the words asked of the
    // allocator, and its table; handles that hold their vector inline take
    // none. Kept up to date on every save, so asking costs nothing.
    virtual std::size_t bytesInUse() const = 0;

    zones::DataAllocator* allocator() const { return allocator_; }

protected:
    zones::DataAllocator* allocator_;
};

// 0 CopyIntStorage (default), 1 CompressIntStorage.
inline constexpr StorageKinds kDiscreteStorageKinds{0, 0, 1};

// A new empty storage of `kind` over `allocator`; an unknown kind gives the
// default. With `growEarly` the table doubles at half load; `start` sizes
// the table at first.
std::unique_ptr<DiscreteStorage> makeDiscreteStorage(zones::DataAllocator* allocator, bool growEarly, int kind,
                                                     TableStart start = TableStart::Large);

// "Copy integers" or "Compress integers"; an unknown kind names the default.
const char* discreteStorageName(int kind);

}  // namespace storage
