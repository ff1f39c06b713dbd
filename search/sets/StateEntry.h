#pragma once

#include <cstdint>

#include "model/IntrusiveHashTable.h"

namespace search {

// The header every entry of a state set starts with; a key is its address.
// The link of a forwarded entry (taken out of the set and replaced while
// its key was out) points to the entry that replaced it; that of a grouped
// entry points to its group's header (search/sets/EntryGroup.h). The three
// state fields fill the rest of a pointer-aligned header; the sets that
// keep a whole state in the entry use the store flag alone, which an
// insertion may raise (see AbstractStateSet::keepWhereKept).
struct StateEntry {
    model::IntrusiveHashTable::Node node;
    uint32_t flags;
    int32_t traceIndex;
    int32_t cost;  // of the state when it was stored, 0 without a cost function
    int32_t storeFlag;

    static constexpr uint32_t Locked = 1;     // a key is out
    static constexpr uint32_t Forwarded = 2;  // node.next is the replacement
    static constexpr uint32_t InTable = 4;    // in the set: in the table or in a group
    static constexpr uint32_t Marked = 8;
    static constexpr uint32_t Grouped = 16;   // node.next is the group's header
    static constexpr uint32_t Group = 32;     // the header of a group, not an entry
    static constexpr uint32_t Hollow = 64;    // out of the set with its key out: its state parts given back
    static constexpr uint32_t Heir = 128;     // locked for the key of an entry it replaced
};

}  // namespace search
