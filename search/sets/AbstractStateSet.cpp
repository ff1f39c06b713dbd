#include "search/sets/AbstractStateSet.h"

#include <cstddef>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "search/JobOptionKeys.h"
#include "search/sets/DiscreteHash.h"

using namespace model;

using base::Bug;

namespace search {

namespace {

StateEntry* entryOfNode(IntrusiveHashTable::Node* node) {
    // The node is the first member of the standard-layout entry.
    return reinterpret_cast<StateEntry*>(node);
}

static_assert(offsetof(StateEntry, node) == 0, "an entry begins with its table node");

}  // namespace

class AbstractStateSet::SetEnumerator : public Enumerator<StateKey> {
public:
    explicit SetEnumerator(const IntrusiveHashTable& table)
        : table_(table), bucketCount_(table.bucketCount()) {
        moveToBucket(0);
    }

    bool next(StateKey* out) override {
        if (current_ == nullptr) return false;
        *out = entryOfNode(current_);
        current_ = current_->next;
        if (current_ == nullptr) moveToBucket(bucket_ + 1);
        return true;
    }

private:
    // The first entry of the first non-empty bucket from `bucket` on.
    void moveToBucket(int bucket) {
        for (bucket_ = bucket; bucket_ < bucketCount_; ++bucket_) {
            current_ = table_.buckets()[bucket_];
            if (current_ != nullptr) return;
        }
        current_ = nullptr;
    }

    const IntrusiveHashTable& table_;
    int bucketCount_;
    int bucket_ = 0;
    IntrusiveHashTable::Node* current_ = nullptr;
};

AbstractStateSet::~AbstractStateSet() = default;

void AbstractStateSet::setProperty(const char* key, const void* value) {
    if (key != keys::SYSTEM) return;
    system_ = keys::SYSTEM.read(value);
    processCount_ = system_ ? system_->processCount() : 0;
    locationWords_.assign(static_cast<size_t>(processCount_), 0);
}

uint32_t AbstractStateSet::prepare(const GlobalState& state) {
    // Without the System every state would hash and compare as if it had
    // no processes.
    if (!system_) throw Bug("State set used before it received the system");
    ++lookupSerial_;
    const DiscreteHash hash = hashDiscretePart(state, locationWords_);
    locationHash_ = hash.locations;
    discreteHash_ = hash.whole;
    stateCost_ = state.getCost();
    return hash.whole;
}

int AbstractStateSet::insert(GlobalState* state, bool lock, StateKey* out, bool mark) {
    markFlag_ = mark;
    pending_ = nullptr;
    const uint32_t hash = prepare(*state);
    IntrusiveHashTable::Node* node = table_.chain(hash);
    while (node != nullptr) {
        // The comparison may take the entry out of the table.
        IntrusiveHashTable::Node* next = node->next;
        if (node->hash == hash) {
            StateEntry* entry = entryOfNode(node);
            switch (compare(entry, state)) {
                case StateCovered:
                    if (markFlag_) entry->flags |= StateEntry::Marked;
                    return InsertCovered;
                case EntryWidened:
                    if (markFlag_) entry->flags |= StateEntry::Marked;
                    if ((entry->flags & StateEntry::Locked) != 0) return InsertStored;
                    if (!lock) return InsertStored;
                    entry->flags |= StateEntry::Locked;
                    *out = entry;
                    return InsertStoredLocked;
                case NextEntry:
                    break;
            }
        }
        node = next;
    }

    StateEntry* entry = createEntry(state);
    ++live_;
    entry->node.hash = hash;
    entry->flags = StateEntry::InTable | (markFlag_ ? StateEntry::Marked : 0);
    table_.insert(&entry->node);
    if (pending_ != nullptr) {
        // The new entry takes over the key of the first locked entry it
        // replaced.
        entry->flags |= StateEntry::Locked;
        pending_->node.next = &entry->node;
        pending_->flags = (pending_->flags & ~StateEntry::Locked) | StateEntry::Forwarded;
        pending_ = nullptr;
        return InsertStored;
    }
    if (!lock) return InsertStored;
    entry->flags |= StateEntry::Locked;
    *out = entry;
    return InsertStoredLocked;
}

bool AbstractStateSet::contains(GlobalState* state) {
    const uint32_t hash = prepare(*state);
    for (IntrusiveHashTable::Node* node = table_.chain(hash); node != nullptr; node = node->next)
        if (node->hash == hash && covers(entryOfNode(node), state)) return true;
    return false;
}

void AbstractStateSet::unlink(StateEntry* entry) {
    entry->flags &= ~StateEntry::InTable;
    table_.remove(&entry->node);
    if ((entry->flags & StateEntry::Marked) != 0) markFlag_ = true;
    if ((entry->flags & StateEntry::Locked) == 0) {
        destroyEntry(entry);
    } else if (pending_ == nullptr) {
        pending_ = entry;
    }
}

StateEntry* AbstractStateSet::liveEntryOf(StateKey key) {
    StateEntry* entry = entryOf(key);
    while ((entry->flags & StateEntry::Forwarded) != 0) entry = entryOfNode(entry->node.next);
    return entry;
}

void AbstractStateSet::destroyEntry(StateEntry* entry) {
    freeEntry(entry);
    --live_;
}

void AbstractStateSet::remove(StateKey key) {
    StateEntry* live = liveEntryOf(key);
    if ((live->flags & StateEntry::InTable) != 0) {
        live->flags &= ~StateEntry::InTable;
        table_.remove(&live->node);
    }
    if ((live->flags & StateEntry::Locked) != 0) return;
    StateEntry* entry = entryOf(key);
    while (entry != live) {
        StateEntry* next = entryOfNode(entry->node.next);
        destroyEntry(entry);
        entry = next;
    }
    destroyEntry(live);
}

void AbstractStateSet::release(StateKey key) {
    StateEntry* entry = entryOf(key);
    while ((entry->flags & StateEntry::Forwarded) != 0) {
        StateEntry* next = entryOfNode(entry->node.next);
        destroyEntry(entry);
        entry = next;
    }
    entry->flags &= ~StateEntry::Locked;
    if ((entry->flags & StateEntry::InTable) == 0) destroyEntry(entry);
}

bool AbstractStateSet::isStored(StateKey key) {
    return (liveEntryOf(key)->flags & StateEntry::InTable) != 0;
}

bool AbstractStateSet::isMarked(StateKey key) {
    return (liveEntryOf(key)->flags & StateEntry::Marked) != 0;
}

void AbstractStateSet::purge() {
    // Kept entries return to the bucket they came from, and there are
    // never more of them than before, so the table does not grow meanwhile.
    for (int bucket = 0; bucket < table_.bucketCount(); ++bucket) {
        IntrusiveHashTable::Node* node = table_.takeBucket(bucket);
        while (node != nullptr) {
            IntrusiveHashTable::Node* next = node->next;
            StateEntry* entry = entryOfNode(node);
            if ((entry->flags & (StateEntry::Locked | StateEntry::Marked)) != 0) {
                table_.insert(node);
            } else {
                entry->flags &= ~StateEntry::InTable;
                destroyEntry(entry);
            }
            node = next;
        }
    }
}

Enumerator<StateKey>* AbstractStateSet::enumerate() { return new SetEnumerator(table_); }

}  // namespace search
