#pragma once

#include <memory>

#include "search/sets/AbstractStateSet.h"
#include "zones/DataAllocator.h"

namespace search {

// A state set that keeps at most one entry per discrete part, holding a
// whole copy of the state, and merges the zones of equal discrete parts by
// convex hull: an over-approximation. `insert` and `contains` widen the
// given state's zone to the hull they store or find. Costs play no part;
// keys::REDUCE is not read. The store flag a state comes back with is the
// entry's header's (see AbstractStateSet), not the copy's.
class ConvexHullStateSet : public AbstractStateSet {
public:
    explicit ConvexHullStateSet(storage::TableStart start = storage::TableStart::Large)
        : AbstractStateSet(start), allocator_(firstPoolWordsFor(start)) {}
    ~ConvexHullStateSet() override;

    // keys::SYSTEM fixes the entry size from the System's state size.
    void setProperty(const char* key, const void* value) override;
    void get(StateKey key, model::GlobalState* state) override;
    // The stored copy's, which the entry keeps whole.
    int traceIndex(StateKey key) override;
    std::unique_ptr<StateSet<StateKey>> clone() override;
    // The live entries (keys out included) and the table.
    std::size_t bytesInUse() override { return entryAndTableBytes(entryWords_); }

    // 32-bit words of one entry: the header and a state block.
    int entryWords() const { return static_cast<int>(entryWords_); }

protected:
    StateEntry* createEntry(model::GlobalState* state) override;
    void freeEntry(StateEntry* entry) override;
    Comparison compare(StateEntry* entry, model::GlobalState* state) override;
    // Widens the state's zone only by the entry of its own discrete part
    // when neither zone contains the other.
    bool covers(StateEntry* entry, model::GlobalState* state) override;

private:
    static model::GlobalState* storedState(StateEntry* entry);

    uint32_t entryWords_ = 0;
    zones::DataAllocator allocator_;
};

std::unique_ptr<ConvexHullStateSet> makeConvexHullStateSet();

}  // namespace search
