#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/Expression.h"
#include "model/System.h"
#include "search/lists/PassedWaitingList.h"
#include "search/lists/ProgressValue.h"
#include "search/sets/StateSet.h"
#include "search/lists/Statistics.h"
#include "search/lists/SweepLayers.h"
#include "search/lists/WaitingOrder.h"

namespace search {

template <class Key>
class SweepLinePassedWaitingList;

// The passed/waiting list of models with progress measures. Every state gets
// a progress value from the measures and is stored in the layer of that
// value (see SweepLayers); the layers are explored in their order, and a
// layer the sweep has left behind loses its states, except those reached
// against the direction of progress, which are stored marked. So memory
// holds the states near the sweep line rather than the whole state space.
//
// Once no layer has a waiting state ahead of the line, the sweep starts again
// at the first layer, so that states stored behind the line are explored
// too; the search ends when a whole sweep finds nothing waiting.
//
// The list is itself the reference it hands out, so one waiting state is out
// at a time. A search over this list cannot be continued: it does not keep
// its passed states, `enumerate` and `addPassed` throw Bug "Not
// implemented", and `storedCount` is 0; `storedStates` counts every state
// stored since the list was made instead, and `storageUse` answers the
// largest use of the layers' storages seen (see below). keys::STATISTICS
// makes it publish id
// 1 "Size" (the states stored in all layers) and id 2 "Load" (the waiting
// states of all layers); every key also goes to the prototype order and set
// and to the order and set of every layer, and init and finish go to those of
// every layer.
template <>
class SweepLinePassedWaitingList<StateKey> : public PassedWaitingList,
                                             public AbstractStatisticsProvider,
                                             public GlobalStateReference {
public:
    // Takes over the prototypes; layers are clones of them. A null order
    // leaves the list unable to run: init and put throw Bug "Passed/waiting
    // list has no waiting order". The progress values are computed by
    // `progress`, one expression per component.
    SweepLinePassedWaitingList(std::unique_ptr<StateOrder<StateKey>> prototypeOrder,
                               std::unique_ptr<StateSet<StateKey>> prototypeSet,
                               std::vector<model::ExpressionHandle> progress);
    ~SweepLinePassedWaitingList() override;

    void setProperty(const char* key, const void* value) override;
    void init() override;
    void finish() override;

    // Stores the state in the layer of its progress value, marked when the
    // value is not at least the current layer's. A stored state goes on to
    // the output (the answer is then true, whatever the output answers); a
    // covered one goes back to its pool and the answer is false. When a
    // measure or the set fails, the state goes back to its pool before the
    // exception leaves.
    bool put(TransitionItem* item) override;
    // The next waiting state of the sweep; false when no layer has one.
    bool tryGet(GlobalStateReference** out) override;
    void get(model::GlobalState* into) override;
    // With `discard` an unmarked state leaves its layer; the key goes back
    // either way.
    void release(bool discard) override;

    StateReferenceSource* enumerate() override;
    bool addPassed(model::GlobalState* state) override;
    // Releases every waiting key and drops every layer; only a new first
    // layer remains.
    void clear() override;
    int waitingCount() override { return layers_ ? layers_->waitingCount() : 0; }
    long storedStates() override { return storedInTotal_; }
    // The layers' storages are weighed whenever more layers are live than
    // ever before, and when asked: the weighing with the most bytes, with
    // the states the layers held then. Weighing sums the layers' counts,
    // never their states.
    StorageUse storageUse() override;

    // 1 stored states of all layers, 2 waiting states of all layers; another
    // id throws Bug "Unknown statistics ID".
    int getStatistic(int id) override;

    // The layers, for inspection.
    const SweepLayers& layers() const { return *layers_; }

private:
    std::vector<model::ExpressionHandle> progress_;
    // Null without an order.
    std::unique_ptr<SweepLayers> layers_;
    StateKey current_ = nullptr;
    // The value of the state being put; kept to spare an allocation per put.
    ProgressValue value_;
    long storedInTotal_ = 0;
    StorageUse largestUse_;
    // The most layers live at once so far.
    std::size_t mostLayers_ = 0;

    // Weighs the storages of all layers and keeps the weighing in
    // largestUse_ when it has more bytes.
    void weighLayers();
};

// A list over a new prototype set of the kind (0 StorageStateSet, 1
// ConvexHullStateSet) and a new prototype order of the kind (0 queue, 1
// stack, 2 priority, another kind no order), computing its progress values
// from the system's progress measures; null for another set kind.
std::unique_ptr<SweepLinePassedWaitingList<StateKey>> makeSweepLinePassedWaitingList(
    int orderKind, int setKind, const std::vector<model::System::ProgressMeasure>& measures);
// A list over the given prototype set (taken over) and a new prototype order
// of the kind.
std::unique_ptr<SweepLinePassedWaitingList<StateKey>> makeSweepLinePassedWaitingListOn(
    int orderKind, std::unique_ptr<StateSet<StateKey>> prototypeSet,
    const std::vector<model::System::ProgressMeasure>& measures);

}  // namespace search
