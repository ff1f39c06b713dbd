/*
 * Keeps entries of one group in two parallel arrays, one of entry pointers and one of fixed-size
 * summaries, where slot k of each belongs to the same member. Members point back to the group's
 * header through their next link, and the group's flag tells that header from a plain entry.
 * Capacity grows in append and shrinks in fit, with a gap between the two limits. Groups can also
 * be chained in a doubly linked list whose head the caller holds.
 */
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

// Summaries of more words than this make a member's slot large enough for
// the group to keep little room beyond its members: a few slots, about a
// sixteenth. Moving the arrays costs little beside the comparisons of the
// zones so wide.
constexpr uint32_t kSmallSummaryWords = 2;
constexpr uint32_t kLeastSpareSlots = 4;

}  // namespace

// For 40 members this gives 10 spare slots with small summaries, but max(4, 2) = 4 with larger
// ones.
uint32_t EntryGroup::spareFor(uint32_t count) const {
    return words_ <= kSmallSummaryWords ? count / 4 : std::max(kLeastSpareSlots, count / 16);
}

uint32_t EntryGroup::roomFor(uint32_t count) const {
    const uint32_t room = count + spareFor(count);
    return words_ <= kSmallSummaryWords ? std::max(kLeastCapacity, room) : room;
}

EntryGroup::EntryGroup(uint32_t hash, int summaryWords) : header_{}, words_(static_cast<uint32_t>(summaryWords)) {
    header_.node.hash = hash;
    header_.flags = StateEntry::Group;
}

// Frees the arrays only; the entries they point to are not released here.
EntryGroup::~EntryGroup() {
    delete[] summaries_;
    delete[] entries_;
}

// `capacity` must be at least count_, as all members are copied over.
void EntryGroup::reserve(uint32_t capacity) {
    auto* summaries = new uint32_t[static_cast<std::size_t>(capacity) * words_];
    auto* entries = new StateEntry*[capacity];
    std::copy(summaries_, summaries_ + static_cast<std::size_t>(count_) * words_, summaries);
    std::copy(entries_, entries_ + count_, entries);
    delete[] summaries_;
    delete[] entries_;
    summaries_ = summaries;
    entries_ = entries;
    capacity_ = capacity;
}

// Shrinks only well below the capacity, so that alternating append and erase do not move the
// arrays each time. With small summaries, 49 members in 100 slots shrink to 49 + 12 = 61. With
// larger ones, 160 members have 10 spare slots and shrink to 170 once the capacity exceeds 180.
void EntryGroup::fit() {
    if (words_ <= kSmallSummaryWords) {
        if (capacity_ > kLeastCapacity && 2 * count_ < capacity_) reserve(roomFor(count_));
    } else if (capacity_ > count_ + 2 * spareFor(count_)) {
        reserve(roomFor(count_));
    }
}

// A null `summary` leaves the new slot unset, to be filled before it is read.
void EntryGroup::append(StateEntry* entry, const uint32_t* summary) {
    if (count_ == capacity_) reserve(roomFor(count_ + 1));
    if (summary != nullptr) std::copy(summary, summary + words_, this->summary(count_));
    entries_[count_++] = entry;
    entry->flags |= StateEntry::Grouped;
    // Replaces the entry's own chain link, so the entry must already be out of any chain that uses
    // it.
    entry->node.next = &header_.node;
}

void EntryGroup::erase(StateEntry* entry) {
    // Searches from the end; k is one past the member's index, so 0 means not found.
    uint32_t k = count_;
    while (k > 0 && entries_[k - 1] != entry) --k;
    if (k == 0) throw base::Bug("EntryGroup::erase of an entry not in the group");
    // Closes the gap by moving later members down one slot, which keeps their order and the
    // pairing of both arrays.
    std::copy(summaries_ + static_cast<std::size_t>(k) * words_, summaries_ + static_cast<std::size_t>(count_) * words_,
              summaries_ + static_cast<std::size_t>(k - 1) * words_);
    std::copy(entries_ + k, entries_ + count_, entries_ + k - 1);
    --count_;
    detach(entry);
    fit();
}

void EntryGroup::reverse() {
    // With 5 members this swaps 0 with 4 and 1 with 3. The test low + 1 < high also holds off an
    // empty group, where high - 1 would wrap.
    for (uint32_t low = 0, high = count_; low + 1 < high; ++low) {
        --high;
        std::swap(entries_[low], entries_[high]);
        std::swap_ranges(summary(low), summary(low) + words_, summary(high));
    }
}

// Moves no entry pointer, so the caller must keep entries_ in step.
void EntryGroup::moveSummary(uint32_t from, uint32_t to) {
    if (from != to) std::copy(summary(from), summary(from) + words_, summary(to));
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
    // Without a predecessor the group is taken to be the head, so it must be in the list that
    // `first` heads.
    if (previousInList_ != nullptr) {
        previousInList_->nextInList_ = nextInList_;
    } else {
        first = nextInList_;
    }
    if (nextInList_ != nullptr) nextInList_->previousInList_ = previousInList_;
    previousInList_ = nextInList_ = nullptr;
}

// Counts the slots reserved, not just those in use, and leaves out the entries themselves.
std::size_t EntryGroup::bytes() const {
    return sizeof(EntryGroup) + static_cast<std::size_t>(capacity_) * (words_ * sizeof(uint32_t) + sizeof(StateEntry*));
}

}  // namespace search
