/*
 * Stores each state as one fixed-size entry of pointers to counted parts, so that states which
 * agree in their locations, integers, metas or zone share that memory. createEntry takes one
 * reference per part and freeEntry gives the same ones back, so the two must stay in step. The
 * comparison methods read the parts in place, without rebuilding the stored state. Location words
 * and their hash come from the base class rather than from the state passed in, so they must
 * already describe that state when createEntry or discreteEqual runs.
 */
#include "search/sets/SharedStateSet.h"

#include <cstring>
#include <new>

#include "model/ControlState.h"
#include "zones/Hash.h"
#include "zones/MinGraph.h"
#include "zones/Region.h"

using namespace model;

namespace search {

struct SharedStateSet::Entry {
    StateEntry header;
    StateSetInternTable::Part* locations;
    StateSetInternTable::Part* integers;
    StateSetInternTable::Part* metas;
    StateSetInternTable::Part* zone;
};

namespace {

// Equal words must give equal hashes here, because the intern tables compare hashes before
// contents. Location words skip this function and use locationHash().
uint32_t hashOf(const int32_t* words, uint32_t count) {
    // Signed and unsigned words of one width may alias each other.
    return zones::hashWords(reinterpret_cast<const uint32_t*>(words), count, 0);
}

}  // namespace

SharedStateSet::~SharedStateSet() = default;

// The allocator counts in 32-bit words, not bytes; with 8-byte pointers the four parts add 8 words
// to the header.
uint32_t SharedStateSet::entryWords() { return sizeof(Entry) / sizeof(int32_t); }

SharedStateSet::Entry* SharedStateSet::sharedEntry(StateEntry* entry) {
    // The header is the first member of the standard-layout entry.
    return reinterpret_cast<Entry*>(entry);
}

int SharedStateSet::internedParts() const {
    return locations_.size() + zones_.size() + metas_.size() + integers_.size();
}

StateEntry* SharedStateSet::createEntry(GlobalState* state) {
    // The zone is encoded straight into the block of a new part; an equal
    // part already interned sends the block back at once.
    int32_t* zoneBlock = state->zone().save(reduce(), true, zones::dataAllocatorOf(allocator()),
                                            StateSetInternTable::kHeaderWords);
    const int32_t* encoded = zoneBlock + StateSetInternTable::kHeaderWords;
    // The length is known only once the zone is encoded, so it is read back from the encoding. It
    // must match what save allocated behind the header, since adopt may return the block with
    // exactly this size.
    const uint32_t zoneWords = zones::mingraphSize(encoded);
    StateSetInternTable::Part* zone = zones_.adopt(zoneBlock, zoneWords, hashOf(encoded, zoneWords));

    const auto integers = static_cast<uint32_t>(integerCount());
    const auto metas = static_cast<uint32_t>(metaCount());
    // The empty braces zero the header, so a new entry starts without flags or link.
    auto* entry = new (allocator().allocate(entryWords())) Entry{
        {},
        locations_.intern(reinterpret_cast<const int32_t*>(locationWords()),
                          static_cast<uint32_t>(processCount()), locationHash()),
        integers_.intern(state->integers(), integers, hashOf(state->integers(), integers)),
        metas_.intern(state->metas(), metas, hashOf(state->metas(), metas)),
        zone};
    fillStateFields(&entry->header, *state);
    return &entry->header;
}

// The parts are released before the block, because their pointers are read from it. A part that
// other entries still hold only loses one reference.
void SharedStateSet::freeEntry(StateEntry* header) {
    Entry* entry = sharedEntry(header);
    locations_.release(entry->locations);
    integers_.release(entry->integers);
    metas_.release(entry->metas);
    zones_.release(entry->zone);
    allocator().deallocate(reinterpret_cast<int32_t*>(entry), entryWords());
}

// Meta values take no part: states that differ in them alone count as having the same discrete
// part.
bool SharedStateSet::discreteEqual(StateEntry* header, const GlobalState& state) {
    const Entry* entry = sharedEntry(header);
    return StateSetInternTable::holds(entry->locations, reinterpret_cast<const int32_t*>(locationWords()),
                                      static_cast<uint32_t>(processCount())) &&
           StateSetInternTable::holds(entry->integers, state.integers(), static_cast<uint32_t>(integerCount()));
}

zones::relation_t SharedStateSet::zoneRelation(StateEntry* header, const GlobalState& state) {
    return state.zone().relationToEncoded(StateSetInternTable::words(sharedEntry(header)->zone), scratch());
}

zones::relation_t SharedStateSet::zoneCoverage(StateEntry* header, const GlobalState& state) {
    return zones::dbmCoverageToMinGraph(state.zone().bounds(), dimension(),
                                        StateSetInternTable::words(sharedEntry(header)->zone), scratch());
}

// Only the answer Subset gives true; any other relation value gives false.
bool SharedStateSet::zoneLiesIn(StateEntry* header, const GlobalState& state) {
    return zones::dbmRelationToMinGraph(state.zone().bounds(), dimension(),
                                        StateSetInternTable::words(sharedEntry(header)->zone), nullptr) == zones::Subset;
}

void SharedStateSet::readZone(StateEntry* header, zones::raw_t* out) {
    zones::dbmReadMinGraph(out, StateSetInternTable::words(sharedEntry(header)->zone));
}

void SharedStateSet::get(StateKey key, GlobalState* state) {
    Entry* entry = sharedEntry(liveEntryOf(key));
    const int32_t* locations = StateSetInternTable::words(entry->locations);
    // A stored location word is an index into the system's locations, so it has meaning only with
    // the system it was stored under.
    for (int process = 0; process < processCount(); ++process)
        state->setLocation(process, &system()->locations().at(locations[process]));
    std::memcpy(state->integers(), StateSetInternTable::words(entry->integers),
                sizeof(int32_t) * static_cast<size_t>(integerCount()));
    std::memcpy(state->metas(), StateSetInternTable::words(entry->metas),
                sizeof(int32_t) * static_cast<size_t>(metaCount()));
    state->zone().load(StateSetInternTable::words(entry->zone));
    restoreStateFields(&entry->header, *state);
}

// The clone gets settings but no entries, and its own intern tables: parts are not shared between
// sets. Small gives each table 16 buckets (4 bits) instead of 4096 (12 bits).
std::unique_ptr<StateSet<StateKey>> SharedStateSet::clone() {
    auto set = std::make_unique<SharedStateSet>(storage::TableStart::Small);
    copySettingsTo(*set);
    return set;
}

std::unique_ptr<SharedStateSet> makeSharedStateSet() { return std::make_unique<SharedStateSet>(); }

}  // namespace search
