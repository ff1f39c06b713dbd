/*
 * Decides, for sets that store zones in compact form, whether a stored entry makes a new state
 * redundant or the reverse. The discrete parts are tested first, then the zones through the
 * queries a derived class supplies, and costs settle the rest. In the equal-zones mode only
 * equality counts; otherwise inclusion does, and groups of entries are screened by summaries
 * computed here.
 */
#include "search/sets/CompactStateSet.h"

#include "base/Bug.h"
#include "model/GlobalTables.h"
#include "search/JobOptionKeys.h"

using namespace model;

namespace search {

// scratch_ is sized from dimension_, which the class declares earlier and so initialises first.
CompactStateSet::CompactStateSet(storage::TableStart start)
    : AbstractStateSet(start),
      integerCount_(VariableInfo::integers().size()),
      metaCount_(VariableInfo::metas().size()),
      dimension_(ClockInfo::size()),
      scratch_(static_cast<size_t>(dimension_) * static_cast<size_t>(dimension_)),
      allocator_(firstPoolWordsFor(start)) {}

CompactStateSet::~CompactStateSet() = default;

void CompactStateSet::setProperty(const char* key, const void* value) {
    AbstractStateSet::setProperty(key, value);
    if (key == keys::REDUCE) changeReduce(*keys::REDUCE.read(value));
}

void CompactStateSet::coverByEqualZonesOnly() {
    // The hash changes with this mode, so an entry filed earlier would sit under a hash without
    // its zone.
    if (liveEntries() > 0) throw base::Bug("State set covers by equal zones after its first entry");
    equalZonesOnly_ = true;
    hashZonesToo();
}

AbstractStateSet::Comparison CompactStateSet::compare(StateEntry* entry, GlobalState* state) {
    return discreteEqual(entry, *state) ? compareZone(entry, state, true) : OtherPart;
}

AbstractStateSet::Comparison CompactStateSet::compareZone(StateEntry* entry, GlobalState* state,
                                                           bool entryMayLieInside) {
    if (equalZonesOnly_) {
        if (zoneRelation(entry, *state) != zones::Equal) return NextEntry;
        // With an entry of cost 5, a state of cost 7 is covered, while one of cost 3 unlinks the
        // entry and the search goes on.
        if (stateCost() >= entry->cost) return StateCovered;
        unlink(entry);
        return NextEntry;
    }
    // Without the superset direction neither equal zones nor a replaced
    // entry can come out.
    if (!entryMayLieInside)
        return zoneLiesIn(entry, *state) && stateCost() >= entry->cost ? StateCovered : NextEntry;
    switch (zoneCoverage(entry, *state)) {
        case zones::Subset:
            if (stateCost() >= entry->cost) return StateCovered;
            // A cheaper state replaces an entry of its own zone only.
            if (zoneRelation(entry, *state) == zones::Equal) unlink(entry);
            return NextEntry;
        case zones::Superset:
            // On equal costs the wider state wins; if it costs more, both stay.
            if (entry->cost >= stateCost()) unlink(entry);
            return NextEntry;
        default:
            return NextEntry;
    }
}

bool CompactStateSet::covers(StateEntry* entry, GlobalState* state) {
    return discreteEqual(entry, *state) && coversZone(entry, state);
}

bool CompactStateSet::coversZone(StateEntry* entry, GlobalState* state) {
    if (equalZonesOnly_) return zoneRelation(entry, *state) == zones::Equal && stateCost() >= entry->cost;
    return zoneCoverage(entry, *state) == zones::Subset && stateCost() >= entry->cost;
}

void CompactStateSet::stateSummary(const GlobalState& state, uint32_t* out) {
    zones::dbmSummary(state.zone().bounds(), dimension_, summaryWords(), out);
}

// Uses the same dimension and word count as stateSummary, so that the two kinds of summary can be
// compared. Each member overwrites scratch().
void CompactStateSet::summariseGroup(EntryGroup& group) {
    for (uint32_t k = 0; k < group.size(); ++k) {
        readZone(group.entry(k), scratch());
        zones::dbmSummary(scratch(), dimension_, summaryWords(), group.summary(k));
    }
}

// The clone must still be empty, or coverByEqualZonesOnly throws.
void CompactStateSet::copySettingsTo(CompactStateSet& clone) const {
    clone.setOption(keys::SYSTEM, system());
    clone.reduce_ = reduce_;
    if (equalZonesOnly_) clone.coverByEqualZonesOnly();
}

}  // namespace search
