#pragma once

// The frame of the passed/waiting-list tests: the small network of the
// state-set tests, a sink that keeps what the list passes on, and the steps
// of a search written out (put a copy, take the next waiting state).

#include <memory>
#include <vector>

#include "../sets/StateSetFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/lists/PassedWaitingList.h"

namespace pwtest {

using statesettest::Discrete;
using statesettest::le;

// Keeps every state that reaches it until `releaseAll`.
class KeepingSink : public search::TransitionSink {
public:
    ~KeepingSink() override { releaseAll(); }
    bool put(search::TransitionItem* item) override;
    void releaseAll();

    std::vector<model::GlobalState*> kept;
};

// Public members, so that tables of cases written as lambdas can use them.
class ListTest : public fixtures::ModelTest {
public:
    void SetUp() override;
    // Lists are locals of the test bodies, gone before this runs.
    void TearDown() override;

    // States handed out by the pools and not given back.
    int outstanding() const { return pools.outstanding(); }

    // Sends keys::SYSTEM and keys::REDUCE, connects the sink, runs init.
    void configure(search::PassedWaitingList& list, bool reduce = true);
    // Puts a pool copy of the state with an empty transition; the list
    // takes the copy over.
    bool put(search::PassedWaitingList& list, model::GlobalState* state);
    // tryGet, then get into a new state (held by the world); null when
    // nothing waits. The reference stays in `reference` for release.
    model::GlobalState* next(search::PassedWaitingList& list);
    // Takes and releases (without discarding) every waiting state; the
    // states in the order handed out.
    std::vector<model::GlobalState*> drain(search::PassedWaitingList& list);

    std::unique_ptr<statesettest::StateSetWorld> world;
    KeepingSink sink;
    search::GlobalStateReference* reference = nullptr;
};

}  // namespace pwtest
