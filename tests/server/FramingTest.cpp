// The shared reply and input routines and the exception rule of the command
// loop, run over in-memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "server/CommandLoop.h"
#include "server/Protocol.h"
#include "server/Server.h"
#include "tests/server/MemoryStreams.h"

namespace {

using server_test::Streams;

// The closing dot follows the text directly, with no newline between, and is not doubled itself:
// "a.b\n." becomes "a..b\n." plus one more dot for the text's last, then the terminator, so three
// dots end the wire form.
TEST(PrintDotStuffed, DoublesEveryDotAndEndsTheField) {
    struct Case {
        const char* text;
        const char* wire;
    } cases[] = {{"1.0", "1..0.\n"}, {"", ".\n"}, {"a.b\n.", "a..b\n...\n"}, {"plain", "plain.\n"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        server::printDotStuffed(out, c.text);
        EXPECT_EQ(out.str(), c.wire) << c.text;
    }
}

// The blank belongs to each name, not between names, so an empty list gives the dot alone with no
// blank before it.
TEST(PrintNameList, EachNameThenABlankThenTheDot) {
    std::ostringstream two;
    server::printNameList(two, {"x", "y.z"});
    EXPECT_EQ(two.str(), "x y.z .\n");
    std::ostringstream none;
    server::printNameList(none, {});
    EXPECT_EQ(none.str(), ".\n");
}

TEST(ReadTextBlock, CollectsTextUpToTheDotLine) {
    struct Case {
        const char* input;
        bool complete;
        const char* text;
        // What must still be unread after the call, since the next command follows the block on
        // the same stream.
        const char* rest;
    } cases[] = {
        {"a\nb\n.\nnext\n", true, "a\nb\n", "next\n"},
        {"a\r\nb\r\n.\r\nnext\n", true, "a\nb\n", "next\n"},
        {".\nx\n.\n", true, ".\nx\n", ""},       // a first line "." is text
        {"a\nb\n", false, nullptr, ""},          // input ends before the terminator
        {"a\n.", false, nullptr, ""},            // the final "." lacks its newline
        {"a..b\n.\n", true, "a..b\n", ""},       // blocks are not dot-unstuffed
    };
    for (const Case& c : cases) {
        Streams streams(c.input);
        std::ostringstream text;
        EXPECT_EQ(server::readTextBlock(streams.in, text), c.complete) << c.input;
        // The incomplete cases hold null in `text`, which must not be compared with a string.
        if (c.complete) {
            EXPECT_EQ(text.str(), c.text) << c.input;
            std::string rest;
            // `ch` is an int so that a byte of 255 is not taken for EOF.
            for (int ch; (ch = std::getc(streams.in)) != EOF;) rest.push_back(static_cast<char>(ch));
            EXPECT_EQ(rest, c.rest);
        }
    }
}

// Leading blanks and whatever follows the digits are ignored; input with no digits, or a value
// outside int such as -2147483649, one below the minimum, throws.
TEST(ReadIntLine, AcceptsTheIntRangeOnly) {
    EXPECT_EQ(server::readIntLine("  -12abc"), -12);
    EXPECT_EQ(server::readIntLine("2147483647"), 2147483647);
    for (const char* bad : {"", "x", "99999999999", "-2147483649", "+"}) {
        EXPECT_THROW(server::readIntLine(bad), std::exception) << bad;
    }
}

// Command table of the exception-rule tests.
const server::CommandEntry* faultyLookup(const char* text, size_t length) {
    // Static because the caller gets a pointer into the table that outlives this call.
    static const server::CommandEntry entries[] = {
        {"oom", 0, [](server::Server&) { throw std::bad_alloc(); }},
        {"fault", 1, [](server::Server&) { throw std::runtime_error("broken invariant"); }},
        {"half", 2,
         [](server::Server& s) {
             // Written straight to the channel before the throw, so this part of the reply cannot
             // be withdrawn.
             std::fputs("ok\npartial\n", s.io.out);
             throw std::logic_error("late");
         }},
        {"quit", 7, nullptr},
    };
    for (const auto& entry : entries) {
        // Compares exactly `length` characters, so a prefix such as "oo" does not match "oom".
        if (std::string(entry.name) == std::string(text, length)) return &entry;
    }
    // Null makes the loop answer "Unknown command" and carry on.
    return nullptr;
}

TEST(CommandLoop, OutOfMemoryIsAnsweredAndTheLoopGoesOn) {
    Streams streams("oom\nunknown\nquit\n");
    server::Server server({streams.in, streams.out});
    EXPECT_EQ(server::runCommandLoop(server, faultyLookup), 0);
    std::string output = streams.output();
    // 31 is 5 characters of opening reply, 6 of "error\n" and 20 of the message line; the text
    // after that is left open.
    EXPECT_EQ(output.substr(0, 31), "ok\n.\nerror\nOut of memory. See \n");
    EXPECT_NE(output.find("for more information.\n.\nerror\nunknown: Unknown command\n.\n"), std::string::npos);
}

// The loop stops at the fault: "quit" gets no reply, and the status is 1 instead of 0.
TEST(CommandLoop, AnUnexpectedExceptionEndsWithStatusOne) {
    Streams streams("fault\nquit\n");
    server::Server server({streams.in, streams.out});
    EXPECT_EQ(server::runCommandLoop(server, faultyLookup), 1);
    EXPECT_EQ(streams.output(), "ok\n.\nerror\nCAUGHT EXCEPTION: broken invariant\n.\n");
}

TEST(CommandLoop, AnExceptionAfterPartOfAReplyFollowsThatPart) {
    Streams streams("half\n");
    server::Server server({streams.in, streams.out});
    EXPECT_EQ(server::runCommandLoop(server, faultyLookup), 1);
    EXPECT_EQ(streams.output(), "ok\n.\nok\npartial\nerror\nCAUGHT EXCEPTION: late\n.\n");
}

}  // namespace
