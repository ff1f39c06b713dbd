/*
 * Packs a state into a single block of 32-bit words and compares new states with it, decoding as
 * little as possible. layOut fixes where each part starts, createEntry fills the parts, and the
 * comparisons and get read them back at the same offsets. The offsets must therefore not change
 * while entries are stored. The zone comes last because its encoded length varies from entry to
 * entry.
 */
#include "search/sets/DBMStateSet.h"

#include <cstring>
#include <new>

#include "model/ControlState.h"
#include "search/JobOptionKeys.h"
#include "zones/MinGraph.h"
#include "zones/Region.h"

using namespace model;

namespace search {

namespace {

static_assert(sizeof(StateEntry) % sizeof(int32_t) == 0, "the header is a whole number of words");
constexpr uint32_t kHeaderWords = sizeof(StateEntry) / sizeof(int32_t);

}  // namespace

DBMStateSet::DBMStateSet(storage::TableStart start) : CompactStateSet(start) { layOut(); }

DBMStateSet::~DBMStateSet() = default;

void DBMStateSet::setProperty(const char* key, const void* value) {
    // The base class goes first, so that layOut sees the process count of the new System.
    CompactStateSet::setProperty(key, value);
    if (key == keys::SYSTEM) layOut();
}

// Rounds the location words up: 5 processes take 3 words. With 2 integers and 1 meta value the
// integers then start at kHeaderWords + 3, the meta value at + 5 and the zone at + 6.
void DBMStateSet::layOut() {
    locationWordCount_ = (processCount() + 1) / 2;
    integerOffset_ = kHeaderWords + static_cast<uint32_t>(locationWordCount_);
    metaOffset_ = integerOffset_ + static_cast<uint32_t>(integerCount());
    zoneOffset_ = metaOffset_ + static_cast<uint32_t>(metaCount());
}

// Indices 3 and 7 pack to 3 + 7 * 65536 = 458755. With an odd process count the upper half of the
// last word stays 0, so whole words can be compared.
uint32_t DBMStateSet::packedLocations(int word) const {
    // A ControlStateVector index is below 65535, so it fits 16 bits.
    const int low = 2 * word;
    uint32_t packed = locationWords()[low];
    if (low + 1 < processCount()) packed |= locationWords()[low + 1] << 16;
    return packed;
}

// Saving the zone also allocates the block, with zoneOffset_ words left free in front for the
// other parts. The locations come from locationWords(), not from `state`, so those words must
// already belong to this state.
StateEntry* DBMStateSet::createEntry(GlobalState* state) {
    int32_t* block = state->zone().save(reduce(), true, zones::dataAllocatorOf(allocator()), zoneOffset_);
    auto* entry = new (block) StateEntry{};
    fillStateFields(entry, *state);
    for (int word = 0; word < locationWordCount_; ++word)
        block[kHeaderWords + static_cast<uint32_t>(word)] = static_cast<int32_t>(packedLocations(word));
    std::memcpy(block + integerOffset_, state->integers(), sizeof(int32_t) * static_cast<size_t>(integerCount()));
    std::memcpy(block + metaOffset_, state->metas(), sizeof(int32_t) * static_cast<size_t>(metaCount()));
    return entry;
}

void DBMStateSet::freeEntry(StateEntry* entry) {
    int32_t* block = wordsOf(entry);
    // The block's length is not stored separately: it is worked out from the encoded zone, which
    // must be read before the block is released.
    allocator().deallocate(block, zoneOffset_ + zones::mingraphSize(block + zoneOffset_));
}

// Meta values are left out, so states that differ only in them count as equal. The location words
// must be those of `state`.
bool DBMStateSet::discreteEqual(StateEntry* entry, const GlobalState& state) {
    // Integers first: they differ more often than the locations.
    const int32_t* block = wordsOf(entry);
    if (std::memcmp(block + integerOffset_, state.integers(), sizeof(int32_t) * static_cast<size_t>(integerCount())) != 0)
        return false;
    for (int word = 0; word < locationWordCount_; ++word)
        if (static_cast<uint32_t>(block[kHeaderWords + static_cast<uint32_t>(word)]) != packedLocations(word))
            return false;
    return true;
}

zones::relation_t DBMStateSet::zoneRelation(StateEntry* entry, const GlobalState& state) {
    return state.zone().relationToEncoded(wordsOf(entry) + zoneOffset_, scratch());
}

zones::relation_t DBMStateSet::zoneCoverage(StateEntry* entry, const GlobalState& state) {
    return zones::dbmCoverageToMinGraph(state.zone().bounds(), dimension(), wordsOf(entry) + zoneOffset_, scratch());
}

bool DBMStateSet::zoneLiesIn(StateEntry* entry, const GlobalState& state) {
    // Only Subset matters to the caller, so no scratch matrix is passed and every other answer
    // counts as no.
    return zones::dbmRelationToMinGraph(state.zone().bounds(), dimension(), wordsOf(entry) + zoneOffset_, nullptr) ==
           zones::Subset;
}

void DBMStateSet::readZone(StateEntry* entry, zones::raw_t* out) { zones::dbmReadMinGraph(out, wordsOf(entry) + zoneOffset_); }

void DBMStateSet::get(StateKey key, GlobalState* state) {
    StateEntry* entry = liveEntryOf(key);
    const int32_t* block = wordsOf(entry);
    for (int process = 0; process < processCount(); ++process) {
        // The unsigned type makes the shift fill with zeros. The word 458755 gives index 3 for the
        // even process and 7 for the odd one.
        const auto packed = static_cast<uint32_t>(block[kHeaderWords + static_cast<uint32_t>(process / 2)]);
        const auto index = static_cast<int>(process % 2 == 0 ? packed & 0xffff : packed >> 16);
        state->setLocation(process, &system()->locations().at(index));
    }
    std::memcpy(state->integers(), block + integerOffset_, sizeof(int32_t) * static_cast<size_t>(integerCount()));
    std::memcpy(state->metas(), block + metaOffset_, sizeof(int32_t) * static_cast<size_t>(metaCount()));
    state->zone().load(block + zoneOffset_);
    restoreStateFields(entry, *state);
}

std::unique_ptr<StateSet<StateKey>> DBMStateSet::clone() {
    auto set = std::make_unique<DBMStateSet>(storage::TableStart::Small);
    copySettingsTo(*set);
    return set;
}

}  // namespace search
