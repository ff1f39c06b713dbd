// Documents read into model records through the system builder: what the
// record holds afterwards, what the builder's stacks hold, and the loaders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lang/parser/SystemBuilder.h"
#include "lang/xml/BuilderStacks.h"
#include "lang/xml/ModelLoading.h"
#include "lang/xml/XMLReader.h"
#include "lang/xml/XmlStructureError.h"
#include "tests/lang/xml/XmlFixtures.h"

namespace {

using testing_support::edited;
using testing_support::kSenderReceiver;
using VORN::automaton_t;
using VORN::TimedAutomataSystem;
using Strings = std::vector<std::string>;

// Puts the element path before each message. Text models have no such path, so their entries begin
// with the colon.
Strings messages(const TimedAutomataSystem& system) {
    Strings out;
    for (const VORN::diagnostic_t& d : system.getErrors()) out.push_back(d.startEntry.path + ": " + d.message);
    return out;
}

// Throws when the name is not found, which fails the test at once instead of letting it go on with
// a bad reference. The result refers into the system and must not outlive it.
const automaton_t& templateNamed(const TimedAutomataSystem& system, const std::string& name) {
    for (const automaton_t& t : system.getTemplates()) {
        if (t.symbol.getName() == name) return t;
    }
    throw std::logic_error("no template " + name);
}

const VORN::location_t& locationNamed(const automaton_t& t, const std::string& name) {
    for (const VORN::location_t& l : t.locations) {
        if (l.symbol.getName() == name) return l;
    }
    throw std::logic_error("no location " + name);
}

Strings names(const VORN::scope_t& scope) {
    Strings out;
    for (uint32_t i = 0; i < scope.getSize(); ++i) out.push_back(scope.getSymbol(i).getName());
    return out;
}

// Each edge as "source -> target | guard | sync | update".
Strings edges(const automaton_t& t) {
    Strings out;
    for (const VORN::transition_t& e : t.edges) {
        // An edge without a guard or update prints 1 in that place, and one without
        // synchronisation prints nothing there.
        out.push_back(e.source->symbol.getName() + " -> " + e.target->symbol.getName() + " | " + e.guard.toString() +
                      " | " + e.sync.toString() + " | " + e.update.toString());
    }
    return out;
}

Strings processes(const TimedAutomataSystem& system) {
    Strings out;
    for (const VORN::instantiation_t& p : system.getProcesses()) {
        std::string text = p.symbol.getName() + ":" + p.automaton->symbol.getName();
        // Goes by the parameter list and looks each one up in the argument map, so the output
        // follows declaration order whatever the order of the map. Parameters without an argument
        // are left out, which gives "S:Sender limit=2" but plain "Receiver:Receiver".
        for (uint32_t i = 0; i < p.automaton->parameters.getSize(); ++i) {
            const auto found = p.arguments.find(p.automaton->parameters.getSymbol(i));
            if (found != p.arguments.end()) text += " " + found->first.getName() + "=" + found->second.toString();
        }
        out.push_back(text);
    }
    return out;
}

size_t countOfBase(const VORN::scope_t& frame, const VORN::typedesc_t& base) {
    size_t count = 0;
    // The comparison counts as 0 or 1.
    for (uint32_t i = 0; i < frame.getSize(); ++i) count += frame.getSymbol(i).getType().getBase() == base;
    return count;
}

// Reads a document with a builder the test keeps, so that its stacks can be
// looked at after the document.
struct Reading {
    // The order of these members matters: they are initialised from top to bottom, the builder
    // needs the system, and the stacks need the builder.
    TimedAutomataSystem system;
    VORN::SystemBuilder builder{&system};
    VORN::BuilderStacks stacks{builder};

    explicit Reading(const std::string& document) {
        // These checks run for every document a test reads this way, including those with broken
        // labels: reading must succeed, leave no expression or type on the stacks, and return to
        // the single outermost scope.
        EXPECT_EQ(VORN::readXmlBuffer(document.c_str(), builder, stacks, true), 0);
        const VORN::fragment_depths_t depths = builder.fragmentDepths();
        EXPECT_EQ(depths.expressions, 0u);
        EXPECT_EQ(depths.types, 0u);
        EXPECT_EQ(builder.scopeDepth(), 1u);
    }
};

TEST(ModelReading, TheSenderReceiverModel) {
    Reading r(kSenderReceiver);
    const TimedAutomataSystem& system = r.system;
    EXPECT_EQ(messages(system), Strings{});
    ASSERT_EQ(system.getTemplates().size(), 2u);
    const automaton_t& sender = templateNamed(system, "Sender");
    const automaton_t& receiver = templateNamed(system, "Receiver");
    EXPECT_EQ(names(sender.parameters), Strings{"limit"});
    EXPECT_EQ(names(receiver.parameters), Strings{});
    EXPECT_EQ(locationNamed(sender, "Idle").invariant.toString(), "x <= 3");
    EXPECT_TRUE(locationNamed(sender, "Sent").invariant.empty());
    EXPECT_EQ(sender.initial.getName(), "Idle");
    EXPECT_EQ(receiver.initial.getName(), "Wait");
    // The second edge has neither guard nor synchronisation, which shows how omitted parts are
    // printed.
    EXPECT_EQ(edges(sender), (Strings{"Idle -> Sent | x >= 1 && n < limit | go! | n = n + 1",
                                      "Sent -> Idle | 1 |  | x = 0"}));
    EXPECT_EQ(edges(receiver), Strings{"Wait -> Wait | 1 | go? | 1"});
    // Two processes run, but only S is an instance symbol; Receiver enters the system under the
    // name of its template.
    EXPECT_EQ(countOfBase(system.getGlobals().frame, VORN::typedesc_t::INSTANCE), 1u);
    EXPECT_EQ(processes(system), (Strings{"S:Sender limit=2", "Receiver:Receiver"}));
}

TEST(ModelReading, BrokenTextsLeaveNothingBehind) {
    // Has to match the text in the fixture exactly, escaped characters included, for the
    // replacements below to find it.
    const std::string idleInvariant = "<label kind=\"invariant\">x &lt;= 3</label>";
    // The first two documents have an invariant that cannot be parsed and expect one error at that
    // label. In the others, labels in the wrong place or without a kind are skipped without being
    // parsed, since the undeclared zz raises no error. Location ids count per template: Receiver
    // can reuse s0, and its references lead to its own Wait.
    const struct {
        const char* what;
        std::string document;
        Strings errors;
    } cases[] = {
        {"an invariant that is only a comment",
         edited(kSenderReceiver, {{idleInvariant, "<label kind=\"invariant\">// none</label>"}}),
         {"/nta/template[1]/location[1]/label[1]: syntax error, unexpected $end"}},
        {"an invariant that fails at its first token",
         edited(kSenderReceiver, {{idleInvariant, "<label kind=\"invariant\">)</label>"}}),
         {"/nta/template[1]/location[1]/label[1]: syntax error, unexpected ')'"}},
        {"misplaced labels",
         edited(kSenderReceiver,
                {{"<name>Wait</name>", "<name>Wait</name><label kind=\"guard\">zz &gt; 1</label>"},
                 {"<label kind=\"synchronisation\">go?</label>",
                  "<label kind=\"synchronisation\">go?</label><label kind=\"invariant\">zz &lt; 1</label>"}}),
         {}},
        {"missing attributes and repeated ids",
         edited(kSenderReceiver,
                {{"<location id=\"r0\"><name>Wait</name></location>",
                  "<location id=\"s0\"><name>Wait</name></location><location><name>Extra</name></location>"
                  "<location/>"},
                 {"<init ref=\"r0\"/>", "<init ref=\"s0\"/>"},
                 {"<source ref=\"r0\"/><target ref=\"r0\"/>", "<source ref=\"s0\"/><target ref=\"s0\"/>"},
                 {"<label kind=\"synchronisation\">go?</label>",
                  "<label kind=\"synchronisation\">go?</label><label>zz</label>"}}),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r(c.document);
        EXPECT_EQ(messages(r.system), c.errors);
        // Only the broken invariants leave Idle without one.
        EXPECT_EQ(locationNamed(templateNamed(r.system, "Sender"), "Idle").invariant.empty(), !c.errors.empty());
        // A fault elsewhere must not reach this edge, so the expected result is the same in each
        // case.
        EXPECT_EQ(edges(templateNamed(r.system, "Receiver")), Strings{"Wait -> Wait | 1 | go? | 1"});
        EXPECT_EQ(processes(r.system), (Strings{"S:Sender limit=2", "Receiver:Receiver"}));
    }
}

TEST(ModelReading, ATextualTemplateInATemplatesDeclarationsNests) {
    // The process Q is written between two variables in the declarations of Receiver, so a second
    // template begins and ends while the first is still open.
    Reading r(edited(kSenderReceiver,
                     {{"<name>Receiver</name>",
                       "<name>Receiver</name><declaration>int q;\nprocess Q() { state A; init A; }\nint q2;"
                       "</declaration>"},
                      {"system S, Receiver;", "system S, Receiver, Q;"}}));
    EXPECT_EQ(messages(r.system), Strings{});
    const automaton_t& receiver = templateNamed(r.system, "Receiver");
    // Locations, the initial location and edges that follow the nested template must still go to
    // Receiver, not to Q.
    EXPECT_EQ(locationNamed(receiver, "Wait").symbol.getName(), "Wait");
    EXPECT_EQ(receiver.initial.getName(), "Wait");
    EXPECT_EQ(edges(receiver), Strings{"Wait -> Wait | 1 | go? | 1"});
    EXPECT_EQ(templateNamed(r.system, "Q").initial.getName(), "A");
    // Q is usable in the system line, so its name is visible outside Receiver.
    EXPECT_EQ(processes(r.system), (Strings{"S:Sender limit=2", "Receiver:Receiver", "Q:Q"}));
}

TEST(ModelReading, TheLaterOfTwoInvariantsWins) {
    // Both labels parse, and the second replaces the first instead of being joined to it. The
    // checks in Reading also show that the replaced expression is not left on the stack.
    Reading r(edited(kSenderReceiver, {{"x &lt;= 3</label>", "x &lt;= 3</label><label kind=\"invariant\">x &lt;= 5</label>"}}));
    EXPECT_EQ(messages(r.system), Strings{});
    EXPECT_EQ(locationNamed(templateNamed(r.system, "Sender"), "Idle").invariant.toString(), "x <= 5");
}

TEST(ModelReading, AnEdgeLabelInALocationLeavesOtherEdgesAlone) {
    // The labels sit in a location of the second template, read when the last edge built is the
    // second one of Sender. If they were applied to the latest edge, that edge would be changed.
    Reading r(edited(kSenderReceiver, {{"<name>Wait</name>", "<name>Wait</name><label kind=\"guard\">x &gt; 9</label>"
                                                             "<label kind=\"assignment\">n = 4</label>"}}));
    EXPECT_EQ(messages(r.system), Strings{});
    // Index 1 is that latest edge, which keeps its missing guard and its own update.
    EXPECT_EQ(edges(templateNamed(r.system, "Sender"))[1], "Sent -> Idle | 1 |  | x = 0");
}

TEST(ModelReading, ALargeDeclarationIsOneText) {
    std::string declaration;
    // Produces 108,890 characters, from 10,000 lines of 8 to 11 characters each. A text of this
    // size may reach the reader in several pieces, which must be joined before parsing.
    for (int i = 0; i < 10000; ++i) declaration += "int v" + std::to_string(i) + ";\n";
    // The guard uses the last variable declared, so it resolves only if the text was read to its
    // end.
    Reading r(edited(kSenderReceiver, {{"chan go;</declaration>", "chan go;\n" + declaration + "</declaration>"},
                                       {"n &lt; limit", "v9999 &lt; limit"}}));
    EXPECT_EQ(messages(r.system), Strings{});
    EXPECT_EQ(edges(templateNamed(r.system, "Sender"))[0], "Idle -> Sent | x >= 1 && v9999 < limit | go! | n = n + 1");
}

TEST(ModelReading, ADtdIsNeverLoaded) {
    // The named file does not exist, so an attempt to load it could not succeed; the document is
    // read as if the line were absent.
    Reading r(edited(kSenderReceiver, {{"<nta>", "<!DOCTYPE nta SYSTEM \"/nonexistent/zelkor.dtd\"><nta>"}}));
    EXPECT_EQ(messages(r.system), Strings{});
    EXPECT_EQ(processes(r.system), (Strings{"S:Sender limit=2", "Receiver:Receiver"}));
}

TEST(ModelLoading, LoadersFillTheRecordTheyAreGiven) {
    TimedAutomataSystem fromBuffer;
    EXPECT_EQ(VORN::loadXmlBuffer(kSenderReceiver.c_str(), fromBuffer, true), 0);

    // The file object is kept for the whole test, so that the path is valid while the loader reads
    // it.
    const testing_support::TemporaryFile file(kSenderReceiver);
    TimedAutomataSystem fromFile;
    EXPECT_EQ(VORN::loadXmlFile(file.path(), fromFile, true), 0);
    // Pointers let the loop visit both records without copying them.
    for (const TimedAutomataSystem* system : {&fromBuffer, &fromFile}) {
        EXPECT_EQ(messages(*system), Strings{});
        EXPECT_EQ(edges(templateNamed(*system, "Sender")).size(), 2u);
        EXPECT_EQ(processes(*system), (Strings{"S:Sender limit=2", "Receiver:Receiver"}));
    }
    TimedAutomataSystem missing;
    // A file that cannot be opened is told by the return value -1.
    EXPECT_EQ(VORN::loadXmlFile("/nonexistent/zelkor-model.xml", missing, true), -1);
}

TEST(ModelLoading, TextLoadersAnswerByTheRecordsErrors) {
    const char* model = "clock x; process P() { state A { x <= 2 }; init A; } system P;";
    TimedAutomataSystem good;
    // The text loaders return true when the record has no errors, unlike the XML loaders, which
    // return 0 on success.
    EXPECT_TRUE(VORN::loadTextBuffer(model, good, true));
    EXPECT_EQ(processes(good), Strings{"P:P"});

    TimedAutomataSystem bad;
    EXPECT_FALSE(VORN::loadTextBuffer("int a = zz; process P() { state A; init A; } system P;", bad, true));
    // The unknown name makes the loader return false, and the path before the colon is empty.
    EXPECT_EQ(messages(bad), Strings{": Unknown identifier: zz"});

    FILE* file = std::tmpfile();
    std::fputs(model, file);
    // Writing leaves the position at the end of the file; without going back to the start, the
    // loader would find nothing to read.
    std::rewind(file);
    TimedAutomataSystem fromFile;
    EXPECT_TRUE(VORN::loadTextFile(file, fromFile, true));
    // The loader leaves the file open, so closing it is up to the caller; a temporary file
    // disappears at that point.
    std::fclose(file);
    EXPECT_EQ(processes(fromFile), Strings{"P:P"});
}

TEST(ModelLoading, AStructuralFaultLeavesTheLoaderAsItIs) {
    // Declared outside the try block so that the record can still be examined after the exception.
    TimedAutomataSystem system;
    try {
        // Removes the source of the edge from Sent to Idle. By then the locations of Sender have
        // been read, which the last check relies on. The edited string is a temporary that lives
        // until the call ends, so the pointer stays valid throughout.
        VORN::loadXmlBuffer(edited(kSenderReceiver, {{"<source ref=\"s1\"/>", ""}}).c_str(), system, true);
        ADD_FAILURE() << "no exception";
    } catch (const VORN::XmlStructureError& error) {
        EXPECT_STREQ(error.what(), "Missing source element");
    }
    // What was built before the fault stays in the record.
    EXPECT_EQ(locationNamed(templateNamed(system, "Sender"), "Idle").invariant.toString(), "x <= 3");
}

}  // namespace
