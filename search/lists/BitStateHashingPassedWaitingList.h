#pragma once

#include <memory>
#include <vector>

#include "base/Object.h"
#include "model/System.h"
#include "search/lists/PassedWaitingList.h"
#include "search/sets/StateBit.h"
#include "search/sets/StateSet.h"
#include "search/lists/Statistics.h"
#include "search/lists/WaitingOrder.h"

namespace search {

// A passed/waiting list that keeps explored states only as one bit each in
// a table (stateBitHash modulo the bit count): two states with the same bit
// are taken as one, so the search may miss states, but the memory for
// explored states is fixed by the table. Waiting states live in a state set
// (a SharedStateSet) until they are explored; `put` does not consult the
// bits, so an explored state may come in again and is skipped when it is
// taken out.
//
// The bit tested when a waiting state is taken out, and set when it has
// been explored, is the bit of the state the key leads to: when a covering
// state replaced the waiting one, the bit is computed from the stored
// replacement. A waiting state skipped because its bit is set leaves the
// set, so it cannot cover later states.
//
// keys::PASSEDSIZE (int) sets the bit count: a count different from the
// current one drops the table, which the next `init` makes; the same count
// keeps the table and its bits. keys::STATISTICS makes the list publish id 1
// "Load" (waiting states). Every key also goes to the order and the set.
template <class Key>
class BitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                         public AbstractStatisticsProvider,
                                         public GlobalStateReference {
public:
    // Takes over the set and the order; a null order leaves the list unable
    // to run (init and put throw Bug "Passed/waiting list has no waiting
    // order").
    BitStateHashingPassedWaitingList(std::unique_ptr<StateSet<Key>> set,
                                     std::unique_ptr<StateOrder<std::pair<unsigned int, Key>>> order);
    ~BitStateHashingPassedWaitingList() override;

    void setProperty(const char* key, const void* value) override;
    // The broadcast, then the table when there is none. Throws Bug "Bit
    // table size must be positive" unless the bit count is above 0.
    void init() override;

    // Stores the state in the set of waiting states unless a waiting state
    // covers it; passes a stored state on (the output's answer), gives a
    // covered one back to its pool (false).
    bool put(TransitionItem* item) override;
    // The next waiting state whose bit is clear; false when none is left.
    bool tryGet(GlobalStateReference** out) override;
    void get(model::GlobalState* into) override;
    // Without `discard` the state's bit is set. The state leaves the set
    // either way.
    void release(bool discard) override;

    // Null: explored states are not kept.
    StateReferenceSource* enumerate() override { return nullptr; }
    // Sets the state's bit; false when it was set already.
    bool addPassed(model::GlobalState* state) override;
    // Releases every waiting key, empties the set and clears the bits.
    void clear() override;
    int waitingCount() override { return order_ ? order_->size() : 0; }
    ComparisonWork comparisonWork() override { return set_->comparisonWork(); }

    // 1 waiting states; another id throws Bug "Unknown statistics ID".
    int getStatistic(int id) override;

    int bitCount() const { return bitCount_; }

private:
    using Item = std::pair<unsigned int, Key>;

    BitTable& table();
    uint32_t bitOf(const model::GlobalState& state);
    // The bit of the state stored behind the key.
    uint32_t bitOfStored(Key key);

    int bitCount_ = 0;
    std::unique_ptr<BitTable> table_;
    StateSet<Key>* set_;
    StateOrder<Item>* order_;
    Item current_{};
    std::vector<uint32_t> scratch_;
    // A pooled state into which replaced waiting states are decoded.
    base::Handle<model::System> system_;
    model::HeldState decoded_;
};

// A list over a new SharedStateSet and a new order of the kind (0 queue, 1
// stack, 2 priority, another kind no order).
std::unique_ptr<BitStateHashingPassedWaitingList<StateKey>> makeBitStateHashingPassedWaitingList(
    int orderKind);

extern template class BitStateHashingPassedWaitingList<StateKey>;

}  // namespace search
