/*
 * Stores each state in the layer of its progress value and explores the layers in sweep order. put
 * evaluates the measures, lets SweepLayers choose the layer, inserts the state there and passes it
 * to the output. tryGet moves the sweep to the next waiting key and keeps it in current_; get and
 * release then look it up in the current layer, so they must run before the next tryGet or clear.
 * Alongside, the list keeps a running total of stored states and the largest storage use weighed.
 */
#include "search/lists/SweepLinePassedWaitingList.h"

#include <utility>

#include "base/Bug.h"
#include "search/JobOptionKeys.h"
#include "search/lists/ProgressExpression.h"

using namespace model;

using base::Bug;

namespace search {

using SweepLineList = SweepLinePassedWaitingList<StateKey>;

SweepLineList::SweepLinePassedWaitingList(std::unique_ptr<StateOrder<StateKey>> prototypeOrder,
                                          std::unique_ptr<StateSet<StateKey>> prototypeSet,
                                          std::vector<ExpressionHandle> progress)
    : progress_(std::move(progress)) {
    // Without an order layers_ stays null, which the other methods test for. The component count
    // comes from progress_, since the parameter has been moved from.
    if (prototypeOrder)
        layers_ = std::make_unique<SweepLayers>(std::move(prototypeOrder), std::move(prototypeSet),
                                                static_cast<int>(progress_.size()));
}

SweepLineList::~SweepLinePassedWaitingList() = default;

void SweepLineList::setProperty(const char* key, const void* value) {
    if (layers_) layers_->setProperty(key, value);
    if (key == keys::STATISTICS) takeListCollector(*this, keys::STATISTICS.read(value), true);
}

void SweepLineList::init() {
    requireOrder(layers_.get());
    layers_->init();
}

void SweepLineList::finish() {
    if (layers_) layers_->finish();
}

bool SweepLineList::put(TransitionItem* item) {
    GlobalState* state = item->first;
    // Held before anything can throw, so a missing order or a failing measure still returns the
    // state to its pool.
    HeldState held(state);
    requireOrder(layers_.get());
    countPut();
    SweepLayers& layers = *layers_;
    bool ahead = false;
    // Evaluated before layerFor, so a failing measure leaves no new layer behind.
    value_.evaluate(progress_, *state);
    SweepLayers::Layer& layer = layers.layerFor(value_, ahead);
    // Weighing walks every live layer; doing it at each new layer made the
    // search quadratic in the live layers when each holds a few states.
    if (layers.layers().size() > mostLayers_) {
        // If the record is 4, a fifth live layer triggers a weighing; falling to 3 and growing
        // back to 5 does not. The state being put is not yet inserted, so this weighing leaves it
        // out.
        mostLayers_ = layers.layers().size();
        weighLayers();
    }
    StateOrder<StateKey>& order = *layer.order;
    // A state reached behind the line is marked, so that it outlives the
    // clean-up of its layer.
    if (insertWaiting(*layer.set, state, !ahead, [&](StateKey key) { order.push(state, &key); }) == InsertCovered)
        return false;
    ++storedInTotal_;
    // From here held no longer returns the state to the pool, even when the output throws.
    item->first = held.handOver();
    output->put(item);
    return true;
}

bool SweepLineList::tryGet(GlobalStateReference** out) {
    if (!layers_ || !layers_->next(current_)) return false;
    countVisit();
    *out = this;
    return true;
}

// The key is valid only in the set of the layer it was popped from. put may add layers in the
// meantime but never moves the current one.
void SweepLineList::get(GlobalState* into) { layers_->current().set->get(current_, into); }

void SweepLineList::release(bool discard) {
    StateSet<StateKey>& set = *layers_->current().set;
    // A marked state stays even when discarding is asked for, so that reaching it again finds it
    // covered instead of exploring it anew. The removal needs the key and so precedes its release.
    if (discard && !set.isMarked(current_)) set.remove(current_);
    set.release(current_);
}

StateReferenceSource* SweepLineList::enumerate() { throw Bug("Not implemented"); }

bool SweepLineList::addPassed(GlobalState*) { throw Bug("Not implemented"); }

void SweepLineList::clear() {
    if (layers_) layers_->clear();
}

StorageUse SweepLineList::storageUse() {
    // Weighed once more because the layers may have grown since the last record number of layers.
    if (layers_) weighLayers();
    return largestUse_;
}

void SweepLineList::weighLayers() {
    StorageUse now;
    for (const auto& [value, layer] : layers_->layers()) {
        now.bytes += layer.set->bytesInUse();
        now.states += layer.set->size();
    }
    // Bytes and states are replaced together: after 900 bytes with 30 states, a weighing of 500
    // bytes with 40 states changes nothing. Equal bytes keep the earlier pair.
    if (now.bytes > largestUse_.bytes) largestUse_ = now;
}

int SweepLineList::getStatistic(int id) {
    switch (id) {
        case 1:
            // Counts what the layers hold now, so it can fall as the sweep cleans up, unlike the
            // running total in storedInTotal_.
            return layers_ ? layers_->storedCount() : 0;
        case 2:
            return waitingCount();
        default:
            throw Bug("Unknown statistics ID");
    }
}

std::unique_ptr<SweepLineList> makeSweepLinePassedWaitingListOn(int orderKind,
                                                                std::unique_ptr<StateSet<StateKey>> prototypeSet,
                                                                const std::vector<System::ProgressMeasure>& measures) {
    // An unknown order kind gives a null order; the list is still made, and init reports it.
    std::unique_ptr<StateOrder<StateKey>> order = makeStateOrder<StateKey>(orderKind);
    return std::make_unique<SweepLineList>(std::move(order), std::move(prototypeSet),
                                           makeProgressExpressions(measures));
}

std::unique_ptr<SweepLineList> makeSweepLinePassedWaitingList(int orderKind, int setKind,
                                                              const std::vector<System::ProgressMeasure>& measures) {
    std::unique_ptr<StateSet<StateKey>> set = makeStateSetOfKind(setKind);
    // An unknown set kind is answered with null at once, before any order or expression is made.
    if (set == nullptr) return nullptr;
    return makeSweepLinePassedWaitingListOn(orderKind, std::move(set), measures);
}

}  // namespace search
