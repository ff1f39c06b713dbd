// The server state across commands, run in this process so that the model
// record, the checker and the state pools can be looked at between them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "model/StatePoolAudit.h"
#include "model/System.h"
#include "search/deadlock/DeadlockedZones.h"
#include "server/CommandLoop.h"
#include "server/Commands.h"
#include "server/ModelReply.h"
#include "server/ProtocolError.h"
#include "server/Server.h"
#include "tests/model/fixtures/PoolAccounting.h"
#include "tests/server/ManyDeadlockedZones.h"
#include "tests/server/MemoryStreams.h"
#include "verifier/ModelChecker.h"

namespace {

using server::Server;
using server_test::Streams;

// One clock x, one integer i; P goes from A (x <= 5) to B when x >= 2,
// setting i to 1 and resetting x.
const std::string kModel =
    "<nta><declaration>clock x; int i;</declaration>"
    "<template><name>P</name>"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 5</label></location>"
    "<location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= 2</label>"
    "<label kind=\"assignment\">i = 1, x = 0</label></transition>"
    "</template><system>system P;</system></nta>\n";
const std::string kModelReply = "ok\n.\n1\ni .\nt(0) x .\nP\nP\n.\n.\n";
const std::string kFound = "ok\nT\n-1 0 \n";

// A text block: the text on lines of its own, then the line ".".
std::string block(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    return text + ".\n";
}

// kModel with the guard on a clock it does not declare.
std::string modelWithAnError() {
    std::string text = kModel;
    text.replace(text.find("x &gt;= 2"), 1, "y");
    return text;
}

// A server over in-memory streams whose input holds every block the
// commands of a test read, in order.
class Session {
public:
    explicit Session(const std::string& input) : streams_(input), server_(streams_.channel()) {}

    Server& server() { return server_; }

    // Runs one command and answers what it wrote, an error reply of the
    // command loop included.
    std::string run(const std::function<void(Server&)>& command) {
        const size_t before = streams_.output().size();
        try {
            command(server_);
        } catch (const ProtocolError& error) {
            std::fprintf(streams_.out, "error\n%s\n.\n", error.what());
        } catch (const InputError& error) {
            std::fprintf(streams_.out, "error\n%s\n.\n", error.what());
        }
        return streams_.output().substr(before);
    }
    std::string run(void (*command)(Server&)) { return run(std::function<void(Server&)>(command)); }

private:
    Streams streams_;
    Server server_;
};

int cannotOpen(const char*, VORN::TimedAutomataSystem&, bool) { return -1; }

// Whatever goes wrong with a new model, the one loaded before stays current
// (the same record) and answers the next check.
TEST(ServerState, AFailedLoadKeepsThePreviousModel) {
    const struct {
        const char* name;
        std::string document;
        server::XmlLoader loader;
        std::string reply;
    } cases[] = {
        {"a document that cannot be opened", "<nta/>\n", cannotOpen,
         "error\nCAUGHT EXCEPTION: Cannot read XML document\n.\n"},
        {"a fault in the structure", "<foo/>\n", nullptr, "error\nCAUGHT EXCEPTION: Unknown tag in XML file\n.\n"},
        {"a model with errors", modelWithAnError(), nullptr,
         "ok\nerror\n/nta/template[1]/transition[1]/label[1].\n1 1 1 2\nUnknown identifier: y.\n.\n0\n"},
        {"a model whose text fails to compile",
         "<nta><template><name>P</name><parameter>const int N</parameter><declaration>int[0, 10 / N] v;</declaration>"
         "<location id=\"a\"/><init ref=\"a\"/></template><instantiation>Q = P(0);</instantiation>"
         "<system>system Q;</system></nta>\n",
         nullptr, "ok\nerror\n/nta/template[1]/declaration.\n1 8 1 9\nDivision by zero.\n.\n0\n"},
        {"a model too large to compile",
         "<nta><declaration>clock c[300];</declaration><template><name>P</name>"
         "<location id=\"a\"/><init ref=\"a\"/></template><system>system P;</system></nta>\n",
         nullptr, "error\nCAUGHT EXCEPTION: Cannot handle systems with more than 254 clocks\n.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(block(kModel) + block(c.document) + block("E<> P.B"));
        ASSERT_EQ(session.run(server::newXMLSystem2), kModelReply);
        const VORN::TimedAutomataSystem* loaded = session.server().currentSystem();
        const std::string reply = session.run([&](Server& server) {
            if (c.loader != nullptr) {
                server::newXMLSystem2(server, c.loader);
            } else {
                server::newXMLSystem2(server);
            }
        });
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(session.server().currentSystem(), loaded);
        EXPECT_FALSE(session.server().hasModelChecker());
        EXPECT_EQ(session.run(server::modelCheck), kFound);
    }
}

// A request's mistakes are answered and then taken out of the model record
// again, so that the record is as it was loaded.
TEST(ServerState, ARequestLeavesTheModelRecordAsLoaded) {
    const char* requests[] = {"E<> P.C", "E<> (P.B", "E[] deadlock", "E<> P.B\nE<> P.A", "E<> P.B"};
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        Session session(block(kModel) + block(request) + block("E<> P.B"));
        ASSERT_EQ(session.run(server::newXMLSystem2), kModelReply);
        session.run(server::modelCheck);
        const VORN::TimedAutomataSystem& record = *session.server().currentSystem();
        EXPECT_TRUE(record.getErrors().empty());
        EXPECT_TRUE(record.getWarnings().empty());
        EXPECT_EQ(session.run(server::modelCheck), kFound);
    }
}

// A deadlocked part too large to answer is an error reply; the search it
// ended is never continued, and it holds no state of the pools. In C the
// two deadlock atoms of one clause cut the state into its deadlocked parts,
// of which there are too many.
TEST(ServerState, AFailedSearchIsAnsweredAndTheNextOneStartsAfresh) {
    fixtures::PoolAccounting pools;
    Session session(block(server_test::kManyDeadlockedZones) + "reuse 1\n.\n" +
                    block("E<> deadlock && not deadlock") + block("E<> P.B"));
    ASSERT_EQ(session.run(server::newXMLSystem2), server_test::kManyDeadlockedZonesLoaded);
    ASSERT_EQ(session.run(server::setOptions), "ok\n.\n");
    EXPECT_EQ(session.run(server::modelCheck),
              std::string("error\n") + search::kDeadlockTooLarge + "\n.\n");
    EXPECT_EQ(session.run(server::modelCheck), kFound);
    ASSERT_TRUE(session.server().hasModelChecker());
    EXPECT_FALSE(session.server().currentChecker()->continuedSearch());
    // The current state and the state the checker keeps as its start.
    if (fixtures::PoolAccounting::kActive) pools.expectOutstanding(2);
    session.server().dropModelChecker();
    if (fixtures::PoolAccounting::kActive) pools.expectOutstanding(0);
}

// Sees what the server had published when the checker's System frees its
// first pooled block.
class OutputAtRelease : public fixtures::PoolAccounting {
public:
    explicit OutputAtRelease(const Streams& streams) : streams_(streams) {}
    void freeing(model::System& system, model::GlobalState* state) override {
        if (!seen_) published = streams_.published();
        seen_ = true;
        PoolAccounting::freeing(system, state);
    }
    std::string published;

private:
    const Streams& streams_;
    bool seen_ = false;
};

// The last reply reaches the client before the checker is released, so that
// a fault while releasing cannot take it along.
TEST(CommandLoop, TheLastReplyIsOutBeforeTheCheckerGoes) {
    if (!fixtures::PoolAccounting::kActive) GTEST_SKIP() << "the state pools report only in checked builds";
    Streams streams("newXMLSystem2\n" + block(kModel) + "modelCheck\n" + block("E<> P.B"));
    OutputAtRelease audit(streams);
    Server server(streams.channel());
    EXPECT_EQ(server::runCommandLoop(server), 0);
    const std::string ending = kFound;
    ASSERT_GE(audit.published.size(), ending.size());
    EXPECT_EQ(audit.published.substr(audit.published.size() - ending.size()), ending);
}

}  // namespace
