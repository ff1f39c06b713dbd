#pragma once

#include <vector>

#include "search/sets/AbstractStateSet.h"
#include "zones/DataAllocator.h"
#include "zones/InclusionSummary.h"

namespace search {

// The sets that keep a state's parts in compact form (shared, encoded,
// hash-consed) and compare them themselves: a stored state covers another
// of the same discrete part (locations and integer values; meta values are
// neither compared nor hashed) when its zone contains the other's and it
// costs no more, and it is replaced by one whose zone contains its zone at
// no greater cost. The entries of a discrete part with many zones form a
// group (AbstractStateSet), with the inclusion summary that suits the
// zones' dimension and form: zones of many clocks group from
// kWideGroupSize entries on, and sets of whole matrices keep finer
// summaries of them.
//
// A set told to cover by equal zones only (coverByEqualZonesOnly) covers a
// state only by one of the same discrete part and an equal zone that costs
// no more, and replaces only such an entry; it files the zone in the hash
// and groups nothing, so that an insertion compares with the entries of
// that zone alone, however many zones a discrete part has.
//
// keys::REDUCE (a bool, initially true) asks for the most compact zone
// form. Integer count, meta count and zone dimension are read from the
// process-wide tables when the set is made. Entries come from the set's
// allocator and go with it.
class CompactStateSet : public AbstractStateSet {
public:
    ~CompactStateSet() override;

    // keys::REDUCE after the keys of AbstractStateSet.
    void setProperty(const char* key, const void* value) override;

    bool reduce() const { return reduce_; }
    // From now on, covers by equal zones only (see above). Throws Bug "State
    // set covers by equal zones after its first entry" on a set that has
    // stored a state.
    void coverByEqualZonesOnly();

protected:
    explicit CompactStateSet(storage::TableStart start);

    // The entry holds the locations (the current location words) and the
    // integer values of the state.
    virtual bool discreteEqual(StateEntry* entry, const model::GlobalState& state) = 0;
    // The relation of the state's zone to the entry's.
    virtual zones::relation_t zoneRelation(StateEntry* entry, const model::GlobalState& state) = 0;
    // How the state's zone and the entry's cover each other (the answers of
    // storage::ZoneStorage::coverage).
    virtual zones::relation_t zoneCoverage(StateEntry* entry, const model::GlobalState& state) = 0;
    // Whether the state's zone lies in the entry's (zoneCoverage's Subset),
    // asked when the entry's zone cannot lie in the state's.
    virtual bool zoneLiesIn(StateEntry* entry, const model::GlobalState& state) = 0;
    // Writes the entry's zone, dimension x dimension words, into `out`.
    virtual void readZone(StateEntry* entry, zones::raw_t* out) = 0;
    // A new REDUCE value; the set takes it as it is by default.
    virtual void changeReduce(bool reduce) { reduce_ = reduce; }
    void setReduce(bool reduce) { reduce_ = reduce; }

    Comparison compare(StateEntry* entry, model::GlobalState* state) final;
    bool covers(StateEntry* entry, model::GlobalState* state) final;
    bool groupsEntries() const final { return !equalZonesOnly_; }
    // Sets of whole matrices read a stored matrix in full for every pair
    // the summaries let through: they keep the fine row sums.
    int summaryWords() const final { return zones::summaryWords(dimension_, !reduce()); }
    // Zones of many clocks are few per discrete part but dear to compare:
    // their entries group early, so that the summaries rule out most pairs.
    int groupSize() const final {
        return summaryWords() > zones::BitSummaries::kWords ? kWideGroupSize : kGroupSize;
    }
    bool sameDiscretePart(StateEntry* entry, const model::GlobalState& state) final {
        return discreteEqual(entry, state);
    }
    Comparison compareZone(StateEntry* entry, model::GlobalState* state, bool entryMayLieInside) final;
    bool coversZone(StateEntry* entry, model::GlobalState* state) final;
    void stateSummary(const model::GlobalState& state, uint32_t* out) final;
    void summariseGroup(EntryGroup& group) final;

    // The settings this set shares with its clones.
    void copySettingsTo(CompactStateSet& clone) const;

    int integerCount() const { return integerCount_; }
    int metaCount() const { return metaCount_; }
    int dimension() const { return dimension_; }
    // dimension x dimension words for decoding a stored zone.
    zones::raw_t* scratch() { return scratch_.data(); }
    zones::DataAllocator& allocator() { return allocator_; }

private:
    bool reduce_ = true;
    bool equalZonesOnly_ = false;
    int integerCount_;
    int metaCount_;
    int dimension_;
    std::vector<zones::raw_t> scratch_;
    zones::DataAllocator allocator_;
};

}  // namespace search
