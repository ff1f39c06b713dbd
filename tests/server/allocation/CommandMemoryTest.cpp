// Replies under a lack of memory: each is whole or replaced, whole, by the
// out-of-memory reply, and the server goes on as before. This binary
// replaces the allocation functions (tests/support), which is why it is a
// test binary of its own; its limits work alike in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "server/CommandLoop.h"
#include "server/CommandTable.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"
#include "tests/server/MemoryStreams.h"
#include "tests/support/CountingAllocation.h"

using server_test::Streams;
using testing_support::AllocationLimit;
using testing_support::allocationCount;
using testing_support::bytesInUse;

namespace {

const std::string kOutOfMemory =
    "error\nOut of memory. See \nthe README of the ZELKOR server\nfor more information.\n.\n";

// ---- a command loop with one command under a limit ----

// The limit the command named `limitedName` runs under (in its run after
// `runsBefore` others only, ending with it, before the loop answers): every
// allocation after the first `allowed` ones is refused or, with `room` at 0
// or above, every allocation past `room` more bytes in use.
struct CommandLimit {
    const char* limitedName = "";
    long allowed = -1;
    long long room = -1;
    int runsBefore = 0;
};

CommandLimit limitInForce;
const server::CommandEntry* limitedCommand = nullptr;
// What the limited command did: allocations made, allocations refused.
long commandAllocations = 0;
long commandRefusals = 0;

void runLimited(server::Server& server) {
    const server::CommandEntry* command = limitedCommand;
    limitInForce.limitedName = "";
    const long before = allocationCount();
    const AllocationLimit limit = limitInForce.room >= 0
                                      ? AllocationLimit::onBytesInUse(bytesInUse() + limitInForce.room)
                                      : AllocationLimit::afterAllocations(limitInForce.allowed);
    struct Tally {
        const AllocationLimit& limit;
        long before;
        ~Tally() {
            commandAllocations = allocationCount() - before;
            commandRefusals = limit.refusals();
        }
    } tally{limit, before};
    command->handler(server);
}

const server::CommandEntry* limitingLookup(const char* text, size_t length) {
    static const server::CommandEntry limited{"limited", 0, runLimited};
    const server::CommandEntry* entry = server::lookupCommand(text, length);
    if (entry == nullptr || entry->handler == nullptr || std::string(text, length) != limitInForce.limitedName)
        return entry;
    if (limitInForce.runsBefore-- > 0) return entry;
    limitedCommand = entry;
    return &limited;
}

// The whole output of a server that runs `input`, the first `limited`
// command under `limit`.
std::string runSession(const std::string& input, const CommandLimit& limit) {
    limitInForce = limit;
    commandAllocations = 0;
    commandRefusals = 0;
    Streams streams(input);
    server::Server server(streams.channel());
    EXPECT_EQ(server::runCommandLoop(server, limitingLookup), 0);
    return streams.output();
}

std::string block(const std::string& command, std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    return command + "\n" + text + ".\n";
}

const std::string kGreeting = "ok\n.\n";

// P: A, where x stays below 4, then B once x has passed 1, counting in i;
// Q, an instance of a template with a parameter, which a syntax check lists
// with its argument.
const std::string kModel =
    "<nta><declaration>clock x; int[0,3] i;</declaration>"
    "<template><name>P</name>"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt; 4</label></location>"
    "<location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 1</label>"
    "<label kind=\"assignment\">i++</label></transition></template>"
    "<template><name>T</name><parameter>const int k</parameter>"
    "<location id=\"c\"><name>C</name></location><init ref=\"c\"/></template>"
    "<system>Q = T(2 + 1); system P, Q;</system></nta>\n";

// One location whose only edge selects one of 10,000 values: 10,000
// transitions to write.
const std::string kManyTransitions =
    "<nta><template><name>P</name><location id=\"a\"><name>A</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"select\">k : int[0,9999]</label>"
    "</transition></template><system>system P;</system></nta>\n";

// A command that runs out of memory late: the commands before it, the
// limited command's name and text, the commands after it, and what those
// answer when the limited one failed (empty: as when it did not).
struct LateFailure {
    const char* label;
    std::string before;
    const char* limited;
    std::string command;
    std::string after;
    std::string afterFailure;
};

TEST(CommandMemory, ACommandThatRunsOutAtItsEndIsAnsweredOutOfMemoryAlone) {
    // Composing the reply and installing what the command made come last:
    // the last allocations of each command are refused in turn.
    constexpr long kLastAllocations = 300;
    const std::string check = block("modelCheck", "E<> P.B");
    const LateFailure cases[] = {
        {"load", "", "newXMLSystem2", block("newXMLSystem2", kModel), check, "error\nNo system received\n.\n"},
        {"syntax check", "", "syntaxCheck", block("syntaxCheck", kModel), "version\n", ""},
        {"check with a trace", block("setOptions", "trace 1") + block("newXMLSystem2", kModel), "modelCheck", check,
         check, ""},
    };
    for (const LateFailure& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string input = c.before + c.command + c.after;
        // Counted on the second run: the first fills what the process keeps
        // across models (shared constants).
        runSession(input, {c.limited, -1, -1});
        const std::string whole = runSession(input, {c.limited, -1, -1});
        ASSERT_EQ(commandRefusals, 0);
        const long allocations = commandAllocations;
        ASSERT_GT(allocations, 0);
        // The parts of the whole output: before the command, and after its reply.
        const std::string prefix = c.before.empty() ? kGreeting : runSession(c.before, {});
        const std::string afterWhole = whole.substr(runSession(c.before + c.command, {}).size());
        const std::string afterFailure = c.afterFailure.empty() ? afterWhole : c.afterFailure;
        // A run may need an allocation or two fewer than the counted one:
        // interned edge arrays are found by the edges' addresses, which the
        // heap need not give out alike in every run. Such a run that fits
        // its limit is answered whole; nearly every run must be refused.
        long fittingRuns = 0;
        const long firstAllowed = std::max(0L, allocations - kLastAllocations);
        for (long allowed = firstAllowed; allowed < allocations; ++allowed) {
            const std::string output = runSession(input, {c.limited, allowed, -1});
            if (commandRefusals == 0) {
                ++fittingRuns;
                ASSERT_EQ(output, whole) << "after " << allowed << " allocations";
                continue;
            }
            ASSERT_EQ(output, prefix + kOutOfMemory + afterFailure) << "after " << allowed << " allocations";
        }
        EXPECT_LE(fittingRuns, 2) << "of " << allocations - firstAllowed << " runs";
    }
}

TEST(CommandMemory, ATransitionReplyThatCannotGrowIsNeverSentInPart) {
    const std::string load = block("newXMLSystem2", kManyTransitions);
    const std::string transitions = "getTransitions\n0\n.\n.\n.\n";
    const std::string initial = "getInitialState\n";
    const std::string loaded = runSession(load, {});
    // The second time: the first interns the transitions' edges, which stay while the model does.
    const std::string once = runSession(load + transitions, {});
    const std::string initialReply = runSession(load + initial, {}).substr(loaded.size());
    ASSERT_GT(once.size(), loaded.size() + 200000) << "the reply is large";
    // Room for everything but the reply's text.
    const std::string output =
        runSession(load + transitions + transitions + initial, {"getTransitions", -1, 256 << 10, 1});
    EXPECT_GT(commandRefusals, 0);
    // Compared without a diff, which a reply this long would make huge.
    const std::string expected = once + kOutOfMemory + initialReply;
    const size_t differs = std::mismatch(output.begin(), output.end(), expected.begin(), expected.end()).first -
                           output.begin();
    EXPECT_TRUE(output == expected) << "first difference at byte " << differs << " of " << output.size()
                                    << ": " << output.substr(differs, 80);
}

TEST(CommandMemory, ABlockThatCannotBeReadWholeIsNeverTakenInPart) {
    // Cut after its first clause, the property would hold.
    const std::string longProperty = "E<> P.A" + std::string(1 << 20, ' ') + "&& x > 5";
    const std::string longModel = kModel + "<!--" + std::string(1 << 20, ' ') + "-->\n";
    const std::string load = block("newXMLSystem2", kModel);
    const std::string loaded = runSession(load, {});
    const std::string check = block("modelCheck", "E<> P.B");
    const std::string checked = runSession(load + check, {}).substr(loaded.size());
    const struct {
        const char* command;
        std::string text;
        int runsBefore;
    } cases[] = {{"modelCheck", longProperty, 0}, {"syntaxCheck", longModel, 0}, {"newXMLSystem2", longModel, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string output =
            runSession(load + block(c.command, c.text) + check, {c.command, -1, 256 << 10, c.runsBefore});
        EXPECT_GT(commandRefusals, 0);
        // No line of the block is read as a command; the model stays.
        EXPECT_EQ(output, loaded + kOutOfMemory + checked);
    }
}

// Bytes in use when the failing command starts, and when the command after
// it starts.
long long bytesAtFailure = 0;
long long bytesAfterFailure = 0;

const server::CommandEntry* measuringLookup(const char* text, size_t length) {
    static const server::CommandEntry failing{"failing", 0, [](server::Server&) {
                                                  bytesAtFailure = bytesInUse();
                                                  throw std::bad_alloc();
                                              }};
    static const server::CommandEntry measure{"measure", 0,
                                              [](server::Server&) { bytesAfterFailure = bytesInUse(); }};
    const std::string name(text, length);
    if (name == "failing") return &failing;
    if (name == "measure") return &measure;
    return server::lookupCommand(text, length);
}

// C counts n up in A, 100,000 steps: a search of as many states.
const std::string kCountingChain =
    "<nta><declaration>int[0,100000] n;</declaration><template><name>C</name>"
    "<location id=\"a\"><name>A</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">n &lt; 100000</label>"
    "<label kind=\"assignment\">n++</label></transition></template><system>system C;</system></nta>\n";

TEST(CommandMemory, RunningOutOfMemoryLetsGoOfTheSearchKeptForLater) {
    // With reuse the checker keeps the search after the check, to continue
    // it later.
    Streams streams(block("setOptions", "reuse 1") + block("newXMLSystem2", kCountingChain) +
                    block("modelCheck", "A[] n >= 0") + "failing\nmeasure\n" + block("modelCheck", "E<> n == 3"));
    server::Server server(streams.channel());
    EXPECT_EQ(server::runCommandLoop(server, measuringLookup), 0);
    const std::string output = streams.output();
    EXPECT_EQ(output.substr(output.size() - kOutOfMemory.size() - 11), kOutOfMemory + "ok\nT\n-1 0 \n");
    EXPECT_GT(bytesAtFailure - bytesAfterFailure, 1 << 20) << "the search's lists are gone";
}

// Bytes in use at each "measure" command of a session run by
// runMeasuredSession, whose other commands are those of runSession.
std::vector<long long> measurements;

const server::CommandEntry* measuringLimitingLookup(const char* text, size_t length) {
    static const server::CommandEntry measure{"measure", 0,
                                              [](server::Server&) { measurements.push_back(bytesInUse()); }};
    if (std::string(text, length) == "measure") return &measure;
    return limitingLookup(text, length);
}

std::string runMeasuredSession(const std::string& input, const CommandLimit& limit) {
    measurements.clear();
    limitInForce = limit;
    Streams streams(input);
    server::Server server(streams.channel());
    EXPECT_EQ(server::runCommandLoop(server, measuringLimitingLookup), 0);
    return streams.output();
}

TEST(CommandMemory, ASearchNoCheckCanContinueGoesWithItsCommand) {
    // What the chain's search takes beyond the model; and what a search
    // done may leave: the interned copy of the chain's step.
    constexpr long long kSearchBytes = 1 << 20;
    constexpr long long kSlack = 1024;
    for (const int reuse : {0, 1}) {
        SCOPED_TRACE("reuse " + std::to_string(reuse));
        const std::string input = block("setOptions", "reuse " + std::to_string(reuse)) +
                                  block("newXMLSystem2", kCountingChain) + "measure\n" +
                                  block("modelCheck", "A[] n >= 0") + "measure\n";
        const std::string output = runMeasuredSession(input, {});
        EXPECT_EQ(output.substr(output.size() - 11), "ok\nT\n-1 0 \n");
        ASSERT_EQ(measurements.size(), 2u);
        if (reuse == 0)
            EXPECT_LT(measurements[1] - measurements[0], kSlack) << "bytes kept after the check";
        else
            EXPECT_GT(measurements[1] - measurements[0], kSearchBytes) << "bytes kept after the check";
    }
}

TEST(CommandMemory, TransitionsThatRanOutLeaveNothingOfThemBehind) {
    // The start state compiles the model anew, and with it the process
    // starts afresh: nothing of the first transitions is left.
    const std::string load = block("newXMLSystem2", kManyTransitions);
    const std::string transitions = "getTransitions\n0\n.\n.\n.\n";
    const std::string restart = "startState\n0\n.\n.\n.\n";
    const std::string output = runMeasuredSession(load + transitions + restart + "measure\n" + transitions +
                                                      "measure\n",
                                                  {"getTransitions", -1, 512 << 10, 1});
    ASSERT_GT(commandRefusals, 0);
    EXPECT_EQ(output.substr(output.size() - kOutOfMemory.size()), kOutOfMemory);
    ASSERT_EQ(measurements.size(), 2u);
    // Each of the 10,000 transitions met had a copy of its edges of its own.
    EXPECT_LT(measurements[1] - measurements[0], 1024) << "bytes kept by transitions that ran out of memory";
}

// The limit that "limit" sets for all later commands, until "unlimit":
// room for a search beyond what the server holds, far less than the chain
// below takes.
std::unique_ptr<AllocationLimit> sessionLimit;

void limitSession(server::Server&) {
    sessionLimit.reset(new AllocationLimit(AllocationLimit::onBytesInUse(bytesInUse() + (32 << 20))));
}

const server::CommandEntry* sessionLimitLookup(const char* text, size_t length) {
    static const server::CommandEntry limit{"limit", 0, limitSession};
    static const server::CommandEntry unlimit{"unlimit", 0, [](server::Server&) { sessionLimit.reset(); }};
    const std::string name(text, length);
    if (name == "limit") return &limit;
    if (name == "unlimit") return &unlimit;
    return server::lookupCommand(text, length);
}

std::string runLimitedSession(const std::string& input) {
    Streams streams(input);
    server::Server server(streams.channel());
    EXPECT_EQ(server::runCommandLoop(server, sessionLimitLookup), 0);
    sessionLimit.reset();
    return streams.output();
}

TEST(CommandMemory, AfterASearchRanOutTheNextSmallCommandsWorkUnderTheSameLimit) {
    // C0 counts n up a million steps in the urgent location A, then steps to
    // E: every search for E walks the whole chain.
    const std::string chain =
        "<nta><declaration>int[0,1000000] n;</declaration><template><name>C</name>"
        "<location id=\"a\"><name>A</name><urgent/></location><location id=\"e\"><name>E</name></location>"
        "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
        "<label kind=\"guard\">n &lt; 1000000</label><label kind=\"assignment\">n++</label></transition>"
        "<transition><source ref=\"a\"/><target ref=\"e\"/><label kind=\"guard\">n == 1000000</label>"
        "</transition></template><system>C0 = C(); system C0;</system></nta>\n";
    // A check with a trace, a syntax check and a property with a mistake.
    const std::string small = block("modelCheck", "E<> n == 3") + block("syntaxCheck", kModel) +
                              block("modelCheck", "E<> (n == 3");
    for (const int trace : {0, 1, 2}) {
        const std::string load =
            block("setOptions", "trace " + std::to_string(trace)) + block("newXMLSystem2", chain);
        const std::string loaded = runSession(load, {});
        const std::string answered = runSession(load + small, {}).substr(loaded.size());
        for (const char* property : {"E<> C0.E", "A[] !C0.E", "E[] !C0.E", "A<> C0.E", "C0.A --> C0.E"}) {
            SCOPED_TRACE(std::string(property) + ", trace " + std::to_string(trace));
            const std::string output =
                runLimitedSession(load + "limit\n" + block("modelCheck", property) + small + "unlimit\n");
            EXPECT_EQ(output, loaded + kOutOfMemory + answered);
        }
    }
}

TEST(ReplyBuffer, ATextThatCannotGrowIsNeverSentInPart) {
    Streams streams("");
    server::ReplyBuffer reply;
    reply << "ok\n";
    {
        const AllocationLimit limit = AllocationLimit::onBytesInUse(bytesInUse() + (16 << 10));
        for (int k = 0; k < 100000; ++k) reply << k << '\n';
        EXPECT_GT(limit.refusals(), 0);
    }
    EXPECT_THROW(reply.sendTo(streams.out), std::bad_alloc);
    EXPECT_EQ(streams.output(), "");
}

}  // namespace
