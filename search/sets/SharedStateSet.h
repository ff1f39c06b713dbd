#pragma once

#include <memory>

#include "search/sets/CompactStateSet.h"
#include "search/sets/StateSetInternTable.h"

namespace search {

// A state set whose entries point to interned parts: the location words,
// the integer values, the meta values and the encoded zone, each shared
// between all entries that hold an equal part and freed with the last. Used
// by the bit-state list, which keeps only its waiting states here.
//
// keys::REDUCE encodes zones as minimal graphs (true) or as copies without
// diagonal (false); equal zones encoded both ways are kept twice, but
// compare correctly.
class SharedStateSet : public CompactStateSet {
public:
    explicit SharedStateSet(storage::TableStart start = storage::TableStart::Large) : CompactStateSet(start) {}
    ~SharedStateSet() override;

    void get(StateKey key, model::GlobalState* state) override;
    std::unique_ptr<StateSet<StateKey>> clone() override;

    // Interned parts of all kinds together.
    int internedParts() const;

protected:
    StateEntry* createEntry(model::GlobalState* state) override;
    void freeEntry(StateEntry* entry) override;
    bool discreteEqual(StateEntry* entry, const model::GlobalState& state) override;
    zones::relation_t zoneRelation(StateEntry* entry, const model::GlobalState& state) override;
    zones::relation_t zoneCoverage(StateEntry* entry, const model::GlobalState& state) override;
    bool zoneLiesIn(StateEntry* entry, const model::GlobalState& state) override;
    void readZone(StateEntry* entry, zones::raw_t* out) override;

private:
    struct Entry;
    static uint32_t entryWords();
    static Entry* sharedEntry(StateEntry* entry);

    StateSetInternTable locations_{allocator(), tableStart()};
    StateSetInternTable zones_{allocator(), tableStart()};
    StateSetInternTable metas_{allocator(), tableStart()};
    StateSetInternTable integers_{allocator(), tableStart()};
};

std::unique_ptr<SharedStateSet> makeSharedStateSet();

}  // namespace search
