#pragma once

// The entries of one discrete part of a state set, once there are many of
// them. They leave the table's chain for two arrays, the entries and the
// inclusion summaries of their zones (zones/InclusionSummary.h; the set
// tells how many 32-bit words one takes), and the
// group's header takes their place in the chain as one node. An insertion
// then reads the summaries one after the other and compares zones only
// with the entries whose summary allows an inclusion either way, where the
// chain would lead it from entry to entry through scattered memory and
// compare every zone.
//
// The arrays keep the entries in the order they joined; the set reads them
// newest first, as a chain orders them. With summaries of one or two words
// they grow by a quarter and shrink to a quarter above their size when
// more than half is unused; with larger ones they keep about a sixteenth
// spare. Either way a group costs little more than a pointer and a summary
// per entry. A grouped entry
// carries the flag Grouped and its `node.next` points to the group's
// header, which carries the flag Group and the hash of the discrete part.

#include <cstddef>
#include <cstdint>

#include "search/sets/StateEntry.h"

namespace search {

class EntryGroup {
public:
    // An empty group of the discrete part of `hash` whose summaries take
    // `summaryWords` words each; its header is flagged and in no table yet.
    EntryGroup(uint32_t hash, int summaryWords);
    ~EntryGroup();
    EntryGroup(const EntryGroup&) = delete;
    EntryGroup& operator=(const EntryGroup&) = delete;

    StateEntry* header() { return &header_; }
    // The group whose header this is.
    static EntryGroup* ofHeader(StateEntry* header) { return reinterpret_cast<EntryGroup*>(header); }
    // The group of a grouped entry.
    static EntryGroup* of(const StateEntry* entry) {
        return ofHeader(reinterpret_cast<StateEntry*>(entry->node.next));
    }

    uint32_t size() const { return count_; }
    StateEntry* entry(uint32_t k) const { return entries_[k]; }
    const uint32_t* summary(uint32_t k) const { return summaries_ + k * words_; }
    uint32_t* summary(uint32_t k) { return summaries_ + k * words_; }
    int summaryWords() const { return static_cast<int>(words_); }
    // Every member's summary, member k's at k * summaryWords().
    const uint32_t* summaries() const { return summaries_; }

    // Adds the entry as the newest, flags it Grouped and links it to the
    // group; its summary is copied (null leaves it to be written).
    void append(StateEntry* entry, const uint32_t* summary);
    // Turns the order of the entries around, newest first.
    void reverse();
    // Takes a grouped entry out, keeping the order of the others, and
    // clears its flag and link.
    void erase(StateEntry* entry);
    // Keeps the entries for which keep(entry) is true, in their order, and
    // calls drop(entry) for each other one after taking it out.
    template <class Keep, class Drop>
    void keepIf(Keep&& keep, Drop&& drop) {
        uint32_t kept = 0;
        for (uint32_t k = 0; k < count_; ++k) {
            StateEntry* entry = entries_[k];
            if (keep(entry)) {
                moveSummary(k, kept);
                entries_[kept++] = entry;
            } else {
                detach(entry);
                drop(entry);
            }
        }
        count_ = kept;
        fit();
    }

    // Bytes of the group: its header and its arrays.
    std::size_t bytes() const;

    // The set's groups form a list from `first` on, so that the set can
    // free them when its entries' memory is already gone.
    void joinList(EntryGroup*& first);
    void leaveList(EntryGroup*& first);
    EntryGroup* nextInList() const { return nextInList_; }

private:
    static void detach(StateEntry* entry);
    void moveSummary(uint32_t from, uint32_t to);
    // Spare slots beside `count` members, and the capacity for them.
    uint32_t spareFor(uint32_t count) const;
    uint32_t roomFor(uint32_t count) const;
    // Moves the arrays to blocks of `capacity` entries.
    void reserve(uint32_t capacity);
    // Shrinks arrays more than half unused.
    void fit();

    StateEntry header_;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t words_;
    uint32_t* summaries_ = nullptr;
    StateEntry** entries_ = nullptr;
    EntryGroup* previousInList_ = nullptr;
    EntryGroup* nextInList_ = nullptr;
};

}  // namespace search
