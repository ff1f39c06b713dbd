#pragma once

// The storage of explored symbolic states: a set that keeps one entry per
// stored state and answers inclusion (a state is covered when a stored
// state with the same discrete part has a zone containing its zone and, with
// a cost function, costs no more).
//
// A stored state is named by a key, an opaque handle of its entry. Waiting
// orders hold keys, never states. While a key is out the entry is locked: it
// stays alive even when a later insertion takes it out of the set, and when
// that insertion stored a state covering it, the key leads to the new entry
// (the key is forwarded), so the waiting state is explored as the better
// one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "pipeline/Connectable.h"

namespace search {

// A state set's key: the opaque handle of one stored entry.
using StateKey = const void*;

// Walks a set's entries. Reference counted: a new enumerator has count 0
// and its user takes a reference.
template <class Key>
class Enumerator : public base::Object {
public:
    // Writes the next entry as a key and answers true; false once every
    // entry has been given.
    virtual bool next(Key* out) = 0;
};

// The results of StateSet::insert.
enum InsertResult {
    // Covered: nothing was stored.
    InsertCovered = 0,
    // Stored, as a new entry or by changing an entry in place; no key was
    // handed out.
    InsertStored = 1,
    // Stored and locked, and the key written to `out`: the caller owns the
    // key, pushes it to its waiting order and releases it later.
    InsertStoredLocked = 3,
};

// What inserting states into a set took: the stored zones compared with a
// state, and the inclusion summaries of group members read to choose them.
struct ComparisonWork {
    long compared = 0;
    long summaries = 0;
};

// Configured through setProperty with keys::SYSTEM (every set) and
// keys::REDUCE (the sets that store zones encoded); `finish` does nothing.
template <class Key>
class StateSet : public pipeline::Connectable {
public:
    // Stores the state unless a stored state covers it (inclusion checking);
    // stored states the new one covers leave the set. With `lock` a new
    // entry is locked and its key handed out (InsertStoredLocked). With
    // `mark` the entry that covers or stores the state is marked. The entry
    // that covers or stores the state has a store flag of 1 where the state
    // or an entry it took the place of had one: a state to be kept stays
    // covered by a kept entry, though the one that covers it is a state the
    // search would forget once explored. The state stays the caller's; only
    // a set that merges zones may widen its zone.
    virtual int insert(model::GlobalState* state, bool lock, Key* out, bool mark) = 0;
    // Some stored state covers the state. Stores nothing.
    virtual bool contains(model::GlobalState* state) = 0;
    // The hash of the discrete part (DiscreteHash::whole) of the state the
    // last insert or contains handled, so that a caller that needs it as
    // well does not hash the state again; false, and `hash` untouched, for a
    // set that does not hash states by their discrete part.
    virtual bool lastDiscreteHash(uint32_t& hash) const { return false; }

    // The operations on keys take any key `insert` handed out and that has
    // not been released, and work on the entry the key leads to.

    // Takes the entry out of the set; the key stays valid.
    virtual void remove(Key key) = 0;
    // Overwrites the state with the stored one: locations, values, zone,
    // trace index and store flag.
    virtual void get(Key key, model::GlobalState* state) = 0;
    // Gives the key back; an entry no longer in the set is freed.
    virtual void release(Key key) = 0;
    // The entry is still in the set.
    virtual bool isStored(Key key) = 0;
    // The key's own entry was replaced by a state covering it, and the key
    // now leads to that state's entry.
    virtual bool isForwarded(Key key) = 0;
    virtual bool isMarked(Key key) = 0;
    // The trace index of the stored state, which orders the states as the
    // search reached them where it records traces; -1 for a state without
    // one and in a set that does not keep them.
    virtual int traceIndex(Key key) { return -1; }

    // Frees every entry that is neither locked nor marked.
    virtual void purge() = 0;
    // A new enumerator over the entries in the set.
    virtual Enumerator<Key>* enumerate() = 0;
    // A new, empty set of the same class with the same settings; the caller
    // owns it. Its tables start small: clones are the many sets of
    // sweep-line layers, and each should cost about what it holds.
    virtual std::unique_ptr<StateSet> clone() = 0;
    // Entries in the set; 0 for a set that does not count them.
    virtual int size() { return 0; }
    // Bytes the set's storage of states has in use (entries, what they
    // hold, tables), summed from counts kept up to date as states come and
    // go; 0 for a set that does not count them.
    virtual std::size_t bytesInUse() { return 0; }
    // The work of the insertions since the set was made; none for a set
    // that does not count it.
    virtual ComparisonWork comparisonWork() const { return {}; }
};

}  // namespace search
