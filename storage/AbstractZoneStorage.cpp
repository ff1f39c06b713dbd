/*
 * Keeps reference-counted zone records in a hash table: insert links a record with one reference,
 * findReferenced adds more, and release unlinks and frees it at the last one. The word total
 * follows these steps, so bytesInUse needs no walk.
 */
#include "storage/AbstractZoneStorage.h"

namespace storage {

AbstractZoneStorage::AbstractZoneStorage(zones::DataAllocator* allocator, bool growEarly, TableStart start)
    : allocator_(allocator), table_(growEarly, bucketsFor(start)) {}

void AbstractZoneStorage::setProperty(const char* key, const void* value) {
    if (key == keys::EXACT_RELATION) exact_ = *keys::EXACT_RELATION.read(value);
}

handle_t AbstractZoneStorage::insert(int32_t* block, uint32_t hash) {
    auto* record = reinterpret_cast<Record*>(block);
    record->hash = hash;
    record->references = 1;
    // Counted first: a table that cannot grow throws with the record linked.
    recordWords_ += kDataWord + dataWords(dataOf(handleOf(record)));
    table_.link(record);
    return handleOf(record);
}

void AbstractZoneStorage::release(handle_t handle) {
    if (handle == kNullHandle) return;
    Record* record = recordOf(handle);
    // findReferenced stops counting at 0xffff, so the true number of holders is unknown from then
    // on and release must leave the record alone.
    if (record->references == kPermanentCount) return;
    if (--record->references > 0) return;
    table_.unlink(record);
    const std::size_t words = kDataWord + dataWords(dataOf(handle));
    recordWords_ -= words;
    allocator_->deallocate(reinterpret_cast<int32_t*>(record), static_cast<uint32_t>(words));
}

void AbstractZoneStorage::clear() {
    table_.clear();
    recordWords_ = 0;
}

}  // namespace storage
