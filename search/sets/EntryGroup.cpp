#include "search/sets/EntryGroup.h"

#include <algorithm>
#include <type_traits>

#include "base/Bug.h"

namespace search {

// ofHeader turns the address of the first member into the group's.
static_assert(std::is_standard_layout_v<EntryGroup>, "a group starts with its header");

namespace {

// Room for the entries a group forms with and a few more.
constexpr uint32_t kLeastCapacity = 24;

// The capacity for `count` entries with room to grow.
uint32_t roomFor(uint32_t count) { return std::max(kLeastCapacity, count + count / 4); }

}  // namespace

EntryGroup::EntryGroup(uint32_t hash) : header_{} {
    header_.node.hash = hash;
    header_.flags = StateEntry::Group;
}

EntryGroup::~EntryGroup() {
    delete[] summaries_;
    delete[] entries_;
}

void EntryGroup::reserve(uint32_t capacity) {
    auto* summaries = new uint64_t[capacity];
    auto* entries = new StateEntry*[capacity];
    std::copy(summaries_, summaries_ + count_, summaries);
    std::copy(entries_, entries_ + count_, entries);
    delete[] summaries_;
    delete[] entries_;
    summaries_ = summaries;
    entries_ = entries;
    capacity_ = capacity;
}

void EntryGroup::fit() {
    if (capacity_ > kLeastCapacity && 2 * count_ < capacity_) reserve(roomFor(count_));
}

void EntryGroup::append(StateEntry* entry, uint64_t summary) {
    if (count_ == capacity_) reserve(roomFor(count_ + 1));
    summaries_[count_] = summary;
    entries_[count_++] = entry;
    entry->flags |= StateEntry::Grouped;
    entry->node.next = &header_.node;
}

void EntryGroup::erase(StateEntry* entry) {
    uint32_t k = count_;
    while (k > 0 && entries_[k - 1] != entry) --k;
    if (k == 0) throw base::Bug("EntryGroup::erase of an entry not in the group");
    std::copy(summaries_ + k, summaries_ + count_, summaries_ + k - 1);
    std::copy(entries_ + k, entries_ + count_, entries_ + k - 1);
    --count_;
    detach(entry);
    fit();
}

void EntryGroup::detach(StateEntry* entry) {
    entry->flags &= ~StateEntry::Grouped;
    entry->node.next = nullptr;
}

void EntryGroup::joinList(EntryGroup*& first) {
    nextInList_ = first;
    if (first != nullptr) first->previousInList_ = this;
    first = this;
}

void EntryGroup::leaveList(EntryGroup*& first) {
    if (previousInList_ != nullptr) {
        previousInList_->nextInList_ = nextInList_;
    } else {
        first = nextInList_;
    }
    if (nextInList_ != nullptr) nextInList_->previousInList_ = previousInList_;
    previousInList_ = nextInList_ = nullptr;
}

std::size_t EntryGroup::bytes() const {
    return sizeof(EntryGroup) + static_cast<std::size_t>(capacity_) * (sizeof(uint64_t) + sizeof(StateEntry*));
}

}  // namespace search
