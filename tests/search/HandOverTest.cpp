/*
 * Sends one state through a whole chain of filters, from transitions over copies, successors and
 * delay to the query and a recording sink, and makes one chosen place throw. The state carries the
 * number of that place in its integer, and expressions planted all over the model compare it with
 * their own number. The test then checks that the exception leaves the chain with its message and
 * position intact. Each place is tried with and without a sorting filter in the middle.
 */
#include <gtest/gtest.h>

#include <string>

#include "SearchFixture.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "pipeline/Adapters.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/QueryFilter.h"
#include "search/SortingFilter.h"
#include "search/SuccessorFilter.h"
#include "search/SuccessorToGlobalStateFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

using fixtures::throwWhen;

// The places that can fail while a state travels down the chain. The
// integer `mode` picks the one that throws.
enum Place {
    // The values are used as numbers: as the state's integer, in messages and positions, and as an
    // index into the test names. They must stay contiguous from 0, with this entry first and
    // kSinkAtEndMarkerItem last.
    kNothing,
    kSync,
    kInternalGuard,
    kSenderGuard,
    kClockGuard,
    kReceiverUpdate,
    kBeforeUpdate,
    kAfterUpdate,
    kInvariant,
    kQueryAtom,
    // No expression in the model compares with this place or the next one; the recorder throws for
    // them instead.
    kSinkAtFirstItem,
    kSinkAtEndMarkerItem,
};

struct HandOverRow {
    Place place;
    bool sorted;  // a random sorting filter behind the successor filter
};

void PrintTo(const HandOverRow& row, std::ostream* out) {
    *out << "place " << row.place << (row.sorted ? ", sorted" : "");
}

std::string message(Place place) { return "place " + std::to_string(place); }
// Gives each place its own position, for example 108 for kInvariant (8), so that an exception from
// the wrong place is noticed.
uint32_t position(Place place) { return 100u + static_cast<uint32_t>(place); }

class HandOver : public fixtures::ModelTest, public ::testing::WithParamInterface<HandOverRow> {
protected:
    // P0 in l0 has an internal edge and a send on c; P1 receives on c and
    // goes to l1, whose invariant can fail. So the state has two
    // transitions: {P0.e0} with a copy, {P0.e1, P1.e0} with the state itself
    // and the end marker.
    base::Handle<System> buildSystem() {
        int mode = model.integer("mode");
        model.clock("x");
        int c = model.channel("c");
        // Yields an expression that throws when the state's mode equals the place and otherwise
        // has the value of the given expression.
        auto fails = [&](Place place, ExpressionHandle otherwise) {
            return throwWhen(mode, place, message(place), position(place), std::move(otherwise));
        };
        // A state formula that holds unless it throws.
        auto failingFormula = [&](Place place) { return fixtures::discrete(fails(place, fixtures::constant(1))); };
        auto& p0 = model.process("P0").locationsNamed(2);
        p0.edge(0, 1)
            .guard(fails(kInternalGuard, fixtures::constant(1)))
            .clockGuard(failingFormula(kClockGuard));
        // The channel is computed by an expression, so that finding the partner of the send can
        // itself throw.
        p0.edge(0, 1).sync(fails(kSync, fixtures::constant(c)), {c}).guard(fails(kSenderGuard, fixtures::constant(1)));
        auto& p1 = model.process("P1");
        p1.location("l0");
        // Only the handshake moves P1 here, so this invariant is met on the second transition and
        // not on P0's internal one.
        p1.location("l1").invariant(failingFormula(kInvariant));
        p1.edge(0, 1).receiveOn(c).update(fails(kReceiverUpdate, fixtures::constant(0)));
        base::Handle<System> system = model.buildPrepared();
        system->addBeforeUpdate(fails(kBeforeUpdate, fixtures::constant(0)));
        system->addAfterUpdate(fails(kAfterUpdate, fixtures::constant(0)));
        // Kept in the fixture because the filters receive only a raw pointer; the member outlives
        // them, as they are locals of the test body.
        query = failingFormula(kQueryAtom);
        return system;
    }

    TCTLExpressionHandle query;
};

TEST_P(HandOver, ExceptionArrivesUnchangedAndEveryStateGoesBackOnce) {
    const HandOverRow& row = GetParam();
    base::Handle<System> system = buildSystem();

    search::TransitionFilter transition;
    search::LazyCopyFilter copy;
    search::SuccessorFilter successor;
    search::RandomSortingFilter sorting;
    // Used as the entry of the chain in sorted rows only, with the sorting filter attached as its
    // observer.
    pipeline::ObservableFilter<GlobalState> observable(&sorting);
    search::DelayFilter delay;
    search::SuccessorToGlobalStateFilter toState;
    search::QueryFilter queryFilter;
    // The number of the state at which the recorder throws: 1 for the first, 2 for the second, 0
    // for none.
    int throwAt = row.place == kSinkAtFirstItem ? 1 : row.place == kSinkAtEndMarkerItem ? 2 : 0;
    searchtest::StateRecorder sink(false, {true, throwAt});

    observable.connect(&transition);
    transition.connect(&copy);
    copy.connect(&successor);
    if (row.sorted) {
        successor.connect(&sorting);
        sorting.connect(&delay);
    } else {
        successor.connect(&delay);
    }
    delay.connect(&toState);
    toState.connect(&queryFilter);
    queryFilter.connect(&sink);
    // The sorting filter is configured in unsorted rows too, where it is simply not connected to
    // anything.
    pipeline::Connectable* members[] = {&transition, &copy, &successor, &sorting, &delay, &toState, &queryFilter};
    for (pipeline::Connectable* member : members) {
        member->setOption(search::keys::SYSTEM, system.get());
        member->setOption(search::keys::EXPRESSION, query.get());
    }
    // A separate loop, so that init runs on a component only after the connections and both
    // options are in place.
    for (pipeline::Connectable* member : members) member->init();
    pipeline::Sink<GlobalState>* start = row.sorted ? static_cast<pipeline::Sink<GlobalState>*>(&observable) : &transition;

    // Storing the place in the state's integer is what arms the matching expression; 0 arms none.
    GlobalState* state = fixtures::makeState(*system, {0, 0}, {row.place});
    if (row.place == kNothing) {
        EXPECT_TRUE(start->put(state));
        // One state for P0's internal edge and one for the handshake.
        EXPECT_EQ(sink.seen.size(), 2u);
        return;
    }
    try {
        // The state is not released here on failure: from this call on the chain is responsible
        // for it, even when it throws.
        start->put(state);
        ADD_FAILURE() << "no exception";
    } catch (const CannotEvaluateExpression& failure) {
        // The recorder throws its own text and position 77, whereas planted expressions report
        // those of their place.
        bool fromSink = throwAt != 0;
        EXPECT_EQ(failure.what(), fromSink ? std::string("sink failed") : message(row.place));
        EXPECT_EQ(failure.getExpression(), fromSink ? 77u : position(row.place));
    }
}

std::vector<HandOverRow> allRows() {
    std::vector<HandOverRow> rows;
    // Twelve places, each unsorted and sorted, give 24 rows.
    for (bool sorted : {false, true})
        for (int place = kNothing; place <= kSinkAtEndMarkerItem; ++place)
            rows.push_back({static_cast<Place>(place), sorted});
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<HandOverRow>& info) {
    // Indexed by Place, so the order must follow the enumeration. The suffix keeps the two rows of
    // a place apart, as test names must be unique.
    static const char* const names[] = {"Nothing",       "Sync",           "InternalGuard",  "SenderGuard",
                                        "ClockGuard",    "ReceiverUpdate", "BeforeUpdate",   "AfterUpdate",
                                        "Invariant",     "QueryAtom",      "SinkAtFirstItem", "SinkAtEndMarkerItem"};
    return std::string(names[info.param.place]) + (info.param.sorted ? "Sorted" : "");
}

INSTANTIATE_TEST_SUITE_P(Chains, HandOver, ::testing::ValuesIn(allRows()), rowName);

}  // namespace
