// Replies composed in memory by the writers that speak std::ostream go out on
// the server's channel in the order the handler wrote them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/fixtures/ModelTest.h"
#include "server/ReplyBuffer.h"
#include "tests/server/MemoryStreams.h"

using namespace model;

namespace {

using server_test::Streams;

class ReplyBufferTest : public fixtures::ModelTest {};

TEST_F(ReplyBufferTest, ComposedTextGoesOutWholeBehindWhatWasWrittenBefore) {
    const int x = model.clock("x");
    model.integer("i", 3);
    model.process("P").locationsNamed(2);
    base::Handle<System> system = model.buildPrepared();
    GlobalState* state = fixtures::makeState(*system, {1}, {3});
    ASSERT_TRUE(fixtures::setZone(*state, {fixtures::atMost(x, 0, 4)}));
    std::ostringstream alone;
    state->writeTo(alone, true);

    Streams streams("");
    std::fputs("ok\n", streams.out);
    server::ReplyBuffer reply;
    reply << "T\n" << 1 << ' ' << 0 << '\n';
    state->writeTo(reply.text(), true);
    EXPECT_EQ(streams.output(), "ok\n");

    reply.sendTo(streams.out);
    std::fputs(".\n", streams.out);
    EXPECT_EQ(streams.output(), "ok\nT\n1 0\n" + alone.str() + ".\n");

    // What was sent is gone from the buffer.
    reply.sendTo(streams.out);
    EXPECT_EQ(streams.output(), "ok\nT\n1 0\n" + alone.str() + ".\n");
    state->release();
}

}  // namespace
