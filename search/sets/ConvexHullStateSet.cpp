/*
 * Stores one whole state per discrete part, directly behind the entry header, and lets its zone
 * grow. An insertion that meets an entry of its discrete part is either covered or widens that
 * entry in place, so compare never unlinks anything. A mere lookup may widen the state it is given
 * but leaves the entry alone.
 */
#include "search/sets/ConvexHullStateSet.h"

#include <new>

#include "search/JobOptionKeys.h"

using namespace model;

namespace search {

namespace {

// storedState and createEntry both place the state block at exactly sizeof(StateEntry) bytes, so
// the header's size decides the block's alignment.
static_assert(sizeof(StateEntry) % 8 == 0, "the state block after the header stays 8-byte aligned");
constexpr uint32_t kHeaderWords = sizeof(StateEntry) / sizeof(int32_t);

}  // namespace

ConvexHullStateSet::~ConvexHullStateSet() = default;

void ConvexHullStateSet::setProperty(const char* key, const void* value) {
    AbstractStateSet::setProperty(key, value);
    // The base class runs first because system() must already answer the new System. Without a
    // System the entry size is 0.
    if (key == keys::SYSTEM)
        entryWords_ = system() != nullptr ? kHeaderWords + static_cast<uint32_t>(system()->stateSize()) : 0;
}

GlobalState* ConvexHullStateSet::storedState(StateEntry* entry) {
    return std::launder(reinterpret_cast<GlobalState*>(reinterpret_cast<char*>(entry) + sizeof(StateEntry)));
}

int ConvexHullStateSet::traceIndex(StateKey key) { return storedState(entryOf(key))->traceIndex(); }

StateEntry* ConvexHullStateSet::createEntry(GlobalState* state) {
    int32_t* block = allocator_.allocate(entryWords_);
    auto* entry = new (block) StateEntry{};
    state->copyInto(block + kHeaderWords);
    // The header's flag is the one an insertion raises.
    entry->storeFlag = state->storeFlag();
    return entry;
}

// Hands back the current entryWords_, which matches the allocated size only while the System stays
// the same.
void ConvexHullStateSet::freeEntry(StateEntry* entry) {
    allocator_.deallocate(reinterpret_cast<int32_t*>(entry), entryWords_);
}

AbstractStateSet::Comparison ConvexHullStateSet::compare(StateEntry* entry, GlobalState* state) {
    GlobalState* stored = storedState(entry);
    if (!stored->discreteEquals(*state)) return NextEntry;
    // The relation is read from the state's side: Superset means that the new zone contains the
    // stored one and can simply replace it.
    switch (state->zone().relation(stored->zone())) {
        case zones::Superset:
            stored->zone() = state->zone();
            return EntryWidened;
        case zones::Subset:
        case zones::Equal:
            return StateCovered;
        default:
            // The hull is written into the first argument, the stored zone, and then copied to the
            // state so that both agree. For one clock, a stored [0,2] and a new [5,6] both become
            // [0,6], including the gap between them.
            zones::dbmConvexHull(stored->zone().bounds(), state->zone().bounds(), state->zone().dimension());
            state->zone() = stored->zone();
            return EntryWidened;
    }
}

bool ConvexHullStateSet::covers(StateEntry* entry, GlobalState* state) {
    GlobalState* stored = storedState(entry);
    if (!stored->discreteEquals(*state)) return false;
    switch (state->zone().relation(stored->zone())) {
        case zones::Subset:
        case zones::Equal:
            return true;
        case zones::Superset:
            return false;
        default:
            // Here the state's zone is the target, so the entry keeps its own. The answer is still
            // false, since the entry does not contain the hull.
            zones::dbmConvexHull(state->zone().bounds(), stored->zone().bounds(), state->zone().dimension());
            return false;
    }
}

void ConvexHullStateSet::get(StateKey key, GlobalState* state) {
    StateEntry* entry = liveEntryOf(key);
    state->assign(*storedState(entry));
    // Must follow assign, which would otherwise leave the flag of the stored copy in place.
    state->setStoreFlag(entry->storeFlag);
}

std::unique_ptr<StateSet<StateKey>> ConvexHullStateSet::clone() {
    auto set = std::make_unique<ConvexHullStateSet>(storage::TableStart::Small);
    set->setOption(keys::SYSTEM, system());
    return set;
}

std::unique_ptr<ConvexHullStateSet> makeConvexHullStateSet() { return std::make_unique<ConvexHullStateSet>(); }

}  // namespace search
