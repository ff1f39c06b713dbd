/*
 * Looks commands up by text and explicit length, and checks that exact names give their number and
 * handler while slightly different ones give null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/CommandTable.h"

namespace {

TEST(CommandTable, FindsEveryCommandWithItsNumber) {
    struct Case {
        const char* name;
        int number;
        bool ends;
    } cases[] = {{"newXMLSystem2", 0, false}, {"syntaxCheck", 1, false}, {"getInitialState", 2, false},
                 {"getTransitions", 3, false}, {"modelCheck", 4, false},   {"setOptions", 5, false},
                 {"startState", 6, false},     {"quit", 7, true},          {"version", 8, false},
                 {"getOptionsInfo", 10, false}};
    for (const Case& c : cases) {
        const server::CommandEntry* entry = server::lookupCommand(c.name, std::strlen(c.name));
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->number, c.number);
        // A null handler marks the command that ends the session; of the names listed, quit alone
        // has none.
        EXPECT_EQ(entry->handler == nullptr, c.ends) << c.name;
    }
}

TEST(CommandTable, RejectsNearMisses) {
    for (const char* line : {"Quit", "quit ", "versio", "versionX", "getinitialstate", "qui", "setOptionsInfo.."}) {
        EXPECT_EQ(server::lookupCommand(line, std::strlen(line)), nullptr) << line;
    }
    // A name with an embedded NUL is not the name before it.
    std::string withNul("quit\0x", 6);
    // The length passed is 6, covering the NUL and the x; a comparison that stopped at the NUL
    // would see the four letters of quit and match.
    EXPECT_EQ(server::lookupCommand(withNul.data(), withNul.size()), nullptr);
}

}  // namespace
