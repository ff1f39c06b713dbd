/*
 * Filters out states already remembered, either by one bit each in a table or through a state set,
 * and builds the lists of both kinds. In the bit list, add sets the bit that put tests; put itself
 * remembers nothing. init must run before either, and again after a new PASSEDSIZE has dropped the
 * table.
 */
#include "search/lists/PassedList.h"

#include "base/Bug.h"
#include "search/sets/ConvexHullStateSet.h"
#include "search/JobOptionKeys.h"
#include "search/sets/StorageStateSet.h"

using namespace model;

using base::Bug;

namespace search {

void BitStatePassedList::setProperty(const char* key, const void* value) {
    if (key != keys::PASSEDSIZE) return;
    const int count = *keys::PASSEDSIZE.read(value);
    if (count == bitCount_) return;
    table_.reset();
    bitCount_ = count;
}

void BitStatePassedList::init() {
    if (!table_) table_ = std::make_unique<BitTable>(bitCount_);
}

uint32_t BitStatePassedList::bitOf(const GlobalState& state) {
    // put and add both come through here, so a missing table is caught before a bit is touched.
    if (!table_) throw Bug("Bit-state passed list used before init");
    return table_->indexOf(stateBitHash(state, scratch_));
}

bool BitStatePassedList::put(TransitionItem* item) {
    HeldState state(item->first);
    if (table_->test(bitOf(*state))) return false;
    // The pair gets its state back only once it passes; until then a return or a throw gives the
    // state to its pool.
    item->first = state.handOver();
    return output->put(item);
}

void BitStatePassedList::add(GlobalState* state) { table_->set(bitOf(*state)); }

void BitStatePassedList::clear() {
    if (table_) table_->clear();
}

std::unique_ptr<SimplePassedList<StateKey>> makeStoragePassedList() {
    return makeSimplePassedList(makeStorageStateSet());
}

std::unique_ptr<SimplePassedList<StateKey>> makeConvexHullPassedList() {
    return makeSimplePassedList(makeConvexHullStateSet());
}

std::unique_ptr<BitStatePassedList> makeBitStatePassedList() { return std::make_unique<BitStatePassedList>(); }

std::unique_ptr<SimplePassedList<StateKey>> makeSimplePassedList(std::unique_ptr<StateSet<StateKey>> set) {
    return std::make_unique<SimplePassedList<StateKey>>(std::move(set));
}

template class SimplePassedList<StateKey>;

}  // namespace search
