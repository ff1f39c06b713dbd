#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "search/lists/ProgressValue.h"
#include "search/sets/StateSet.h"
#include "search/lists/WaitingOrder.h"

namespace search {

// The layers of a sweep-line search: one per distinct progress value, each
// with a state set and a waiting order cloned from the prototypes, kept in
// the lexicographic order of their values. The first layer always has the
// minimum value and is never deleted; the others are made when a state of a
// new value arrives and deleted when the sweep has passed them and nothing
// marked remains.
//
// The sweep line is the current layer. A state whose value is at least the
// current layer's lies ahead of the line; any other was reached against the
// direction of progress and is stored marked, so that it survives the
// clean-up of its layer. Every state goes to the one layer of its value,
// wherever that lies: a marked state is thus stored once and never explored
// again, whatever the measures.
//
// The order of the layers extends the order of progress (a value at least
// another comes after it, also when several measures make values
// incomparable), so a layer the sweep has passed never holds a value at least
// the current one: within one sweep a state is stored unmarked, and explored,
// at most once, and each further sweep starts only from marked states stored
// behind the line, each of which is new. So the search ends.
class SweepLayers {
public:
    struct Layer {
        std::unique_ptr<StateOrder<StateKey>> order;
        std::unique_ptr<StateSet<StateKey>> set;
    };
    // By value, in sweep order.
    using LayerList = std::map<ProgressValue, Layer>;

    // Takes the prototypes; values have `components` components. Ends with
    // `clear`, so the first layer exists from the start.
    SweepLayers(std::unique_ptr<StateOrder<StateKey>> prototypeOrder,
                std::unique_ptr<StateSet<StateKey>> prototypeSet, int components);
    // Releases every waiting key before the sets go.
    ~SweepLayers();
    SweepLayers(const SweepLayers&) = delete;
    SweepLayers& operator=(const SweepLayers&) = delete;

    // To the prototypes and to the order and set of every layer.
    void setProperty(const char* key, const void* value);
    // To the order and set of every layer.
    void init();
    void finish();

    // Releases every waiting key, deletes every layer and makes a new first
    // layer (initialised) as the current one.
    void clear();

    // The layer of this value, made (and initialised) in its place when
    // there is none; `ahead` tells whether the value is at least the current
    // layer's. The value must not lie below the minimum in any component.
    Layer& layerFor(const ProgressValue& value, bool& ahead);

    // Sweeps from the current layer to the end for a waiting key whose entry
    // is still stored, then once more from the first layer: each layer left
    // with an empty order is purged, and deleted when it is not the first
    // and nothing in its set survived. Keys of entries no longer stored are
    // released on the way. True with the key taken and its layer current;
    // false when nothing waits anywhere, with the first layer current.
    bool next(StateKey& key);

    Layer& current() { return current_->second; }

    // Entries stored in, and keys waiting in, all layers together.
    int storedCount() const;
    int waitingCount() const;
    const LayerList& layers() const { return layers_; }
    // The values of all layers in sweep order, each in its text form,
    // separated by " ".
    std::string describe() const;

private:
    bool sweepToEnd(StateKey& key);
    // A new layer of the value, placed with the hint (the position after it).
    LayerList::iterator makeLayer(LayerList::iterator hint, const ProgressValue& value);
    // Releases the keys left in the layer's order.
    static void releaseWaiting(Layer& layer);

    std::unique_ptr<StateOrder<StateKey>> prototypeOrder_;
    std::unique_ptr<StateSet<StateKey>> prototypeSet_;
    ProgressValue minimum_;
    LayerList layers_;
    LayerList::iterator current_;
};

}  // namespace search
