#include "storage/AbstractZoneStorage.h"

namespace storage {

AbstractZoneStorage::AbstractZoneStorage(zones::DataAllocator* allocator, bool growEarly)
    : allocator_(allocator), table_(growEarly) {}

void AbstractZoneStorage::setProperty(const char* key, const void* value) {
    if (key == keys::EXACT_RELATION) exact_ = *keys::EXACT_RELATION.read(value);
}

handle_t AbstractZoneStorage::insert(int32_t* block, uint32_t hash) {
    auto* record = reinterpret_cast<Record*>(block);
    record->header = (hash & kHashHalf) | 1;
    // Counted first: a table that cannot grow throws with the record linked.
    recordWords_ += kDataWord + dataWords(dataOf(handleOf(record)));
    table_.link(record, hash);
    return handleOf(record);
}

void AbstractZoneStorage::release(handle_t handle) {
    if (handle == kNullHandle) return;
    Record* record = recordOf(handle);
    const uint32_t count = record->header & kCountMask;
    if (count == kPermanentCount) return;
    --record->header;
    if (count > 1) return;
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
