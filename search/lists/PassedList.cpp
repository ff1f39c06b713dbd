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
    if (!table_) throw Bug("Bit-state passed list used before init");
    return table_->indexOf(stateBitHash(state, scratch_));
}

bool BitStatePassedList::put(TransitionItem* item) {
    uint32_t bit = 0;
    try {
        bit = bitOf(*item->first);
    } catch (...) {
        item->first->release();
        throw;
    }
    if (table_->test(bit)) {
        item->first->release();
        return false;
    }
    return output->put(item);
}

void BitStatePassedList::add(GlobalState* state) { table_->set(bitOf(*state)); }

void BitStatePassedList::clear() {
    if (table_) table_->clear();
}

SimplePassedList<StateKey>* makeStoragePassedList() { return makeSimplePassedList(makeStorageStateSet()); }

SimplePassedList<StateKey>* makeConvexHullPassedList() { return makeSimplePassedList(makeConvexHullStateSet()); }

BitStatePassedList* makeBitStatePassedList() { return new BitStatePassedList; }

SimplePassedList<StateKey>* makeSimplePassedList(StateSet<StateKey>* set) {
    return new SimplePassedList<StateKey>(set);
}

template class SimplePassedList<StateKey>;

}  // namespace search
