#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/IntrusiveHashTable.h"
#include "model/System.h"
#include "search/sets/EntryGroup.h"
#include "search/sets/SetStart.h"
#include "search/sets/StateEntry.h"
#include "search/sets/StateSet.h"
#include "storage/TableStart.h"
#include "zones/InclusionSummary.h"

namespace search {

// The hash table and the insertion algorithm shared by every state set.
//
// The hash of a state covers its discrete part without the meta values
// (hashDiscretePart, DiscreteHash.h): hashWords of the location words (the
// ControlStateVector index of every process's location) with seed 0, then of
// the integer values with that result as seed. The table starts with 4096
// buckets, or 16 for a set that starts small (search/sets/SetStart.h),
// chosen by the top bits of the hash, and doubles above two entries per
// bucket. An insertion visits, in chain order, only the entries whose
// full hash equals the state's, and asks the subclass to `compare` each
// with the state.
//
// A set that answers `groupsEntries` keeps the entries of a discrete part
// in a group (search/sets/EntryGroup.h) once an insertion would put the
// `groupSize`-th of them in the chain: the insertion then asks
// `sameDiscretePart` once for the group and `compareZone` only for the
// members whose inclusion summary (zones/InclusionSummary.h, of
// `summaryWords` words) allows a relation either way, newest first.
//
// Subclasses keep the state's parts in their entries and answer `compare`
// and `covers`; they allocate entries from memory of their own, which they
// return as a whole when they are destroyed (keys still out become invalid
// then).
class AbstractStateSet : public StateSet<StateKey> {
public:
    ~AbstractStateSet() override;
    AbstractStateSet(const AbstractStateSet&) = delete;
    AbstractStateSet& operator=(const AbstractStateSet&) = delete;

    // keys::SYSTEM: the System (a counted reference is kept) and with it
    // the process count. Subclasses that read more call this first.
    void setProperty(const char* key, const void* value) override;

    int insert(model::GlobalState* state, bool lock, StateKey* out, bool mark) override;
    bool contains(model::GlobalState* state) override;
    bool lastDiscreteHash(uint32_t& hash) const override {
        hash = discreteHash_;
        return lookupSerial_ != 0;
    }
    // Takes the entry out of the set when it is still in it (a second
    // remove, or a remove of an entry a later insertion took out, changes
    // nothing); frees it only when it is not locked.
    void remove(StateKey key) override;
    // Frees every forwarded entry on the way to the key's entry, unlocks
    // that one and frees it when it is no longer in the set.
    void release(StateKey key) override;
    bool isStored(StateKey key) override;
    bool isForwarded(StateKey key) override { return (entryOf(key)->flags & StateEntry::Forwarded) != 0; }
    bool isMarked(StateKey key) override;
    int traceIndex(StateKey key) override { return entryOf(key)->traceIndex; }
    // Walks the buckets in order; entries kept go back to the front of
    // their bucket.
    void purge() override;
    // Buckets in order, each chain from its head. The enumerator must not
    // outlive the set, and the set must not change while it is in use.
    Enumerator<StateKey>* enumerate() override;
    int size() override { return stored_; }
    ComparisonWork comparisonWork() const override { return work_; }

    // Entries allocated and not yet freed: those in the set and those out of
    // it that a key still holds.
    int liveEntries() const { return live_; }
    int bucketCount() const { return table_.bucketCount(); }
    // Groups of entries in the table.
    int groupCount() const { return groups_; }
    // Bytes of the live entries (keys out included), each of `entryWords`
    // 32-bit words, of the table's bucket array and of the groups.
    std::size_t entryAndTableBytes(std::size_t entryWords) const {
        return static_cast<std::size_t>(live_) * entryWords * sizeof(int32_t) +
               static_cast<std::size_t>(table_.bucketCount()) * sizeof(model::IntrusiveHashTable::Node*) +
               groupBytes_;
    }

    // The entries of a discrete part that make a group (the chain holds
    // fewer).
    static constexpr int kGroupSize = 16;
    // The entries that make a group of zones of many clocks, where a set
    // asks for it (groupSize).
    static constexpr int kWideGroupSize = 4;
    // The most words of a member's inclusion summary.
    static constexpr int kMaxSummaryWords = zones::kFineRowSumWords;

protected:
    // What compare answers.
    enum Comparison {
        // The entry was changed in place and now covers the state.
        EntryWidened = 0,
        // The entry covers the state.
        StateCovered = 1,
        // Neither: go on with the next entry of equal hash (the entry may
        // have been taken out of the set with `unlink`).
        NextEntry = 2,
        // NextEntry for an entry of another discrete part, which a set that
        // groups entries must tell from the entries of the state's own.
        OtherPart = 3,
    };

    explicit AbstractStateSet(storage::TableStart start)
        : table_(tableBitsFor(start)), start_(start), chainThreshold_(2 * table_.bucketCount()) {}

    // How this set's tables, and those of what it owns, start.
    storage::TableStart tableStart() const { return start_; }

    // A new entry holding the state, with its state fields filled where the
    // entry uses them; link, hash and flags are the caller's.
    virtual StateEntry* createEntry(model::GlobalState* state) = 0;
    // Gives the entry's memory and the parts it holds back.
    virtual void freeEntry(StateEntry* entry) = 0;
    // Gives back the state parts of a locked entry taken out of the set,
    // keeping its header and memory for the key still out; freeEntry must
    // then give back only what is left. No one reads the state of such an
    // entry: a forwarded key leads to the entry that replaced it, and the
    // lists drop a key whose entry is no longer stored without reading it.
    // Without it a deep waiting order would keep every replaced state whole
    // until its key comes off. Does nothing by default.
    virtual void hollowEntry(StateEntry* entry) {}
    // Compares an entry of equal hash with the state being inserted; may
    // take the entry out of the set (`unlink`) or change it in place.
    virtual Comparison compare(StateEntry* entry, model::GlobalState* state) = 0;
    // The entry covers the state; the entry is not changed.
    virtual bool covers(StateEntry* entry, model::GlobalState* state) = 0;

    // From now on an insertion or lookup files a state under the hash of its
    // discrete part and its zone (a closed zone is one matrix), not of its
    // discrete part alone: for a set that covers a state only by one of an
    // equal zone, whose chains then hold no entry of another zone with the
    // same discrete part. Only on a set without entries.
    void hashZonesToo() { zonesInTheHash_ = true; }
    // Whether the set groups the entries of a discrete part; the set then
    // answers OtherPart from `compare` where that applies, and the calls
    // below. Their defaults are those of a set that does not.
    virtual bool groupsEntries() const { return false; }
    // The entries of a discrete part that make a group, at most kGroupSize.
    virtual int groupSize() const { return kGroupSize; }
    // The entry holds the state's discrete part.
    virtual bool sameDiscretePart(StateEntry* entry, const model::GlobalState& state) { return false; }
    // compare and covers for an entry of the state's discrete part; without
    // `entryMayLieInside` the inclusion summaries have ruled out that the
    // entry's zone lies in the state's.
    virtual Comparison compareZone(StateEntry* entry, model::GlobalState* state, bool entryMayLieInside) {
        return compare(entry, state);
    }
    virtual bool coversZone(StateEntry* entry, model::GlobalState* state) { return covers(entry, state); }
    // The words of an inclusion summary (at most kMaxSummaryWords), and
    // that of the state's zone.
    virtual int summaryWords() const { return 0; }
    virtual void stateSummary(const model::GlobalState& state, uint32_t* out) {}
    // Writes the inclusion summaries of every member of a group.
    virtual void summariseGroup(EntryGroup& group) {}

    // Takes an entry out of the set during an insertion: a free entry is
    // freed, the first locked one is forwarded to the new entry, later
    // locked ones stay where their keys lead; a locked one keeps only its
    // header (hollowEntry). Where the first locked one holds the key of an
    // entry it replaced itself, that entry is forwarded to the new one
    // instead and the first is freed: a key leads to its live entry in one
    // step and holds two entries at most, however often the state it was
    // handed out for is replaced. A marked entry passes its mark on to the
    // new entry, a kept one (store flag 1) its flag.
    void unlink(StateEntry* entry);

    // Trace index, cost and store flag of the state into the entry, and
    // back (trace index and store flag) into a state. Every set keeps the
    // store flag in the entry's header, where an insertion raises it.
    void fillStateFields(StateEntry* entry, const model::GlobalState& state) const {
        entry->traceIndex = state.traceIndex();
        entry->cost = stateCost_;
        entry->storeFlag = state.storeFlag();
    }
    static void restoreStateFields(const StateEntry* entry, model::GlobalState& state) {
        state.setTraceIndex(entry->traceIndex);
        state.setStoreFlag(entry->storeFlag);
    }

    // Valid during insert and contains, for the state being handled: its
    // location words, their hash (hashWords with seed 0) and its cost.
    const uint32_t* locationWords() const { return locationWords_.data(); }
    uint32_t locationHash() const { return locationHash_; }
    int32_t stateCost() const { return stateCost_; }
    // Counts the insertions and lookups begun; what a subclass learns about
    // the state being handled holds while this number stays the same.
    uint64_t lookupSerial() const { return lookupSerial_; }

    model::System* system() const { return system_.get(); }
    int processCount() const { return processCount_; }

    static StateEntry* entryOf(StateKey key) {
        return static_cast<StateEntry*>(const_cast<void*>(key));
    }
    // The entry a key leads to: its own, or the end of its forward chain.
    static StateEntry* liveEntryOf(StateKey key);

private:
    class SetEnumerator;

    // Computes the location words, their hash and the state's cost, and
    // returns the state's hash. Throws Bug "State set used before it
    // received the system" without keys::SYSTEM.
    uint32_t prepare(const model::GlobalState& state);
    void destroyEntry(StateEntry* entry);

    // What an insertion found among the entries it compared: the entry that
    // covers the state or was widened to cover it (null for none).
    struct Found {
        StateEntry* entry = nullptr;
        Comparison comparison = NextEntry;
    };
    // The insertion's comparison with the members of a group of the state's
    // discrete part, newest first.
    Found compareWithGroup(EntryGroup& group, model::GlobalState* state, const uint32_t* summary);
    // compareWithGroup for one kind of summaries (zones::BitSummaries or
    // zones::RowSums of either size).
    template <typename Summaries>
    Found compareWithMembers(EntryGroup& group, model::GlobalState* state, const uint32_t* summary);
    bool groupCovers(EntryGroup& group, model::GlobalState* state);
    // The end of an insertion that found an entry covering the state.
    int coveredBy(const Found& found, bool lock, StateKey* out);
    // Gives the entry that covers or stores the state being inserted a store
    // flag of 1 where that state, or an entry it took the place of, had one.
    // A search forgets a state of flag 0 once it explored it (see
    // ReductionMode.h): were such a state to take the place of one it keeps,
    // or to cover one arriving, the set would no longer cover what the
    // search explored, and a search continued over the set (which
    // regenerates only what the search never kept, and without its
    // normalisation) would miss the valuations only the forgotten zone held:
    // a start state in a committed location replaced by the zone of a
    // committed state reached later, say.
    void keepWhereKept(StateEntry* entry) const {
        if (keptFlag_ != 0) entry->storeFlag = keptFlag_;
    }
    // Moves the entries of one discrete part (`count` of them, in chain
    // order) from the chain into a new group, with `newest` after them.
    void formGroup(StateEntry* const* chained, int count, StateEntry* newest, uint32_t hash);
    // Hands the key of the first locked entry an insertion took out over to
    // the new entry.
    void passKeyOn(StateEntry* entry);
    // Adds the new entry of the state to its group.
    void joinGroup(EntryGroup& group, StateEntry* entry, const uint32_t* summary);
    // Takes an entry out of its group, or out of the table.
    void takeOut(StateEntry* entry);
    // Frees a group left empty by taking out entries.
    void dropIfEmpty(EntryGroup& group);
    // Groups of summaries wider than the bit summary hold the entries of
    // zones that used to stay in the table's chain, newest first until the
    // table grew, which turns every chain around. The search order of the
    // waiting states follows which replaced entry an insertion meets first,
    // so those groups keep the chain's order: they turn around whenever a
    // table holding every entry would have grown (above two entries per
    // bucket, doubling).
    void followChainOrder();

    model::IntrusiveHashTable table_;
    storage::TableStart start_;
    StateEntry* pending_ = nullptr;
    // Of every entry locked for a key of an entry it replaced (StateEntry::
    // Heir), the forwarded entry the key is of.
    std::unordered_map<StateEntry*, StateEntry*> keyEntryOfHeir_;
    bool markFlag_ = false;
    // The store flag the entry that covers or stores the state being
    // inserted keeps: the state's, or 1 where an entry taken out had it.
    int32_t keptFlag_ = 0;
    int live_ = 0;
    int stored_ = 0;  // entries in the set, in the table or in groups
    ComparisonWork work_;
    int groups_ = 0;
    int chainThreshold_;
    std::size_t groupBytes_ = 0;
    EntryGroup* firstGroup_ = nullptr;

    base::Handle<model::System> system_;
    int processCount_ = 0;
    std::vector<uint32_t> locationWords_;
    uint32_t locationHash_ = 0;
    uint32_t discreteHash_ = 0;
    bool zonesInTheHash_ = false;
    int32_t stateCost_ = 0;
    uint64_t lookupSerial_ = 0;
};

}  // namespace search
