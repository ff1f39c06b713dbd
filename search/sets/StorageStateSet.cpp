/*
 * Stores states as entries of handles into two storages, one for the discrete vectors and one for
 * the zones, and lets those storages do the comparing and restoring. init makes the storages and
 * must run before createEntry; their kind follows the reduce setting, so changeReduce drops them
 * for a later init to make anew. When discreteEqual finds a match it keeps the handles in match_,
 * and createEntry reuses them within the same lookup instead of saving the locations and integers
 * again.
 */
#include "search/sets/StorageStateSet.h"

#include <new>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "zones/Hash.h"

using namespace model;

using base::Bug;

namespace search {

// The handle of the meta values follows the entry when the model has meta
// variables; most have none, and their entries a word pair less.
struct StorageStateSet::Entry {
    // The header must stay first, as storageEntry casts between the two types.
    StateEntry header;
    storage::handle_t locations;
    storage::handle_t integers;
    storage::handle_t zone;
};

namespace {

// The storage kinds REDUCE chooses between.
constexpr int kCompressIntegers = 1;
constexpr int kCopyIntegers = 0;
constexpr int kMinimalGraph16 = 4;
constexpr int kCopyWithoutDiagonal16 = 2;

uint32_t hashOf(const int32_t* words, int count) {
    // Signed and unsigned words of one width may alias each other.
    return zones::hashWords(reinterpret_cast<const uint32_t*>(words), static_cast<uint32_t>(count), 0);
}

// The zone storage's key: the whole matrix, dim * dim words, hashed once
// for every state stored; only the zone storage's table sees the value.
uint32_t hashOfZone(const zones::raw_t* bounds, int dim) {
    return zones::hashWordsInLanes(reinterpret_cast<const uint32_t*>(bounds), static_cast<uint32_t>(dim * dim));
}

}  // namespace

StorageStateSet::StorageStateSet(storage::TableStart start) : CompactStateSet(start) {}

StorageStateSet::~StorageStateSet() = default;

// The size depends on metaCount(), which must therefore be the same when an entry is freed as when
// it was allocated.
uint32_t StorageStateSet::entryWords() const {
    return static_cast<uint32_t>((sizeof(Entry) + (metaCount() > 0 ? sizeof(storage::handle_t) : 0)) / sizeof(int32_t));
}

// Call this only when metaCount() is above 0; otherwise the reference lies past the end of the
// block.
storage::handle_t& StorageStateSet::metasOf(Entry* entry) {
    // The block was allocated with room for it after the entry.
    return *reinterpret_cast<storage::handle_t*>(entry + 1);
}

StorageStateSet::Entry* StorageStateSet::storageEntry(StateEntry* entry) {
    // The header is the first member of the standard-layout entry.
    return reinterpret_cast<Entry*>(entry);
}

void StorageStateSet::changeReduce(bool reduce) {
    // Setting the same value again is harmless even with entries stored, because the storages are
    // left alone.
    if (reduce == this->reduce()) return;
    // The handles in stored entries belong to the present storages and would mean nothing to their
    // successors.
    if (liveEntries() > 0) throw Bug("REDUCE changed on a non-empty state set");
    setReduce(reduce);
    discrete_.reset();
    zones_.reset();
}

void StorageStateSet::init() {
    // A storage that already exists is kept, so calling init again does not invalidate handles.
    if (!discrete_)
        discrete_ = storage::makeDiscreteStorage(&allocator(), false, reduce() ? kCompressIntegers : kCopyIntegers,
                                                 tableStart());
    if (!zones_)
        zones_ = storage::makeZoneStorage(&allocator(), false, reduce() ? kMinimalGraph16 : kCopyWithoutDiagonal16,
                                          tableStart());
}

StateEntry* StorageStateSet::createEntry(GlobalState* state) {
    if (!discrete_ || !zones_) throw Bug("StorageStateSet used before init");
    const int dim = dimension();
    const zones::raw_t* bounds = state->zone().bounds();
    const auto* locations = reinterpret_cast<const int32_t*>(locationWords());
    // The discrete storage counts no references (its release does nothing),
    // so handles found in a stored entry serve the new one as they are.
    const bool matched = matchedThisLookup();
    auto* entry = new (allocator().allocate(entryWords())) Entry{
        {},
        matched ? match_.locations : discrete_->saveSigned(locations, processCount(), locationHash()),
        matched ? match_.integers
                : discrete_->saveSigned(state->integers(), integerCount(), hashOf(state->integers(), integerCount())),
        zones_->save(bounds, dim, hashOfZone(bounds, dim))};
    // Metas are saved even after a match: discreteEqual does not compare them, so the matched
    // entry may hold other values.
    if (metaCount() > 0)
        metasOf(entry) = discrete_->saveSigned(state->metas(), metaCount(), hashOf(state->metas(), metaCount()));
    fillStateFields(&entry->header, *state);
    return &entry->header;
}

void StorageStateSet::freeEntry(StateEntry* header) {
    Entry* entry = storageEntry(header);
    discrete_->release(entry->locations);
    discrete_->release(entry->integers);
    if (metaCount() > 0) discrete_->release(metasOf(entry));
    // A hollow entry gave its zone back in hollowEntry; releasing it here as well would count it
    // twice.
    if ((header->flags & StateEntry::Hollow) == 0) zones_->release(entry->zone);
    allocator().deallocate(reinterpret_cast<int32_t*>(entry), entryWords());
}

// Only the zone is released; the handle stays in the entry but must not be used again. The flag
// Hollow is not set here, yet freeEntry depends on it.
void StorageStateSet::hollowEntry(StateEntry* header) { zones_->release(storageEntry(header)->zone); }

bool StorageStateSet::discreteEqual(StateEntry* header, const GlobalState& state) {
    const Entry* entry = storageEntry(header);
    // After the first match of a lookup, two handle comparisons replace comparing all the words.
    // This relies on the discrete storage giving equal vectors the same handle.
    if (matchedThisLookup()) return entry->locations == match_.locations && entry->integers == match_.integers;
    const bool equal = discrete_->equalsSigned(reinterpret_cast<const int32_t*>(locationWords()), processCount(),
                                               entry->locations) &&
                       discrete_->equalsSigned(state.integers(), integerCount(), entry->integers);
    // The lookup's serial is kept with the handles, so that a match from an earlier lookup is not
    // taken for this one. A mismatch records nothing, and the next entry is again compared by its
    // words.
    if (equal) match_ = {lookupSerial(), entry->locations, entry->integers};
    return equal;
}

zones::relation_t StorageStateSet::zoneRelation(StateEntry* header, const GlobalState& state) {
    return zones_->relation(state.zone().bounds(), dimension(), storageEntry(header)->zone);
}

zones::relation_t StorageStateSet::zoneCoverage(StateEntry* header, const GlobalState& state) {
    return zones_->coverage(state.zone().bounds(), dimension(), storageEntry(header)->zone);
}

bool StorageStateSet::zoneLiesIn(StateEntry* header, const GlobalState& state) {
    return zones_->liesIn(state.zone().bounds(), dimension(), storageEntry(header)->zone);
}

void StorageStateSet::readZone(StateEntry* header, zones::raw_t* out) {
    zones_->restore(out, storageEntry(header)->zone);
}

void StorageStateSet::get(StateKey key, GlobalState* state) {
    Entry* entry = storageEntry(liveEntryOf(key));
    // The location indices are unpacked into a member buffer, which is reused between calls; two
    // calls of get on one set must not overlap.
    restored_.resize(static_cast<size_t>(processCount()));
    discrete_->restoreSigned(restored_.data(), entry->locations);
    for (int process = 0; process < processCount(); ++process)
        state->setLocation(process, &system()->locations().at(restored_[static_cast<size_t>(process)]));
    discrete_->restoreSigned(state->integers(), entry->integers);
    if (metaCount() > 0) discrete_->restoreSigned(state->metas(), metasOf(entry));
    // The zone is written straight into the state's own matrix, which must have the dimension the
    // zone was saved with.
    zones_->restore(state->zone().bounds(), entry->zone);
    restoreStateFields(&entry->header, *state);
}

std::size_t StorageStateSet::bytesInUse() {
    std::size_t bytes = entryAndTableBytes(entryWords());
    // Before init, or after changeReduce has dropped the storages, only the entries and tables
    // count.
    if (discrete_) bytes += discrete_->bytesInUse();
    if (zones_) bytes += zones_->bytesInUse();
    return bytes;
}

// Only settings are copied; handles of this set mean nothing in the clone, which has storages of
// its own.
std::unique_ptr<StateSet<StateKey>> StorageStateSet::clone() {
    auto set = std::make_unique<StorageStateSet>(storage::TableStart::Small);
    copySettingsTo(*set);
    return set;
}

std::unique_ptr<StorageStateSet> makeStorageStateSet() { return std::make_unique<StorageStateSet>(); }

}  // namespace search
