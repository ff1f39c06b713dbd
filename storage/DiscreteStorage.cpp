/*
 * Turns a kind number into a storage object or its display name. Both functions decide through the
 * same kDiscreteStorageKinds lookup, so the name always matches the class built, even for an
 * unknown number.
 */
#include "storage/DiscreteStorage.h"

#include "storage/CompressIntStorage.h"
#include "storage/CopyIntStorage.h"

namespace storage {

std::unique_ptr<DiscreteStorage> makeDiscreteStorage(zones::DataAllocator* allocator, bool growEarly, int kind,
                                                     TableStart start) {
    if (kDiscreteStorageKinds.known(kind) == 1) return std::make_unique<CompressIntStorage>(allocator, growEarly, start);
    return std::make_unique<CopyIntStorage>(allocator, growEarly, start);
}

const char* discreteStorageName(int kind) {
    return kDiscreteStorageKinds.known(kind) == 1 ? "Compress integers" : "Copy integers";
}

}  // namespace storage
