// Random depth first near the top of the clock range: where the run a check
// found passes the top, the search again for a run within the range answers
// alike whatever the random order drew. That search goes breadth first, and
// a larger state met first may cover a smaller one whose own run stays
// within the range; shuffled as the random order shuffles successors, it
// met one now and then, and the same check answered the limit error on one
// run of the server and its trace on the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "server/CommandLoop.h"
#include "server/Server.h"
#include "tests/server/MemoryStreams.h"

namespace {

using server_test::Streams;

// P0 either resets x on a synchronisation (a!) over and over, which takes
// the clocks past the top, or passes through an urgent location; P1 answers
// a? into L2, whose invariant and guard `x == 318679773` lie within the
// range, and from L0 again. E<> (P1.L2 && !deadlock) holds at time 0, and
// A[] !deadlock fails at 318679773, both by runs within the range.
const char kNetwork[] = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>clock x, y, z;
int[0,2] n = 0;
chan a;
</declaration>
<template><name>P0</name>
<location id="p0l0"><name>L0</name></location>
<location id="p0l1"><name>L1</name></location>
<location id="p0l2"><name>L2</name><urgent/></location>
<init ref="p0l0"/>
<transition><source ref="p0l0"/><target ref="p0l1"/><label kind="assignment">n = 0</label></transition>
<transition><source ref="p0l1"/><target ref="p0l1"/><label kind="synchronisation">a!</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="p0l0"/><target ref="p0l1"/><label kind="guard">x == 226626155</label><label kind="assignment">n = 0</label></transition>
<transition><source ref="p0l1"/><target ref="p0l1"/><label kind="guard">y &gt; 381150392</label><label kind="assignment">y = 214440771</label></transition>
<transition><source ref="p0l0"/><target ref="p0l2"/><label kind="guard">x &lt;= 536870910</label><label kind="assignment">y = 0</label></transition>
<transition><source ref="p0l2"/><target ref="p0l1"/></transition>
</template>
<template><name>P1</name>
<location id="p1l0"><name>L0</name></location>
<location id="p1l1"><name>L1</name></location>
<location id="p1l2"><name>L2</name><label kind="invariant">x &lt;= 357913942</label></location>
<init ref="p1l0"/>
<transition><source ref="p1l2"/><target ref="p1l0"/><label kind="guard">x == 318679773</label></transition>
<transition><source ref="p1l0"/><target ref="p1l2"/><label kind="guard">y &lt; 178956971</label><label kind="synchronisation">a?</label></transition>
<transition><source ref="p1l1"/><target ref="p1l1"/><label kind="guard">y &lt;= 252666037</label></transition>
<transition><source ref="p1l1"/><target ref="p1l0"/><label kind="guard">x &gt;= 357913942</label><label kind="synchronisation">a?</label></transition>
</template>
<system>system P0, P1;</system>
</nta>
)";

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(RandomOrderWithinTheRange, ChecksWhoseFoundRunPassesTheTopAnswerWithTheirTraceWhateverTheDraws) {
    constexpr int kRounds = 12;
    std::string input = std::string("newXMLSystem2\n") + kNetwork + ".\nsetOptions\ntrace 1\norder 2\nreuse 0\n.\n";
    for (int round = 0; round < kRounds; ++round)
        input += "modelCheck\nE<> (P1.L2 && !(deadlock))\n.\nmodelCheck\nA[] !(deadlock)\n.\n";
    // The server draws from the process-wide generator it seeds at start;
    // each seed here is one such start.
    for (long seed = 1; seed <= 4; ++seed) {
        srand48(seed);
        Streams streams(input);
        {
            server::Server server(streams.channel());
            EXPECT_EQ(server::runCommandLoop(server), 0);
        }
        const std::string output = streams.output();
        EXPECT_EQ(occurrences(output, "Clock bounds too large"), 0u) << "seed " << seed << "\n" << output;
        // Each answer with its trace: T, then F.
        EXPECT_EQ(occurrences(output, "ok\nT\n"), static_cast<size_t>(kRounds)) << "seed " << seed;
        EXPECT_EQ(occurrences(output, "ok\nF\n"), static_cast<size_t>(kRounds)) << "seed " << seed;
        EXPECT_EQ(occurrences(output, "-1 0 \n"), 0u) << "seed " << seed;
    }
}

}  // namespace
