// A liveness check tests its states for deadlocks with zones alone: where
// every diagram node is too wide for the package, it finds its witness as
// where there is room, and the package refuses no node.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "server/CommandLoop.h"
#include "server/CommandTable.h"
#include "server/Server.h"
#include "tests/server/MemoryStreams.h"
#include "zones/CddTesting.h"

namespace {

using server_test::Streams;

// Stand-in commands that make every diagram node too wide, and lift that.
void narrowDiagrams(server::Server&) { zones::cddtest::setWidthLimit(1); }
void wideDiagrams(server::Server&) { zones::cddtest::setWidthLimit(0); }

const server::CommandEntry* lookupWithWidthLimits(const char* text, size_t length) {
    static const server::CommandEntry entries[] = {{"narrowDiagrams", 90, narrowDiagrams},
                                                   {"wideDiagrams", 91, wideDiagrams}};
    for (const server::CommandEntry& entry : entries)
        if (length == std::strlen(entry.name) && std::memcmp(text, entry.name, length) == 0) return &entry;
    return server::lookupCommand(text, length);
}

// A (x <= 10) with a self-loop on x >= 5 that resets x.
const char kSelfLoop[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x;</declaration>\n"
    "<template>\n<name>P</name>\n"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 10</label></location>\n"
    "<init ref=\"a\"/>\n"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 5</label>"
    "<label kind=\"assignment\">x = 0</label></transition>\n"
    "</template>\n<system>system P;</system>\n</nta>\n";

TEST(LivenessDiagrams, DeadlockTestsNeedNoDiagram) {
    // The package would report a refused node on its diagnostics stream.
    std::FILE* diagnostics = std::tmpfile();
    ASSERT_NE(diagnostics, nullptr);
    zones::cddtest::setDiagnostics(diagnostics);
    const std::string check = "modelCheck\nE[] P.A\n.\n";
    Streams streams(std::string("newXMLSystem2\n") + kSelfLoop + ".\nnarrowDiagrams\n" + check + "wideDiagrams\n" +
                    check);
    {
        server::Server server(streams.channel());
        EXPECT_EQ(server::runCommandLoop(server, lookupWithWidthLimits), 0);
    }
    zones::cddtest::setWidthLimit(0);
    zones::cddtest::setDiagnostics(nullptr);
    EXPECT_EQ(std::ftell(diagnostics), 0);
    std::fclose(diagnostics);
    const std::string found = "ok\nT\n-1 0 \n";
    const std::string output = streams.output();
    ASSERT_GE(output.size(), 2 * found.size());
    EXPECT_EQ(output.substr(output.size() - 2 * found.size()), found + found);
}

}  // namespace
