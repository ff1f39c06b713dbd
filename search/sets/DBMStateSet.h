#pragma once

#include <cstdint>
#include <memory>

#include "search/sets/CompactStateSet.h"

namespace search {

// A state set that keeps each state in one block: the entry header, the
// location of every process as its 16-bit ControlStateVector index (two per
// word), the integer values, the meta values and the encoded zone. Nothing
// is shared between entries; no factory makes this set.
//
// keys::REDUCE encodes zones as minimal graphs (true) or as copies without
// diagonal (false).
class DBMStateSet : public CompactStateSet {
public:
    explicit DBMStateSet(storage::TableStart start = storage::TableStart::Large);
    ~DBMStateSet() override;

    // keys::SYSTEM also fixes the offsets of the parts in a block.
    void setProperty(const char* key, const void* value) override;
    void get(StateKey key, model::GlobalState* state) override;
    std::unique_ptr<StateSet<StateKey>> clone() override;

protected:
    StateEntry* createEntry(model::GlobalState* state) override;
    void freeEntry(StateEntry* entry) override;
    bool discreteEqual(StateEntry* entry, const model::GlobalState& state) override;
    zones::relation_t zoneRelation(StateEntry* entry, const model::GlobalState& state) override;
    zones::relation_t zoneCoverage(StateEntry* entry, const model::GlobalState& state) override;
    bool zoneLiesIn(StateEntry* entry, const model::GlobalState& state) override;
    void readZone(StateEntry* entry, zones::raw_t* out) override;

private:
    // The word offsets of the parts for the current process count.
    void layOut();
    static int32_t* wordsOf(StateEntry* entry) { return reinterpret_cast<int32_t*>(entry); }
    // The location words of the state being handled, two to a word.
    uint32_t packedLocations(int word) const;

    int locationWordCount_ = 0;
    uint32_t integerOffset_ = 0;
    uint32_t metaOffset_ = 0;
    uint32_t zoneOffset_ = 0;
};

}  // namespace search
