// The syntaxCheck reply and the error list, over loaders that stand in for
// the model reader: each fills the record by hand or fails as a load can.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "lang/TypeException.h"
#include "lang/xml/XmlStructureError.h"
#include "server/CommandLoop.h"
#include "server/Commands.h"
#include "server/ModelReply.h"
#include "server/ProtocolError.h"
#include "server/Server.h"
#include "tests/server/MemoryStreams.h"


namespace {

using VORN::TimedAutomataSystem;

using server_test::Streams;

std::string runSyntaxCheck(const std::string& input, server::XmlLoader loader) {
    Streams streams(input);
    server::Server server(streams.channel());
    server::syntaxCheck(server, loader);
    return streams.output();
}

// Two lines of "/nta/declaration" text at positions 0 and 10.
void addDeclarationLines(TimedAutomataSystem& system) {
    system.recordPosition(0, 0, 1, "/nta/declaration");
    system.recordPosition(10, 10, 2, "/nta/declaration");
}

std::string lastText;
bool lastSyntax = false;

int errorsAndWarnings(const char* text, TimedAutomataSystem& system, bool newSyntax) {
    lastText = text;
    lastSyntax = newSyntax;
    addDeclarationLines(system);
    system.recordWarning(1, 2, "w.1");
    system.recordError(4, 12, "first");
    system.recordError(10, 10, "Duplicate definition of _%s..%n");
    return 0;
}

TEST(SyntaxCheck, ModelErrorsComeBeforeWarningsAndEndTheReplyWithZero) {
    EXPECT_EQ(runSyntaxCheck("<nta>\r\nline 2\n.\nversion\n", errorsAndWarnings),
              "ok\n"
              "error\n/nta/declaration.\n1 5 2 3\nfirst.\n"
              "error\n/nta/declaration.\n2 1 2 1\nDuplicate definition of _%s....%n.\n"
              "warning\n/nta/declaration.\n1 2 1 3\nw..1.\n"
              ".\n0\n");
    // The loader gets the text of the block, carriage returns removed, in the new syntax.
    EXPECT_EQ(lastText, "<nta>\nline 2\n");
    EXPECT_TRUE(lastSyntax);
}

// A template T with parameters p0 ... p19 in that order, whose symbols are
// made last to first, so that their addresses do not follow their order;
// an instance I binds every other one, and the system line holds I and U.
int instancesWithArguments(const char*, TimedAutomataSystem& system, bool) {
    addDeclarationLines(system);
    system.recordWarning(0, 1, "only a warning");
    VORN::scope_t parameters = VORN::scope_t::create();
    std::vector<VORN::scope_t> single(20);
    for (int i = 19; i >= 0; --i) {
        single[static_cast<size_t>(i)] = VORN::scope_t::create();
        // Appended rather than "p" + ...: GCC 12 warns falsely (-Wrestrict) about that form in optimised builds.
        std::string name = "p";
        name += std::to_string(i);
        single[static_cast<size_t>(i)].addSymbol(name, VORN::typedesc_t::INT, nullptr);
    }
    for (const VORN::scope_t& scope : single) parameters.add(scope);
    VORN::automaton_t* tmpl = system.newTemplate("T", VORN::scope_t::create(), parameters);
    VORN::instantiation_t* instance = system.newInstance("I", tmpl);
    for (uint32_t i = 0; i < 20; i += 2) {
        instance->arguments[parameters.getSymbol(i)] = VORN::expression_t::createConstant({0, 1}, static_cast<int32_t>(i));
    }
    VORN::automaton_t* plain = system.newTemplate("U", VORN::scope_t::create(), VORN::scope_t::create());
    (void)plain;
    for (const char* name : {"I", "U"}) {
        VORN::symbolref_t symbol;
        system.getGlobals().frame.resolve(name, symbol);
        system.newProcess(symbol);
    }
    return 0;
}

TEST(SyntaxCheck, AModelWithoutErrorsListsItsInstancesWithArgumentsInDeclarationOrder) {
    std::string arguments;  // appended, for the same GCC 12 warning
    for (int i = 0; i < 20; i += 2) arguments.append("p").append(std::to_string(i)).append("\n").append(std::to_string(i)).append(".\n");
    EXPECT_EQ(runSyntaxCheck("x\n.\n", instancesWithArguments),
              "ok\nwarning\n/nta/declaration.\n1 1 1 2\nonly a warning.\n.\n"
              "1\n.\n.\n"
              "I\nT\n" + arguments + ".\n"
              "U\nU\n.\n"
              ".\n");
}

int fillsThenFailsStructurally(const char*, TimedAutomataSystem& system, bool) {
    addDeclarationLines(system);
    system.recordError(0, 1, "an error recorded before the fault");
    system.newTemplate("T", VORN::scope_t::create(), VORN::scope_t::create());
    throw VORN::XmlStructureError("Missing source element");
}
int cannotOpen(const char*, TimedAutomataSystem&, bool) { return -1; }
int textTooLarge(const char*, TimedAutomataSystem& system, bool) {
    addDeclarationLines(system);
    throw VORN::TypeException("%s", "Model text too large");
}

TEST(SyntaxCheck, ALoadThatFailsAsAWholeIsAnsweredAloneAndTheServerGoesOn) {
    const struct {
        server::XmlLoader loader;
        const char* reply;
    } cases[] = {
        {fillsThenFailsStructurally, "error\nCAUGHT EXCEPTION: Missing source element\n.\n"},
        {cannotOpen, "error\nCAUGHT EXCEPTION: Cannot read XML document\n.\n"},
        {textTooLarge, "error\nCAUGHT EXCEPTION: Model text too large\n.\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(runSyntaxCheck("<nta>\n.\n", c.loader), c.reply);
}

// A command table in which syntaxCheck uses the loader that throws a
// TypeException out of its parse.
void syntaxCheckTooLarge(server::Server& server) { server::syntaxCheck(server, textTooLarge); }
const server::CommandEntry* lookupWithStandIn(const char* text, size_t length) {
    static const server::CommandEntry entry = {"syntaxCheck", 1, syntaxCheckTooLarge};
    if (length == std::strlen(entry.name) && std::memcmp(text, entry.name, length) == 0) return &entry;
    return server::lookupCommand(text, length);
}

TEST(SyntaxCheck, ACommandLoopAnswersTheNextCommandAfterAFailedLoad) {
    Streams streams("syntaxCheck\n<nta>\n.\nversion\n");
    server::Server server(streams.channel());
    EXPECT_EQ(server::runCommandLoop(server, lookupWithStandIn), 0);
    const std::string output = streams.output();
    const std::string expected = "ok\n.\nerror\nCAUGHT EXCEPTION: Model text too large\n.\nok\nZELKOR version ";
    EXPECT_EQ(output.substr(0, expected.size()), expected);
}

int internalFault(const char*, TimedAutomataSystem&, bool) { throw std::logic_error("XPath is corrupted"); }

TEST(SyntaxCheck, InternalFaultsAndProtocolViolationsAreNotItsToAnswer) {
    EXPECT_THROW(runSyntaxCheck("<nta>\n.\n", internalFault), std::logic_error);
    try {
        runSyntaxCheck("<nta>\n", errorsAndWarnings);
        ADD_FAILURE() << "no exception";
    } catch (const ProtocolError& error) {
        EXPECT_STREQ(error.what(), "Protocol violation when receiving system");
    }
}

TEST(ErrorList, WritesTagPathPositionsAndMessage) {
    TimedAutomataSystem system;
    system.recordPosition(0, 0, 1, "/nta/template[1].x");
    system.recordPosition(7, 7, 2, "/nta/template[1].x");
    system.recordError(2, 9, "a.b");
    system.recordError(7, 8, "");
    std::ostringstream out;
    server::printErrorList(out, "warning", system.getErrors());
    EXPECT_EQ(out.str(),
              "warning\n/nta/template[1]..x.\n1 3 2 3\na..b.\n"
              "warning\n/nta/template[1]..x.\n2 1 2 2\n.\n");
}

}  // namespace
