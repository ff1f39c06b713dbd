#pragma once

#include <memory>
#include <vector>

#include "search/sets/CompactStateSet.h"
#include "storage/DiscreteStorage.h"
#include "storage/ZoneStorage.h"

namespace search {

// The state set of the passed and passed/waiting lists: an entry holds
// storage handles of the location words, the integer values and, for a
// model with meta variables, the meta values (one hash-consing
// integer-vector storage) and of the zone (one reference-counted zone
// storage). Both storages take their records from the set's allocator.
//
// keys::REDUCE picks the storages `init` makes: compressed vectors with
// minimal-graph zones on 16-bit cells (true, the default), or plain copies
// with zones copied without diagonal on 16-bit cells (false). Entries hold
// handles into the storages, so a different value on a set that still has
// entries (in it or held by keys) throws Bug "REDUCE changed on a non-empty
// state set"; on an empty set it drops the storages and `init` makes the
// new ones. The same value again changes nothing.
class StorageStateSet : public CompactStateSet {
public:
    explicit StorageStateSet(storage::TableStart start = storage::TableStart::Large);
    ~StorageStateSet() override;

    // Makes the storages that are missing; their tables start as the set's.
    void init() override;
    void get(StateKey key, model::GlobalState* state) override;
    // The clone makes its storages when its own init runs.
    std::unique_ptr<StateSet<StateKey>> clone() override;
    // The live entries (keys out included), the two storages and the table.
    std::size_t bytesInUse() override;

protected:
    StateEntry* createEntry(model::GlobalState* state) override;
    void freeEntry(StateEntry* entry) override;
    // Releases the zone, the one part of an entry that holds storage of its
    // own (the discrete storage counts no references).
    void hollowEntry(StateEntry* entry) override;
    bool discreteEqual(StateEntry* entry, const model::GlobalState& state) override;
    zones::relation_t zoneRelation(StateEntry* entry, const model::GlobalState& state) override;
    zones::relation_t zoneCoverage(StateEntry* entry, const model::GlobalState& state) override;
    bool zoneLiesIn(StateEntry* entry, const model::GlobalState& state) override;
    void readZone(StateEntry* entry, zones::raw_t* out) override;
    void changeReduce(bool reduce) override;

private:
    struct Entry;
    uint32_t entryWords() const;
    static storage::handle_t& metasOf(Entry* entry);
    static Entry* storageEntry(StateEntry* entry);

    // The handles of an entry whose discrete part equals that of the state
    // being inserted, found during the lookup numbered matchSerial_. The
    // storage is hash-consed, so every other entry's discrete part is equal
    // exactly when its handles are these, and a new entry takes them as
    // they are.
    struct DiscreteMatch {
        uint64_t serial = 0;
        storage::handle_t locations = 0;
        storage::handle_t integers = 0;
    };
    bool matchedThisLookup() const { return match_.serial == lookupSerial(); }

    std::unique_ptr<storage::DiscreteStorage> discrete_;
    std::unique_ptr<storage::ZoneStorage> zones_;
    // Location words read back by get.
    std::vector<int32_t> restored_;
    DiscreteMatch match_;
};

std::unique_ptr<StorageStateSet> makeStorageStateSet();

}  // namespace search
