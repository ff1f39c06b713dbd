/*
 * Prepares the world and sink for each list test and steps a list by hand. `put` sends in a copy,
 * so a test can put one state repeatedly. `next` copies the waiting state out and leaves its
 * reference open for the caller to release or discard.
 */
#include "PassedWaitingFixture.h"

#include "search/JobOptionKeys.h"

using namespace model;

namespace pwtest {

bool KeepingSink::put(search::TransitionItem* item) {
    kept.push_back(item->first);
    return true;
}

void KeepingSink::releaseAll() {
    for (GlobalState* state : kept) state->release();
    kept.clear();
}

void ListTest::SetUp() {
    ModelTest::SetUp();
    world = std::make_unique<statesettest::StateSetWorld>(2);
}

void ListTest::TearDown() {
    // Kept states go back before the world is dropped and the base class finishes.
    sink.releaseAll();
    world.reset();
    ModelTest::TearDown();
}

void ListTest::configure(search::PassedWaitingList& list, bool reduce) {
    list.setOption(search::keys::SYSTEM, &world->system());
    list.setOption(search::keys::REDUCE, &reduce);
    list.connect(&sink);
    list.init();
}

bool ListTest::put(search::PassedWaitingList& list, GlobalState* state) {
    search::TransitionItem item{state->copy(), search::emptyEdgeArray()};
    return list.put(&item);
}

GlobalState* ListTest::next(search::PassedWaitingList& list) {
    reference = nullptr;
    if (!list.tryGet(&reference)) return nullptr;
    GlobalState* got = world->blank();
    reference->get(got);
    return got;
}

std::vector<GlobalState*> ListTest::drain(search::PassedWaitingList& list) {
    std::vector<GlobalState*> handedOut;
    while (GlobalState* got = next(list)) {
        handedOut.push_back(got);
        // The following `next` overwrites `reference`, so it is released first.
        reference->release(false);
    }
    return handedOut;
}

}  // namespace pwtest
