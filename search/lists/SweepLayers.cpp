/*
 * Keeps the layers in a map sorted by progress value and moves current_ through it as the sweep
 * line. layerFor finds or makes the layer a new state belongs to, and next pops waiting keys from
 * the current layer on, cleaning up each layer it empties. Between calls current_ must point at a
 * live layer, because layerFor and current dereference it unchecked; adding layers to a std::map
 * does not disturb it.
 */
#include "search/lists/SweepLayers.h"

#include <utility>

namespace search {

SweepLayers::SweepLayers(std::unique_ptr<StateOrder<StateKey>> prototypeOrder,
                         std::unique_ptr<StateSet<StateKey>> prototypeSet, int components)
    : prototypeOrder_(std::move(prototypeOrder)),
      prototypeSet_(std::move(prototypeSet)),
      minimum_(ProgressValue::minimum(components)),
      current_(layers_.end()) {
    clear();
}

SweepLayers::~SweepLayers() {
    for (auto& [value, layer] : layers_) releaseWaiting(layer);
}

void SweepLayers::setProperty(const char* key, const void* value) {
    // Layers made later are cloned from the prototypes, so these need the property as well.
    prototypeOrder_->setProperty(key, value);
    prototypeSet_->setProperty(key, value);
    for (auto& [layerValue, layer] : layers_) {
        layer.order->setProperty(key, value);
        layer.set->setProperty(key, value);
    }
}

void SweepLayers::init() {
    // makeLayer has already initialised these layers, so an order and a set must accept init more
    // than once.
    for (auto& [value, layer] : layers_) {
        layer.order->init();
        layer.set->init();
    }
}

void SweepLayers::finish() {
    for (auto& [value, layer] : layers_) {
        layer.order->finish();
        layer.set->finish();
    }
}

void SweepLayers::clear() {
    // Keys go back while their sets still exist. Emptying the map then invalidates current_, which
    // the new first layer replaces.
    for (auto& [value, layer] : layers_) releaseWaiting(layer);
    layers_.clear();
    current_ = makeLayer(layers_.end(), minimum_);
}

void SweepLayers::releaseWaiting(Layer& layer) {
    StateKey key;
    while (layer.order->pop(&key)) layer.set->release(key);
}

SweepLayers::LayerList::iterator SweepLayers::makeLayer(LayerList::iterator hint, const ProgressValue& value) {
    Layer layer{std::unique_ptr<StateOrder<StateKey>>(prototypeOrder_->clone()),
                std::unique_ptr<StateSet<StateKey>>(prototypeSet_->clone())};
    // Initialised before it enters the map, so a failure here leaves the layers unchanged.
    layer.order->init();
    layer.set->init();
    return layers_.emplace_hint(hint, value, std::move(layer));
}

SweepLayers::Layer& SweepLayers::layerFor(const ProgressValue& value, bool& ahead) {
    // With the line at (1, 2), the value (2, 1) sorts later but is not at least the current one,
    // as its second component is smaller; ahead is false although this sweep will still reach its
    // layer.
    ahead = value.atLeast(current_->first);
    // The layer being explored first: successors of equal progress join it.
    if (!current_->first.differsFrom(value)) return current_->second;
    // The position is either the layer itself or the place to insert before: with layers 0, 3 and
    // 7, value 3 finds its layer, while 5 finds 7 and is placed in front of it.
    LayerList::iterator position = layers_.lower_bound(value);
    if (position == layers_.end() || position->first.differsFrom(value)) position = makeLayer(position, value);
    return position->second;
}

bool SweepLayers::sweepToEnd(StateKey& key) {
    while (current_ != layers_.end()) {
        Layer& layer = current_->second;
        while (layer.order->pop(&key)) {
            if (layer.set->isStored(key)) return true;
            layer.set->release(key);
        }
        // Reached only once the order is empty, so no key waiting in this layer can lose its entry
        // to the purge.
        layer.set->purge();
        if (current_ != layers_.begin() && layer.set->size() == 0)
            current_ = layers_.erase(current_);
        else
            ++current_;
    }
    return false;
}

bool SweepLayers::next(StateKey& key) {
    // With layers 0, 2 and 5, the line at 5 and a key waiting only in 2, this pass finds nothing
    // and the second one returns the key from 2.
    if (sweepToEnd(key)) return true;
    // States stored behind the line wait in layers the sweep has passed;
    // the first layer holds those of the minimum value.
    current_ = layers_.begin();
    if (sweepToEnd(key)) return true;
    // The failed sweep left current_ at the end of the map, where the next layerFor could not
    // dereference it.
    current_ = layers_.begin();
    return false;
}

int SweepLayers::storedCount() const {
    int stored = 0;
    for (const auto& [value, layer] : layers_) stored += layer.set->size();
    return stored;
}

int SweepLayers::waitingCount() const {
    int waiting = 0;
    // Keys whose entries are no longer stored count too, until the sweep pops them.
    for (const auto& [value, layer] : layers_) waiting += layer.order->size();
    return waiting;
}

std::string SweepLayers::describe() const {
    std::string out;
    for (const auto& [value, layer] : layers_) {
        if (!out.empty()) out += ' ';
        out += value.text();
    }
    return out;
}

}  // namespace search
