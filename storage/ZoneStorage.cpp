/*
 * Turns a kind number into a storage object or into its name. Both switches first pass the number
 * through the same range check, so an unknown kind gets the default storage and the default's name
 * alike.
 */
#include "storage/ZoneStorage.h"

#include "storage/DBMStorage.h"
#include "storage/SimpleDBMStorage.h"

namespace storage {

namespace keys {

constinit const base::OptionKey<const bool> EXACT_RELATION("base:EXACT_RELATION");

}  // namespace keys

std::unique_ptr<ZoneStorage> makeZoneStorage(zones::DataAllocator* allocator, bool growEarly, int kind,
                                             TableStart start) {
    // Kind 1 has no case of its own and takes the default branch; -1 and 5 become 1 and end there
    // too.
    switch (kZoneStorageKinds.known(kind)) {
    case 0: return std::make_unique<SimpleDBMStorage>(allocator, growEarly, start);
    case 2: return std::make_unique<DBMStorage>(allocator, growEarly, true, start);
    case 3: return std::make_unique<MinDBMStorage>(allocator, growEarly, false, start);
    case 4: return std::make_unique<MinDBMStorage>(allocator, growEarly, true, start);
    default: return std::make_unique<DBMStorage>(allocator, growEarly, false, start);
    }
}

// The cases must stay in step with those of makeZoneStorage.
const char* zoneStorageName(int kind) {
    switch (kZoneStorageKinds.known(kind)) {
    case 0: return "Simple DBM copy";
    case 2: return "DBM copy on int16 without diagonal";
    case 3: return "DBM minimal graph reduction";
    case 4: return "DBM minimal graph reduction on int16";
    default: return "DBM copy without diagonal";
    }
}

}  // namespace storage
