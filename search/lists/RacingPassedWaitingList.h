#pragma once

// Depth first that never costs much more than the cheaper of depth first
// and breadth first: two searches from the same start, one over a stack and
// one over a queue, that take turns through one pipeline until either
// answers, each getting an equal share of the work.
//
// Why race: a search over zones drops a state that a stored one covers, so
// a state explored before the larger one that covers it costs its whole
// subtree. Depth first pays that in full where a branch widens a zone a
// little at a time (two loops that reset clocks at bounds one apart widen a
// difference by one a round, and the branch follows every round up to the
// constants, millions of them near 10^6), where breadth first meets the
// zone that covers them all a few steps from the start; and breadth first
// pays for every state of a layer where the goal lies deep along one branch
// that depth first follows at once. Which way is the cheaper is not known in
// advance, and a mix of the two in one order (depth first taking every
// fourth state breadth first) is bounded by neither: where the sources of
// widening multiply, its branches still widen zones faster than its
// breadth-first takes meet the one that covers them (three widening pairs
// beside a process: no answer in a minute, where breadth first takes a
// second). So the two ways run side by side, each a plain search over a
// list of its own, and whichever answers first decides.
//
// Each racer stores only the successors of the states it explores, and no
// state of the other racer covers one of its own, so it takes the states
// its plain search would take, in the same order, from the same start.
// (What the racers share lies upstream of the lists: the least cost found so
// far, which prunes only states that lead to no cheaper goal, and the draws
// of the random order's shuffle.) A racer answers where its plain search
// would: at a find (traces 0 and 1), or once it has nothing left waiting,
// having then searched every state it reaches, as the fastest trace does to
// be sure of its find.
//
// Work, not visits, is shared out: a visit of one racer can cost many
// times one of the other. A branch that widens zones in one discrete part
// stores them side by side, and each state it puts is compared with more of
// them (three widening pairs beside a process: the depth-first racer
// compares 16 times the stored zones breadth first does in as many visits).
// A racer's work is PassedWaitingList::work: its states taken and put, the
// stored zones its set compared and the inclusion summaries it read, each
// weighed by what it costs (a list that does not count its comparisons, as
// the sweep-line list's layers, by its states alone). Each take goes to the
// racer that has worked less so far. So when the racer that answers has
// done work W, the other has done at most W and one state's work more:
// with D and B the work of plain depth first and plain breadth first, the
// race costs at most 2 min(D, B) and a state, twice the cheaper way,
// whichever that is, and in memory what the cheaper way stores and the
// other racer after as much work. Where both search every state (an A[]
// that holds), each racer does, and the race costs twice the cheaper way as
// well. The weights make work follow processor time, and both racers search
// the same model, so each kind of work costs about as much in either: in
// time too the race costs about twice the cheaper way.

// Why the race is made here, in the list, rather than by two searches that
// take turns as the deadlock check's two ways do (SearchSlices.h): here
// every search built over a passed/waiting list races alike, with nothing
// of its own to change, the deadlock check's rounds and its exact search
// and the reachability part of leads-to included; one pipeline keeps one
// trace store, so a trace runs through states of one racer, as every record
// points to the state its step was taken from; and a continued search
// (keys::REUSE) judges the states both racers stored in the order the race
// stored them, so that it answers as a fresh race would (below).
//
// Verdicts are those of either plain search: both search the same states
// from the same start, and each answers only where its plain search would.
// A trace is a run of the model that reaches the goal, as under every
// order: under order 1 it may be breadth first's. The order decides which
// trace is reported, never the verdict, and no client can tell the two
// apart but by the trace's shape.
//
// How: states put before the first take (the start, or the starts of a
// regeneration) go to both racers; the second racer stores a copy, which it
// passes to nothing, since the first passes the state on. Every later state
// put is a successor of the state taken last, and goes to the racer that
// took it. A take whose racer has nothing waiting ends the race: that racer
// searched every state it reaches, and every state either racer stored has
// been passed on. The race then stays over (takes answer false) until
// states are put again, which start a new race over what each racer keeps.
//
// A continued search judges every stored state again for a new property, in
// the order the search stored them (their trace indices), and stops at the
// first that satisfies it. The race stores the states of both racers in one
// order, given by their indices in the one trace store, and `enumerate`
// hands them out merged in that order, so the first satisfying state is the
// one a fresh race for the new property would have stored first, with its
// trace. After it the race goes on from where it stopped: the work counted
// depends on the states searched alone, so the turns are a fresh race's.
//
// A racer whose state met a limit of the zones while explored (a clock
// bound past the zone library's range, a deadlock question too large) lost
// successors of that state: it is dropped (dropWayOfLastTaken), and the
// other goes on alone, as its plain search would, until the list is
// cleared. Which states meet the limit depends on the zones a search keeps,
// and so on its order: where plain depth first searches every state within
// the limit, breadth first may meet it (a deadlock question with a clock
// atom: seven states depth first, the limit breadth first), and the race
// answers as the way that did not. Where both meet it, the second one's
// limit passes on. From the drop on, the race costs what the racer going on
// costs alone: the bound of twice the cheaper way holds up to the drop.
//
// Keys go to both racers (keys::STATISTICS among them: each racer publishes
// its own counters, and the states each visited). keys::SYSTEM is kept for
// `enumerate`, which materialises the states it merges.

#include <array>
#include <memory>

#include "base/Object.h"
#include "model/HeldState.h"
#include "model/System.h"
#include "search/lists/PassedWaitingList.h"

namespace search {

class RacingPassedWaitingList : public PassedWaitingList {
public:
    // The racers in order: the first takes the first turn and passes on the
    // start states. Both are unconfigured lists; this list owns them.
    RacingPassedWaitingList(std::unique_ptr<PassedWaitingList> first, std::unique_ptr<PassedWaitingList> second);
    ~RacingPassedWaitingList() override;
    RacingPassedWaitingList(const RacingPassedWaitingList&) = delete;
    RacingPassedWaitingList& operator=(const RacingPassedWaitingList&) = delete;

    void setProperty(const char* key, const void* value) override;
    void init() override;
    void finish() override;

    // A start state goes to both racers (see above), any other state to the
    // racer that took the state being explored; answers what that racer
    // answers, or for a start whether either racer stored it (the first
    // passing it on), so that its trace record stays wherever a copy is
    // stored.
    bool put(TransitionItem* item) override;
    // The next state of the racer whose turn it is, handed out as that
    // racer's reference; false once the race is over.
    bool tryGet(GlobalStateReference** out) override;

    // Both racers' stored states, merged by trace index (see above); null
    // where a racer cannot enumerate. Needs keys::SYSTEM.
    StateReferenceSource* enumerate() override;
    bool addPassed(model::GlobalState* state) override;
    // Drops the racer that took the state being explored; true where the
    // other has not been dropped.
    bool dropWayOfLastTaken() override;
    void clear() override;
    int storedCount() override;
    int waitingCount() override;
    long storedStates() override;
    StorageUse storageUse() override;

    static constexpr int kRacers = 2;
    PassedWaitingList& racer(int index) const { return *racers_[index]; }

private:
    class RacerOutput;
    class MergedStates;

    // The work each racer did since the list was last cleared.
    long workOf(int racer);

    // Declared before the racers, which pass their states to them, so that
    // the racers are destroyed first.
    std::array<std::unique_ptr<RacerOutput>, kRacers> outputs_;
    std::array<std::unique_ptr<PassedWaitingList>, kRacers> racers_;
    base::Handle<model::System> system_;

    // The racer that took the state being explored.
    int current_ = 0;
    // The work each racer had done when the list was last cleared.
    std::array<long, kRacers> workBefore_{};
    // Whether no state was taken since the list was cleared or the last
    // race ended: states put now are starts.
    bool starting_ = true;
    // Whether a racer ran out of waiting states since the last start.
    bool over_ = false;
    // The racers dropped since the list was last cleared (at most one).
    std::array<bool, kRacers> dropped_{};
};

}  // namespace search
