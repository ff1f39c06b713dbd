#include "search/lists/RacingPassedWaitingList.h"

#include <utility>

#include "base/Bug.h"
#include "base/ScopeExit.h"
#include "search/JobOptionKeys.h"
#include "search/lists/ReferencedState.h"

using namespace model;

namespace search {

// Where a racer passes the states it stores: on to the list's output, but
// while it stores its copy of a start state, which the first racer passes
// on: that copy goes back to its pool.
class RacingPassedWaitingList::RacerOutput : public pipeline::Sink<TransitionItem> {
public:
    explicit RacerOutput(RacingPassedWaitingList& list) : list_(list) {}

    bool put(TransitionItem* item) override {
        if (!muted) return list_.output->put(item);
        item->first->release();
        return true;
    }

    bool muted = false;

private:
    RacingPassedWaitingList& list_;
};

// The stored states of both racers, each racer's in the order of its own
// enumeration, merged by trace index (racer 0 first on a tie). Each racer's
// next state is taken ahead, to read its index; the one handed out is
// copied from there.
class RacingPassedWaitingList::MergedStates : public StateReferenceSource, public GlobalStateReference {
public:
    MergedStates(System& system, std::array<std::unique_ptr<StateReferenceSource>, kRacers> sources)
        : system_(system), sources_(std::move(sources)) {}

    bool tryGet(GlobalStateReference** out) override {
        for (int racer = 0; racer < kRacers; ++racer) takeAhead(racer);
        if (!next_[0] && !next_[1]) return false;
        chosen_ = !next_[1] || (next_[0] && next_[0]->traceIndex() <= next_[1]->traceIndex()) ? 0 : 1;
        *out = this;
        return true;
    }
    void get(GlobalState* into) override { into->assign(*next_[chosen_]); }
    void release(bool) override { next_[chosen_].reset(); }

private:
    void takeAhead(int racer) {
        if (next_[racer] || !sources_[racer]) return;
        GlobalStateReference* reference = nullptr;
        if (sources_[racer]->tryGet(&reference))
            next_[racer].reset(takeReferenced(system_, *reference, Forget::Never));
        else
            sources_[racer].reset();
    }

    System& system_;
    std::array<std::unique_ptr<StateReferenceSource>, kRacers> sources_;
    std::array<HeldState, kRacers> next_;
    int chosen_ = 0;
};

RacingPassedWaitingList::RacingPassedWaitingList(std::unique_ptr<PassedWaitingList> first,
                                                 std::unique_ptr<PassedWaitingList> second)
    : racers_{std::move(first), std::move(second)} {
    for (int racer = 0; racer < kRacers; ++racer) {
        outputs_[racer] = std::make_unique<RacerOutput>(*this);
        racers_[racer]->connect(outputs_[racer].get());
    }
}

RacingPassedWaitingList::~RacingPassedWaitingList() = default;

void RacingPassedWaitingList::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) system_ = keys::SYSTEM.read(value);
    for (auto& racer : racers_) racer->setProperty(key, value);
}

void RacingPassedWaitingList::init() {
    for (auto& racer : racers_) racer->init();
}

void RacingPassedWaitingList::finish() {
    for (auto& racer : racers_) racer->finish();
}

long RacingPassedWaitingList::workOf(int racer) { return racers_[racer]->work() - workBefore_[racer]; }

bool RacingPassedWaitingList::put(TransitionItem* item) {
    if (!starting_) return racers_[current_]->put(item);
    over_ = false;
    // A dropped racer takes no start: its stored states lack successors.
    for (int racer = 0; racer < kRacers; ++racer)
        if (dropped_[1 - racer]) return racers_[racer]->put(item);
    // The list owns the state from here on, whatever happens.
    HeldState state(item->first);
    HeldState copy(state->copy());
    item->first = state.handOver();
    const bool answer = racers_[0]->put(item);
    TransitionItem second{copy.handOver(), item->second};
    RacerOutput& output = *outputs_[1];
    output.muted = true;
    base::ScopeExit unmute([&output] { output.muted = false; });
    // Kept where either racer stores it: a caller that records the steps
    // to a state drops the record of a state it is told was not kept, and
    // the second racer's copy points to that record.
    const bool keptBySecond = racers_[1]->put(&second);
    return answer || keptBySecond;
}

bool RacingPassedWaitingList::tryGet(GlobalStateReference** out) {
    if (over_) return false;
    starting_ = false;
    // The racer that has worked less, the first on a tie, or the one not
    // dropped.
    const int racer = dropped_[0] || (!dropped_[1] && workOf(1) < workOf(0)) ? 1 : 0;
    if (!racers_[racer]->tryGet(out)) {
        // That racer searched every state it reaches.
        over_ = true;
        starting_ = true;
        return false;
    }
    current_ = racer;
    countVisit();
    return true;
}

StateReferenceSource* RacingPassedWaitingList::enumerate() {
    if (!system_) throw base::Bug("Racing list needs a system to enumerate its states");
    std::array<std::unique_ptr<StateReferenceSource>, kRacers> sources;
    for (int racer = 0; racer < kRacers; ++racer) {
        sources[racer].reset(racers_[racer]->enumerate());
        if (!sources[racer]) return nullptr;
    }
    return new MergedStates(*system_, std::move(sources));
}

bool RacingPassedWaitingList::addPassed(GlobalState* state) {
    const bool first = racers_[0]->addPassed(state);
    const bool second = racers_[1]->addPassed(state);
    return first || second;
}

bool RacingPassedWaitingList::dropWayOfLastTaken() {
    if (starting_ || dropped_[1 - current_]) return false;
    dropped_[current_] = true;
    return true;
}

void RacingPassedWaitingList::clear() {
    for (int racer = 0; racer < kRacers; ++racer) {
        racers_[racer]->clear();
        workBefore_[racer] = racers_[racer]->work();
    }
    current_ = 0;
    starting_ = true;
    over_ = false;
    dropped_ = {};
}

int RacingPassedWaitingList::storedCount() { return racers_[0]->storedCount() + racers_[1]->storedCount(); }

int RacingPassedWaitingList::waitingCount() { return racers_[0]->waitingCount() + racers_[1]->waitingCount(); }

long RacingPassedWaitingList::storedStates() { return racers_[0]->storedStates() + racers_[1]->storedStates(); }

StorageUse RacingPassedWaitingList::storageUse() {
    const StorageUse first = racers_[0]->storageUse();
    const StorageUse second = racers_[1]->storageUse();
    return {first.bytes + second.bytes, first.states + second.states};
}

}  // namespace search
