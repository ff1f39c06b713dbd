/*
 * Runs each parameterised test against one storage of the kind under test, seen through two
 * references to the same object: `storage` for saving, restoring and comparing, and `table` for
 * the counts of the hash table beneath. A saved matrix yields a handle, through which it is read
 * back into a new matrix; tests release their handles themselves.
 */
#pragma once

// A zone storage of each kind over its own allocator, with the hash the
// state sets give (hashWords of the full matrix).

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "storage/AbstractZoneStorage.h"
#include "storage/ZoneStorage.h"
#include "tests/zones/MatrixFixture.h"
#include "zones/DataAllocator.h"
#include "zones/Hash.h"

namespace storage::test {

using zones::test::Matrix;

struct ZoneKind {
    int kind;
    const char* name;
};

inline void PrintTo(const ZoneKind& kind, std::ostream* out) { *out << kind.name; }

// The names end up as suffixes of test names, so they must be unique and alphanumeric.
inline const ZoneKind kZoneKinds[] = {
    {0, "Simple"}, {1, "Copy32"}, {2, "Copy16"}, {3, "Minimal32"}, {4, "Minimal16"}};

inline uint32_t hashOf(const Matrix& m) {
    return zones::hashWords(reinterpret_cast<const uint32_t*>(m.data()), static_cast<uint32_t>(m.entries.size()), 0);
}

class ZoneStorageTest : public ::testing::TestWithParam<ZoneKind> {
protected:
    zones::DataAllocator memory;
    // Declared after `memory`, since members are destroyed in reverse order and the storage must
    // go before its allocator.
    std::unique_ptr<ZoneStorage> made = makeZoneStorage(&memory, false, GetParam().kind);
    ZoneStorage& storage = *made;
    AbstractZoneStorage& table = dynamic_cast<AbstractZoneStorage&>(*made);

    handle_t save(const Matrix& m) { return storage.save(m.data(), m.dim, hashOf(m)); }

    Matrix restore(handle_t handle) const {
        Matrix out(storage.dimension(handle));
        storage.restore(out.data(), handle);
        return out;
    }

    void setExact(bool exact) { base::setOption(storage, keys::EXACT_RELATION, &exact); }
};

inline std::string kindName(const ::testing::TestParamInfo<ZoneKind>& info) { return info.param.name; }

}  // namespace storage::test
