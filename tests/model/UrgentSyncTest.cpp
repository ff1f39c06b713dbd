/*
 * Checks the queries on a state that tell whether time may pass: is an urgent synchronisation
 * enabled, and is a process in a committed or urgent location. The first test runs a table of
 * builder functions, each of which fills a fresh hand-built system; the initial state is then
 * asked and must give an answer or throw with a known position. The second places one process in a
 * plain, an urgent and a committed location in turn.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "model/fixtures/ModelTest.h"
#include "model/RuntimeError.h"

using namespace model;

namespace {

using namespace fixtures;

// Each row builds a model of two processes P and Q, each in its location 0
// with the edges the row gives them; the state is the initial state.
struct Row {
    const char* what;
    std::function<void(HandBuiltSystem&)> build;
    // Not looked at when throwsAt is set, so the false in those rows says nothing.
    bool enabled;
    std::optional<uint32_t> throwsAt = std::nullopt;  // CannotEvaluateExpression position
};

class UrgentSync : public ModelTest {};

TEST_F(UrgentSync, OnlyEnabledUrgentSynchronisationsCount) {
    // P's address is kept while Q is added, so this relies on the model not moving its process
    // specs as it grows.
    auto twoProcesses = [](HandBuiltSystem& m, ProcessSpec*& p, ProcessSpec*& q) {
        p = &m.process("P").locationsNamed(2);
        q = &m.process("Q").locationsNamed(2);
    };
    auto handshake = [&](bool urgent, bool senderGuard, bool receiverGuard) {
        // The returned function runs later, in the loop over the rows, when the parameters of
        // handshake are gone; it therefore captures by value. The other two builders do the same.
        return [=](HandBuiltSystem& m) {
            int c = m.channel("c", urgent);
            ProcessSpec *p, *q;
            twoProcesses(m, p, q);
            p->edge(0, 1).sendOn(c).guard(constant(senderGuard));
            q->edge(0, 1).receiveOn(c).guard(constant(receiverGuard));
        };
    };
    auto broadcast = [&](bool send, bool guard) {
        return [=](HandBuiltSystem& m) {
            int b = m.channel("b", true, true);
            ProcessSpec *p, *q;
            twoProcesses(m, p, q);
            // Only P gets an edge. A broadcast send needs no partner and is enabled by its guard
            // alone, while a receive cannot start anything without a sender.
            if (send)
                p->edge(0, 1).sendOn(b).guard(constant(guard));
            else
                p->edge(0, 1).receiveOn(b).guard(constant(guard));
        };
    };
    // c[i] over two urgent channels with i = 2: the synchronisation of the
    // edge that uses c[i] cannot be evaluated.
    auto outOfRange = [&](bool thrownBySender, bool guardOfThrowingEdge) {
        return [=](HandBuiltSystem& m) {
            int i = m.integer("i", 2);
            int c0 = m.channel("c[0]", true);
            int c1 = m.channel("c[1]", true);
            ProcessSpec *p, *q;
            twoProcesses(m, p, q);
            EdgeSpec& throwing = (thrownBySender ? p : q)->edge(0, 1);
            // The array has 2 channels, so its valid indices are 0 and 1 and i = 2 is one past the
            // end. The 77 is the position that the exception has to report, repeated in the
            // throwsAt of the rows. The set names both channels, negated when the edge receives.
            throwing.sync(channelArraySync(i, c0, 2, thrownBySender, 77),
                          thrownBySender ? std::set<int>{c0, c1} : std::set<int>{-c0, -c1});
            // With i = 2 the guard i <= 2 is true and i < 2 is false, so the guard yields just
            // what guardOfThrowingEdge says.
            throwing.guard(guardOfThrowingEdge ? compareInteger(i, Compare::LessEqual, 2)
                                               : compareInteger(i, Compare::Less, 2));
            // The partner uses c0 directly and gets no guard, which leaves the outcome to the
            // throwing edge.
            EdgeSpec& partner = (thrownBySender ? q : p)->edge(0, 1);
            if (thrownBySender)
                partner.receiveOn(c0);
            else
                partner.sendOn(c0);
        };
    };
    // The last four rows tie the failure to the guard: under a false guard the bad index must not
    // surface and the answer is plain false, under a true guard the exception must come out. This
    // holds for the sending and the receiving edge alike.
    Row rows[] = {
        {"no urgent channel", handshake(false, true, true), false},
        {"urgent handshake between two processes", handshake(true, true, true), true},
        {"sender's guard false", handshake(true, false, true), false},
        {"receiver's guard false", handshake(true, true, false), false},
        {"sender and receiver in one process",
         [](HandBuiltSystem& m) {
             // Both edges leave the same location of P. One process cannot be both ends of a
             // handshake, so nothing is enabled although the channel is urgent and both halves are
             // there.
             int c = m.channel("c", true);
             ProcessSpec& p = m.process("P").locationsNamed(2);
             m.process("Q").locationsNamed(1);
             p.edge(0, 1).sendOn(c);
             p.edge(0, 1).receiveOn(c);
         },
         false},
        {"urgent broadcast send, guard true", broadcast(true, true), true},
        {"urgent broadcast send, guard false", broadcast(true, false), false},
        {"urgent broadcast receive alone", broadcast(false, true), false},
        {"sender's sync fails under a false guard", outOfRange(true, false), false},
        {"receiver's sync fails under a false guard", outOfRange(false, false), false},
        {"sender's sync fails under a true guard", outOfRange(true, true), false, 77},
        {"receiver's sync fails under a true guard", outOfRange(false, true), false, 77},
    };
    for (const Row& row : rows) {
        // The global tables are shared between models, so they are emptied before each row builds
        // its own. By then the previous row's state has been released and its system handle has
        // gone out of scope.
        clearGlobalTables();
        HandBuiltSystem rowModel;
        row.build(rowModel);
        base::Handle<System> system = rowModel.buildPrepared();
        GlobalState* state = system->initialState();
        if (row.throwsAt) {
            try {
                state->urgentSyncEnabled();
                ADD_FAILURE() << row.what << ": no exception";
            } catch (const CannotEvaluateExpression& failure) {
                EXPECT_STREQ(failure.what(), "Array index out of range") << row.what;
                EXPECT_EQ(failure.getExpression(), *row.throwsAt) << row.what;
            }
        } else {
            EXPECT_EQ(state->urgentSyncEnabled(), row.enabled) << row.what;
        }
        state->release();
    }
}

TEST_F(UrgentSync, CommittedAndUrgentLocationsForbidDelay) {
    auto& p = model.process("P");
    p.location("plain");
    p.location("urgent").urgent();
    p.location("committed").committedLocation();
    base::Handle<System> system = model.build();
    struct Row {
        int location;
        // Committed implies committedOrUrgent but not the reverse: location 1, which is only
        // urgent, gives false and true.
        bool committed, committedOrUrgent;
    } rows[] = {{0, false, false}, {1, false, true}, {2, true, true}};
    for (const auto& row : rows) {
        GlobalState* state = makeState(*system, {row.location});
        EXPECT_EQ(state->hasCommitted(), row.committed) << row.location;
        EXPECT_EQ(state->hasCommittedOrUrgent(), row.committedOrUrgent) << row.location;
        state->release();
    }
}

}  // namespace
