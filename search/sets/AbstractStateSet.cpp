/*
 * Stores search states as entries in a hash table, gathers those of one discrete part into groups,
 * and keeps keys usable while entries replace one another. An insertion hashes the state, walks
 * one chain and ends at an entry covering it or with a new one. Comparisons on the way may call
 * unlink, which leaves a mark, a store flag and a pending key in members that the rest of that
 * insertion reads. A locked entry taken out still counts in live_ but not in stored_.
 */
#include "search/sets/AbstractStateSet.h"

#include <algorithm>
#include <cstddef>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "search/JobOptionKeys.h"
#include "search/sets/DiscreteHash.h"
#include "zones/Hash.h"

using namespace model;

using base::Bug;

namespace search {

namespace {

StateEntry* entryOfNode(IntrusiveHashTable::Node* node) {
    // The node is the first member of the standard-layout entry.
    return reinterpret_cast<StateEntry*>(node);
}

// The cast in entryOfNode holds only while this does.
static_assert(offsetof(StateEntry, node) == 0, "an entry begins with its table node");

}  // namespace

// The position is a bucket, a node in its chain and, within a group, a member index; a null node
// means the end.
class AbstractStateSet::SetEnumerator : public Enumerator<StateKey> {
public:
    explicit SetEnumerator(const IntrusiveHashTable& table)
        : table_(table), bucketCount_(table.bucketCount()) {
        moveToBucket(0);
    }

    bool next(StateKey* out) override {
        if (current_ == nullptr) return false;
        StateEntry* entry = entryOfNode(current_);
        if ((entry->flags & StateEntry::Group) != 0) {
            // Members in their order, then the node after the group.
            const EntryGroup& group = *EntryGroup::ofHeader(entry);
            *out = group.entry(member_);
            // For a group of three, member_ goes to 1 and 2 and stays on the node; at 3 it returns
            // to 0, ready for the next group, and the walk moves on.
            if (++member_ < group.size()) return true;
            member_ = 0;
        } else {
            *out = entry;
        }
        current_ = current_->next;
        if (current_ == nullptr) moveToBucket(bucket_ + 1);
        return true;
    }

private:
    // The first entry of the first non-empty bucket from `bucket` on; a
    // group in the table is never empty.
    void moveToBucket(int bucket) {
        for (bucket_ = bucket; bucket_ < bucketCount_; ++bucket_) {
            current_ = table_.buckets()[bucket_];
            if (current_ != nullptr) return;
        }
        current_ = nullptr;
    }

    const IntrusiveHashTable& table_;
    int bucketCount_;
    int bucket_ = 0;
    IntrusiveHashTable::Node* current_ = nullptr;
    uint32_t member_ = 0;
};

AbstractStateSet::~AbstractStateSet() {
    // The entries went with the subclass's memory; the groups are the set's.
    while (firstGroup_ != nullptr) {
        EntryGroup* group = firstGroup_;
        // This has to move firstGroup_ on before the delete, or the loop would meet the freed
        // group again.
        group->leaveList(firstGroup_);
        delete group;
    }
}

void AbstractStateSet::setProperty(const char* key, const void* value) {
    if (key != keys::SYSTEM) return;
    system_ = keys::SYSTEM.read(value);
    // A null system leaves no processes, and prepare then refuses to work.
    processCount_ = system_ ? system_->processCount() : 0;
    locationWords_.assign(static_cast<size_t>(processCount_), 0);
}

uint32_t AbstractStateSet::prepare(const GlobalState& state) {
    // Without the System every state would hash and compare as if it had
    // no processes.
    if (!system_) throw Bug("State set used before it received the system");
    // Counted after the check, so lastDiscreteHash answers false until a lookup has really begun.
    ++lookupSerial_;
    const DiscreteHash hash = hashDiscretePart(state, locationWords_);
    locationHash_ = hash.locations;
    discreteHash_ = hash.whole;
    stateCost_ = state.getCost();
    // discreteHash_ keeps the hash of the discrete part alone, even where the zone goes into the
    // returned one.
    if (!zonesInTheHash_) return hash.whole;
    const zones::region& zone = state.zone();
    // The whole matrix is hashed with the discrete hash as seed: a zone of dimension 3 gives 9
    // words.
    return zones::hashWords(reinterpret_cast<const uint32_t*>(zone.bounds()),
                            static_cast<uint32_t>(zone.dimension() * zone.dimension()), hash.whole);
}

inline int AbstractStateSet::coveredBy(const Found& found, bool lock, StateKey* out) {
    StateEntry* entry = found.entry;
    // The flag may come from an entry unlinked earlier in this insertion, so the covering entry
    // takes over its mark too.
    if (markFlag_) entry->flags |= StateEntry::Marked;
    keepWhereKept(entry);
    if (found.comparison == StateCovered) return InsertCovered;
    // A locked entry already has a key out, so no second one is handed out and `out` stays
    // untouched.
    if ((entry->flags & StateEntry::Locked) != 0) return InsertStored;
    if (!lock) return InsertStored;
    entry->flags |= StateEntry::Locked;
    *out = entry;
    return InsertStoredLocked;
}

int AbstractStateSet::insert(GlobalState* state, bool lock, StateKey* out, bool mark) {
    // These three start afresh for each insertion, because unlink may raise the flags or set the
    // pending entry during the walk.
    markFlag_ = mark;
    keptFlag_ = state->storeFlag();
    pending_ = nullptr;
    const uint32_t hash = prepare(*state);
    const bool grouping = groupsEntries();
    const int groupAt = grouping ? groupSize() : 0;
    // The entries of the state's discrete part in the chain, when they are
    // to form a group with the new one.
    StateEntry* chained[kGroupSize - 1];
    int sameCount = 0;
    EntryGroup* group = nullptr;
    uint32_t summary[kMaxSummaryWords];  // of the state, once a group needs it
    IntrusiveHashTable::Node* node = table_.chain(hash);
    while (node != nullptr) {
        // The comparison may take the entry out of the table.
        IntrusiveHashTable::Node* next = node->next;
        if (node->hash == hash) {
            StateEntry* entry = entryOfNode(node);
            if ((entry->flags & StateEntry::Group) != 0) {
                EntryGroup& candidate = *EntryGroup::ofHeader(entry);
                // Any member could stand for the group, as all share one discrete part; states of
                // different parts can still have equal hashes.
                if (sameDiscretePart(candidate.entry(candidate.size() - 1), *state)) {
                    stateSummary(*state, summary);
                    const Found found = compareWithGroup(candidate, state, summary);
                    if (found.entry != nullptr) return coveredBy(found, lock, out);
                    // Nothing in the group covers the state, so the new entry will join it, even
                    // if the comparisons emptied it.
                    group = &candidate;
                }
            } else {
                ++work_.compared;
                const Comparison comparison = compare(entry, state);
                if (comparison == StateCovered || comparison == EntryWidened)
                    return coveredBy({entry, comparison}, lock, out);
                // The limit keeps the array within its 15 places, as groupSize is at most 16.
                // OtherPart entries are left out, since a group must hold one discrete part.
                if (comparison == NextEntry && grouping && sameCount < groupAt - 1 &&
                    (entry->flags & StateEntry::InTable) != 0)
                    chained[sameCount++] = entry;
            }
        }
        node = next;
    }

    StateEntry* entry = createEntry(state);
    keepWhereKept(entry);
    ++live_;
    ++stored_;
    entry->node.hash = hash;
    // markFlag_ is read only now, after unlink had its chance to raise it.
    entry->flags = StateEntry::InTable | (markFlag_ ? StateEntry::Marked : 0);
    if (group != nullptr) {
        joinGroup(*group, entry, summary);
    } else if (grouping && sameCount == groupAt - 1) {
        // With a group size of 4, three chained entries and the new one form a group; with two,
        // the new one goes into the chain.
        formGroup(chained, sameCount, entry, hash);
    } else {
        table_.insert(&entry->node);
    }
    followChainOrder();
    // The key of a replaced entry now leads to the new one, so the caller gets no further key,
    // even when it asked for a lock.
    if (pending_ != nullptr) {
        passKeyOn(entry);
        return InsertStored;
    }
    if (!lock) return InsertStored;
    entry->flags |= StateEntry::Locked;
    *out = entry;
    return InsertStoredLocked;
}

// If B replaces A, whose key is out, A is forwarded to B and B becomes its locked heir. If C then
// replaces B, the map leads from B back to A, B is freed and A is forwarded to C.
void AbstractStateSet::passKeyOn(StateEntry* entry) {
    StateEntry* keyEntry = pending_;
    pending_ = nullptr;
    if ((keyEntry->flags & StateEntry::Heir) != 0) {
        // Nothing leads to the replaced heir but the key's own entry.
        const auto heir = keyEntryOfHeir_.find(keyEntry);
        StateEntry* replaced = keyEntry;
        keyEntry = heir->second;
        // Erased before the entry is freed, so that no stale address stays in the map; the
        // iterator is not usable afterwards.
        keyEntryOfHeir_.erase(heir);
        destroyEntry(replaced);
    } else {
        keyEntry->flags = (keyEntry->flags & ~StateEntry::Locked) | StateEntry::Forwarded;
    }
    // The link is free for this use because the key's entry has left the table.
    keyEntry->node.next = &entry->node;
    entry->flags |= StateEntry::Locked | StateEntry::Heir;
    keyEntryOfHeir_.emplace(entry, keyEntry);
}

// Walks the members from the newest down and stops at the first that covers the state or was
// widened to do so. Summaries rule out members without touching their zones.
template <typename Summaries>
AbstractStateSet::Found AbstractStateSet::compareWithMembers(EntryGroup& group, GlobalState* state,
                                                             const uint32_t* summary) {
    constexpr int words = Summaries::kWords;
    uint32_t own[words];
    std::copy(summary, summary + words, own);
    // A comparison may take the member it compares out of the group, which
    // moves only the members after it, those already compared.
    const uint32_t size = group.size();
    // If member 3 of 5 is taken out, member 4 moves into its place, and the walk goes on at 2,
    // which has not moved.
    for (uint32_t k = size; k-- > 0;) {
        const uint32_t* stored = group.summaries() + static_cast<std::size_t>(k) * words;
        if (!Summaries::mayRelate(own, stored)) continue;
        StateEntry* entry = group.entry(k);
        ++work_.compared;
        // The state is A and the member B, so bInA tells whether the member's zone may lie in the
        // state's.
        const Comparison comparison = compareZone(entry, state, Summaries::allow(own, stored).bInA);
        if (comparison == StateCovered || comparison == EntryWidened) {
            // Counts the summaries read so far: a hit at index 3 of 5 members adds 2.
            work_.summaries += size - k;
            return {entry, comparison};
        }
    }
    work_.summaries += size;
    return {};
}

AbstractStateSet::Found AbstractStateSet::compareWithGroup(EntryGroup& group, GlobalState* state,
                                                            const uint32_t* summary) {
    // One loop per kind of summary: most groups hold zones of few clocks,
    // whose test is a pair of word operations.
    switch (group.summaryWords()) {
        case zones::BitSummaries::kWords:
            return compareWithMembers<zones::BitSummaries>(group, state, summary);
        case zones::kRowSumWords:
            return compareWithMembers<zones::RowSums<zones::kRowSumWords>>(group, state, summary);
        // Every other width is read as fine row sums, so summaryWords must answer one of these
        // three widths.
        default:
            return compareWithMembers<zones::RowSums<zones::kFineRowSumWords>>(group, state, summary);
    }
}

// The threshold starts at two entries per bucket: with 4096 buckets, the insertion that brings
// stored_ to 8193 turns the groups around, and the next turn waits for more than 16384. Removals
// don't lower it.
void AbstractStateSet::followChainOrder() {
    if (stored_ <= chainThreshold_ || summaryWords() <= 2) return;
    chainThreshold_ *= 2;
    for (EntryGroup* group = firstGroup_; group != nullptr; group = group->nextInList()) group->reverse();
}

void AbstractStateSet::joinGroup(EntryGroup& group, StateEntry* entry, const uint32_t* summary) {
    // The old size is subtracted and the new one added, since the append may change what the group
    // occupies.
    groupBytes_ -= group.bytes();
    group.append(entry, summary);
    groupBytes_ += group.bytes();
}

// Expects the discrete part to have been matched by the caller. A member's zone is compared only
// when the summaries allow the state, here A, to lie in it.
bool AbstractStateSet::groupCovers(EntryGroup& group, GlobalState* state) {
    uint32_t summary[kMaxSummaryWords];
    stateSummary(*state, summary);
    const int words = group.summaryWords();
    for (uint32_t k = group.size(); k-- > 0;)
        if (zones::summariesAllow(summary, group.summary(k), words).aInB && coversZone(group.entry(k), state))
            return true;
    return false;
}

void AbstractStateSet::formGroup(StateEntry* const* chained, int count, StateEntry* newest, uint32_t hash) {
    auto* group = new EntryGroup(hash, summaryWords());
    // The chain holds the newest first.
    for (int k = count; k-- > 0;) {
        table_.remove(&chained[k]->node);
        group->append(chained[k], nullptr);
    }
    group->append(newest, nullptr);
    // The members were appended without summaries, so these must be written before a lookup can
    // reach the group through the table.
    summariseGroup(*group);
    table_.insert(&group->header()->node);
    group->joinList(firstGroup_);
    ++groups_;
    groupBytes_ += group->bytes();
}

bool AbstractStateSet::contains(GlobalState* state) {
    const uint32_t hash = prepare(*state);
    for (IntrusiveHashTable::Node* node = table_.chain(hash); node != nullptr; node = node->next) {
        if (node->hash != hash) continue;
        StateEntry* entry = entryOfNode(node);
        if ((entry->flags & StateEntry::Group) != 0) {
            EntryGroup& group = *EntryGroup::ofHeader(entry);
            // On a mismatch or no cover the walk goes on, as another discrete part may share the
            // hash.
            if (sameDiscretePart(group.entry(group.size() - 1), *state) && groupCovers(group, state)) return true;
        } else if (covers(entry, state)) {
            return true;
        }
    }
    return false;
}

// Leaves the entry allocated and may leave its group empty; the caller decides what becomes of
// both.
void AbstractStateSet::takeOut(StateEntry* entry) {
    entry->flags &= ~StateEntry::InTable;
    --stored_;
    if ((entry->flags & StateEntry::Grouped) != 0) {
        EntryGroup& group = *EntryGroup::of(entry);
        groupBytes_ -= group.bytes();
        group.erase(entry);
        groupBytes_ += group.bytes();
    } else {
        table_.remove(&entry->node);
    }
}

void AbstractStateSet::dropIfEmpty(EntryGroup& group) {
    if (group.size() > 0) return;
    // The header lies in the group, so it must leave the table before the group is freed.
    table_.remove(&group.header()->node);
    groupBytes_ -= group.bytes();
    --groups_;
    group.leaveList(firstGroup_);
    delete &group;
}

void AbstractStateSet::unlink(StateEntry* entry) {
    // A group left empty here gets the new entry at the end of the
    // insertion.
    takeOut(entry);
    // Mark and store flag are saved before the entry may be freed below.
    if ((entry->flags & StateEntry::Marked) != 0) markFlag_ = true;
    if (entry->storeFlag != 0) keptFlag_ = entry->storeFlag;
    if ((entry->flags & StateEntry::Locked) == 0) {
        destroyEntry(entry);
        return;
    }
    hollowEntry(entry);
    entry->flags |= StateEntry::Hollow;
    // Only the first locked entry passes its key on. Later ones stay allocated outside the set
    // until their keys are released.
    if (pending_ == nullptr) pending_ = entry;
}

StateEntry* AbstractStateSet::liveEntryOf(StateKey key) {
    StateEntry* entry = entryOf(key);
    while ((entry->flags & StateEntry::Forwarded) != 0) entry = entryOfNode(entry->node.next);
    return entry;
}

void AbstractStateSet::destroyEntry(StateEntry* entry) {
    freeEntry(entry);
    --live_;
}

void AbstractStateSet::remove(StateKey key) {
    StateEntry* live = liveEntryOf(key);
    // An entry already out of the set skips this, so stored_ is not lowered twice.
    if ((live->flags & StateEntry::InTable) != 0) {
        // Found while the entry is still a member, as the group may have to be dropped afterwards.
        EntryGroup* group = (live->flags & StateEntry::Grouped) != 0 ? EntryGroup::of(live) : nullptr;
        takeOut(live);
        if (group != nullptr) dropIfEmpty(*group);
    }
    // A key is still out, so freeing is left to release.
    if ((live->flags & StateEntry::Locked) != 0) return;
    StateEntry* entry = entryOf(key);
    while (entry != live) {
        StateEntry* next = entryOfNode(entry->node.next);
        destroyEntry(entry);
        entry = next;
    }
    destroyEntry(live);
}

void AbstractStateSet::release(StateKey key) {
    StateEntry* entry = entryOf(key);
    while ((entry->flags & StateEntry::Forwarded) != 0) {
        StateEntry* next = entryOfNode(entry->node.next);
        destroyEntry(entry);
        entry = next;
    }
    // The key's own entry has just been freed, so the map must not lead to it any more.
    if ((entry->flags & StateEntry::Heir) != 0) keyEntryOfHeir_.erase(entry);
    entry->flags &= ~(StateEntry::Locked | StateEntry::Heir);
    // An entry still in the set stays there unlocked; one taken out meanwhile had only the key to
    // keep it.
    if ((entry->flags & StateEntry::InTable) == 0) destroyEntry(entry);
}

bool AbstractStateSet::isStored(StateKey key) {
    return (liveEntryOf(key)->flags & StateEntry::InTable) != 0;
}

bool AbstractStateSet::isMarked(StateKey key) {
    return (liveEntryOf(key)->flags & StateEntry::Marked) != 0;
}

void AbstractStateSet::purge() {
    // Kept entries return to the bucket they came from, and there are
    // never more of them than before, so the table does not grow meanwhile.
    const auto kept = [](const StateEntry* entry) {
        return (entry->flags & (StateEntry::Locked | StateEntry::Marked)) != 0;
    };
    // Doesn't call takeOut, because the node has already left its chain, or keepIf is taking the
    // member out of its group.
    const auto drop = [this](StateEntry* entry) {
        entry->flags &= ~StateEntry::InTable;
        --stored_;
        destroyEntry(entry);
    };
    // A kept node goes back to a bucket already walked, so once every node
    // the table held has been taken the buckets left are empty: a set that
    // holds few states or none (a check's fresh list, cleared at its start)
    // costs no walk over thousands of empty buckets.
    int untaken = table_.count();
    for (int bucket = 0; untaken > 0 && bucket < table_.bucketCount(); ++bucket) {
        IntrusiveHashTable::Node* node = table_.takeBucket(bucket);
        while (node != nullptr) {
            --untaken;
            // Read first, since reinserting the node changes its link and dropping it frees it.
            IntrusiveHashTable::Node* next = node->next;
            StateEntry* entry = entryOfNode(node);
            if ((entry->flags & StateEntry::Group) != 0) {
                EntryGroup& group = *EntryGroup::ofHeader(entry);
                groupBytes_ -= group.bytes();
                group.keepIf(kept, drop);
                groupBytes_ += group.bytes();
                // dropIfEmpty takes the header out of the table first.
                table_.insert(node);
                dropIfEmpty(group);
            } else if (kept(entry)) {
                table_.insert(node);
            } else {
                drop(entry);
            }
            node = next;
        }
    }
}

// The caller owns the enumerator and has to delete it.
Enumerator<StateKey>* AbstractStateSet::enumerate() { return new SetEnumerator(table_); }

}  // namespace search
