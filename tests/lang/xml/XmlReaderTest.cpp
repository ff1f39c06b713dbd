// The XML model reader against a builder that records its callbacks and keeps
// fragment stacks: order of the callbacks, element paths and positions of
// diagnostics, names, labels and invariants, structural faults.
#include <gtest/gtest.h>
#include <libxml/globals.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lang/TypeException.h"
#include "lang/xml/AttributeLimit.h"
#include "lang/xml/XMLReader.h"
#include "lang/xml/XmlStructureError.h"
#include "tests/lang/xml/StackingBuilder.h"
#include "tests/lang/xml/XmlFixtures.h"

namespace {

using testing_support::edited;
using testing_support::kSenderReceiver;
using testing_support::StackingBuilder;
using Strings = std::vector<std::string>;

// Reads `document` and returns the message of a structural fault, or "".
std::string read(const std::string& document, StackingBuilder& builder) {
    // The builder is passed twice, once for its callbacks and once as the fragment stacks, so both
    // roles act on the same object. Only XmlStructureError becomes a message. A TypeException
    // passes through to the caller, which is why the test of that case calls readXmlBuffer itself.
    // A return value other than 0 fails the test here, although "" is still returned.
    try {
        EXPECT_EQ(VORN::readXmlBuffer(document.c_str(), builder, builder, true), 0);
    } catch (const VORN::XmlStructureError& error) {
        return error.what();
    }
    return "";
}

// The calls that give the model its structure, joined by "; ".
std::string structure(const StackingBuilder& builder) {
    std::string out;
    for (const auto& entry : builder.log()) {
        const std::string& call = entry.call;
        // rfind(text, 0) == 0 is a prefix test, since the search may only match at index 0. Calls
        // that merely move fragments or positions, such as exprId or recordPosition, are dropped,
        // so the expected strings stay short and do not depend on how a label is parsed. Error
        // calls are kept, so a fault shows up at its place among the others.
        const bool shown = call.rfind("proc", 0) == 0 || call.rfind("instantiation", 0) == 0 ||
                           call.rfind("process(", 0) == 0 || call == "finish" || call.rfind("error(", 0) == 0 ||
                           call.rfind("declParameter(", 0) == 0;
        if (!shown) continue;
        if (!out.empty()) out += "; ";
        out += call;
    }
    return out;
}

// The element paths of the texts and announcements, in order: the position
// entries that start a segment.
Strings segmentPaths(const StackingBuilder& builder) {
    Strings out;
    for (const auto& entry : builder.entries("recordPosition(")) {
        const std::string& call = entry.call;  // recordPosition(position,offset,line,path)
        // Each search starts behind the comma found before, so the three indexes point at the
        // first character of offset, line and path. In "recordPosition(7,0,1,/nta/system)" they
        // point at "0", "1" and "/nta/system".
        const size_t offsetAt = call.find(',') + 1;
        const size_t lineAt = call.find(',', offsetAt) + 1;
        const size_t pathAt = call.find(',', lineAt) + 1;
        if (call.compare(offsetAt, 4, "0,1,") != 0) continue;
        // The extra 1 drops the closing parenthesis of the logged call.
        out.push_back(call.substr(pathAt, call.size() - pathAt - 1));
    }
    return out;
}

// Makes exprId of `name` raise "Unknown identifier: <name>" after pushing,
// as the expression builder does.
void refuseIdentifier(StackingBuilder& builder, const std::string& name) {
    // The hook is called without arguments, so it reads the last log entry to learn which
    // identifier was just handled. That works because the call is logged before the hook runs. The
    // name is captured by value, as the caller's string may be a temporary, but the builder is
    // captured by reference and must outlive the hook.
    builder.throwFrom("exprId", [&builder, name] {
        if (builder.log().back().call == "exprId(" + name + ")") {
            throw VORN::TypeException("Unknown identifier: %s", name.c_str());
        }
    });
}

// The parameter is declared before procBegin, because the parameter text is parsed first. The
// second argument of procState says whether an invariant was on the stack, and procSync gets 1 for
// "go!" and 0 for "go?". The variants below compare against this same string, so a change to the
// shared document has to be matched here.
const std::string kStructureOfF =
    "declParameter(limit,0,0); procBegin(Sender); procState(Idle,1); procState(Sent,0); procStateInit(Idle); "
    "procEdgeBegin(Idle,Sent,1); procGuard; procSync(1); procUpdate; procEdgeEnd(Idle,Sent); "
    "procEdgeBegin(Sent,Idle,1); procUpdate; procEdgeEnd(Sent,Idle); procEnd; "
    "procBegin(Receiver); procState(Wait,0); procStateInit(Wait); procEdgeBegin(Wait,Wait,1); procSync(0); "
    "procEdgeEnd(Wait,Wait); procEnd; instantiationBegin(S,Sender); instantiationEnd(S,Sender,1); "
    "process(S); process(Receiver); finish";

TEST(XmlReader, ReadsTheDocumentInOrderWithElementPaths) {
    StackingBuilder builder;
    // ASSERT ends the test on a structural fault, as the comparisons below would then only repeat
    // it.
    ASSERT_EQ(read(kSenderReceiver, builder), "");
    EXPECT_EQ(structure(builder), kStructureOfF);
    // The operators appear as combine() writes them, so the parentheses show how the expression
    // was grouped: "x >= 1 && n < limit" becomes "((x >= 1) && (n < limit))". The invariant is
    // taken by procState, the guard, sync and update by their edge callbacks, and the argument 2
    // by instantiationEnd.
    EXPECT_EQ(builder.taken, (Strings{"invariant Idle: (x <= 3)", "guard: ((x >= 1) && (n < limit))", "sync 1: go",
                                      "update: (n = (n + 1))", "update: (x = 0)", "sync 0: go", "instance S: 2"}));
    // A template's own path comes up twice, once ahead of its locations and again after its last
    // transition, where the template is closed. Names, labels and init elements have entries of
    // their own. Transitions and their valid source and target elements have none.
    EXPECT_EQ(segmentPaths(builder),
              (Strings{"/nta/declaration", "/nta/template[1]/name", "/nta/template[1]/parameter", "/nta/template[1]",
                       "/nta/template[1]/location[1]/name", "/nta/template[1]/location[1]/label[1]",
                       "/nta/template[1]/location[1]", "/nta/template[1]/location[2]/name",
                       "/nta/template[1]/location[2]", "/nta/template[1]/init",
                       "/nta/template[1]/transition[1]/label[1]", "/nta/template[1]/transition[1]/label[2]",
                       "/nta/template[1]/transition[1]/label[3]", "/nta/template[1]/transition[2]/label[1]",
                       "/nta/template[1]", "/nta/template[2]/name", "/nta/template[2]",
                       "/nta/template[2]/location[1]/name", "/nta/template[2]/location[1]", "/nta/template[2]/init",
                       "/nta/template[2]/transition[1]/label[1]", "/nta/template[2]", "/nta/instantiation",
                       "/nta/system"}));
    // Whatever the texts pushed has been popped again by the callback it was meant for; a leftover
    // would be taken by a later, unrelated callback.
    EXPECT_TRUE(builder.expressions().empty());
    EXPECT_TRUE(builder.types().empty());
    EXPECT_TRUE(builder.model.getErrors().empty());
}

TEST(XmlReader, DocumentVariantsReadLikeTheOriginal) {
    // Each variant changes the text of the document but not its meaning, so the calls must stay
    // exactly the same. Some of them plant the identifier zz in labels that have to be ignored, or
    // broken declarations such as "int q = ;" in comments, so that reading them by mistake would
    // be noticed.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"line ends of carriage return and newline", testing_support::withCrLf(kSenderReceiver)},
        {"well-formed elements after the system element are never read",
         edited(kSenderReceiver, {{"</system>", "</system><queries><query><formula>E&lt;&gt; S.Sent</formula>"
                                                "</query></queries>"}})},
        {"a declaration of comments and blanks only has no text",
         edited(kSenderReceiver, {{"<name>Receiver</name>", "<name>Receiver</name><declaration> <!-- int q = ; -->\n"
                                                            "<?pi int r = ;?> </declaration>"}})},
        {"texts split by comments, processing instructions and CDATA read whole",
         edited(kSenderReceiver, {{"system S, Receiver;", "system S,<!-- c --> Rec<![CDATA[ei]]><?pi?>ver;"},
                                  {"S = Sender(2);", "S = Send<!-- c -->er(2);"}})},
        {"a label of an edge kind in a location and an invariant in a transition are ignored",
         edited(kSenderReceiver,
                {{"<name>Wait</name>", "<name>Wait</name><label kind=\"guard\">zz &gt; 1</label>"},
                 {"<label kind=\"synchronisation\">go?</label>",
                  "<label kind=\"synchronisation\">go?</label><label kind=\"invariant\">zz &lt; 1</label>"}})},
        {"labels of other kinds, nails and a DTD that is never loaded",
         edited(kSenderReceiver,
                {{"<nta>", "<!DOCTYPE nta SYSTEM \"/nonexistent/zelkor.dtd\"><nta>"},
                 {"<label kind=\"guard\">", "<label kind=\"comments\">zz</label><label kind=\"guard\">"},
                 {"<label kind=\"assignment\">x = 0</label>",
                  "<label kind=\"assignment\">x = 0</label><nail x=\"1\" y=\"2\"/><nail>3</nail>"}})},
    };
    for (const auto& [what, document] : cases) {
        SCOPED_TRACE(what);
        StackingBuilder builder;
        // With this hook a label that is parsed by mistake also leaves an error in the model, not
        // just an extra call in the log.
        refuseIdentifier(builder, "zz");
        ASSERT_EQ(read(document, builder), "");
        EXPECT_EQ(structure(builder), kStructureOfF);
        // The structure string leaves exprId calls out, so this is checked apart: the ignored
        // labels must not even reach the expression parser.
        EXPECT_TRUE(builder.entries("exprId(zz)").empty());
        EXPECT_TRUE(builder.model.getErrors().empty());
    }
}

TEST(XmlReader, DiagnosticsCarryElementPathLineAndColumn) {
    struct Case {
        const char* what;
        std::vector<testing_support::Edit> edits;
        Strings diagnostics;
    };
    // Spans are relative to the element's text, not to the document, and their end is exclusive.
    // In "x >= zz" the zz takes bytes 6 and 7, which gives "1 6 1 8". The é in the declaration
    // counts as two bytes, so zz on the third line starts at column 27 and not 26. When a comment
    // is cut out, the blanks on both sides of it stay: "chan go;  int v = zz;" puts zz at column
    // 19. An announcement without a text has the span "1 1 1 2".
    const std::vector<Case> cases = {
        {"a missing init is reported at the template", {{"<init ref=\"s0\"/>", ""}},
         {"/nta/template[1]|1 1 1 2|Missing initial state"}},
        {"an init without ref is reported at the init", {{"<init ref=\"s0\"/>", "<init/>"}},
         {"/nta/template[1]/init|1 1 1 2|Missing initial state"}},
        {"an empty template is counted, and so is a label of another kind",
         {{"<template>\n<name>Sender", "<template/><template>\n<name>Sender"},
          {"<label kind=\"guard\">x &gt;= 1 &amp;&amp; n &lt; limit</label>",
           "<label kind=\"comments\"/><label kind=\"guard\">x &gt;= zz</label>"}},
         {"/nta/template[2]/transition[1]/label[2]|1 6 1 8|Unknown identifier: zz"}},
        {"CDATA counts as text",
         {{"<label kind=\"guard\">x &gt;= 1 &amp;&amp; n &lt; limit</label>",
           "<label kind=\"guard\"><![CDATA[x >= zz]]></label>"}},
         {"/nta/template[1]/transition[1]/label[1]|1 6 1 8|Unknown identifier: zz"}},
        {"columns count bytes of the decoded text",
         {{"chan go;</declaration>", "chan go; int k = /* \xC3\xA9 */ zz;</declaration>"}},
         {"/nta/declaration|3 27 3 29|Unknown identifier: zz"}},
        {"text after a comment is read, positions count in the joined text",
         {{"chan go;</declaration>", "chan go; <!-- note --> int v = zz;</declaration>"}},
         {"/nta/declaration|3 19 3 21|Unknown identifier: zz"}},
        {"a label whose second half follows a comment, a processing instruction and CDATA",
         {{"x &gt;= 1 &amp;&amp; n &lt; limit", "x &gt;= 1 <!-- c -->&amp;&amp;<?pi?><![CDATA[ n < ]]>\nzz"}},
         {"/nta/template[1]/transition[1]/label[1]|2 1 2 3|Unknown identifier: zz"}},
        {"an entity reference is no text and does not split it",
         {{"<nta>", "<!DOCTYPE nta [<!ENTITY e \"n + \">]><nta>"},
          {"x &gt;= 1 &amp;&amp; n &lt; limit", "x &gt;= &e;zz"}},
         {"/nta/template[1]/transition[1]/label[1]|1 6 1 8|Unknown identifier: zz"}},
        {"a second init is reported at its own path and stepped over",
         {{"<init ref=\"s0\"/>", "<init ref=\"s0\"/><init ref=\"s1\"/>"}},
         {"/nta/template[1]/init|1 1 1 2|Duplicate initial state"}},
        {"so is one between the edges, without ref",
         {{"</transition>\n<transition><source ref=\"s1\"/>",
           "</transition><init/>\n<transition><source ref=\"s1\"/>"}},
         {"/nta/template[1]/init|1 1 1 2|Duplicate initial state"}},
        {"an element out of order ends the templates", {{"</declaration>\n<template>", "</declaration>\n<imports/><template>"}},
         {"/nta|1 1 1 2|Missing system tag"}},
        {"flags are read in one order: urgent after committed is never seen",
         {{"<location id=\"s1\"><name>Sent</name>", "<location id=\"s1\"><name>Sent</name><committed/><urgent/>"}},
         {"/nta/template[1]|1 1 1 2|Missing initial state", "/nta|1 1 1 2|Missing system tag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackingBuilder builder;
        // The hook is set for every case, but only the documents that contain zz trigger it.
        refuseIdentifier(builder, "zz");
        ASSERT_EQ(read(edited(kSenderReceiver, c.edits), builder), "");
        // The whole list is compared, so a follow-up error that should not be there fails the case
        // just as a missing one does.
        EXPECT_EQ(builder.diagnostics(), c.diagnostics);
    }
}

// A reference to a location id not read so far is an error at the element
// that holds it, naming the id; the edge it belongs to is left out with its
// labels, and the rest of the document is read as ever.
TEST(XmlReader, UnknownReferencesAreErrorsAtTheirElement) {
    // These are all the calls the first transition makes. When one of its ends cannot be resolved,
    // the whole run is replaced by the error calls, guard, sync and update included.
    const std::string firstEdge = "procEdgeBegin(Idle,Sent,1); procGuard; procSync(1); procUpdate; procEdgeEnd(Idle,Sent); ";
    const struct {
        // Each case names the piece that disappears from the expected calls and the piece that
        // takes its place, so the rest of the document is checked to be unchanged. The id r0 does
        // exist, but only in the second template, which has not been read when the first one is.
        // With both ends unknown, each gets its own error, and the one without a ref attribute is
        // reported without an id.
        const char* what;
        std::vector<testing_support::Edit> edits;
        Strings diagnostics;
        std::string leftOut;  // of the calls the document makes without the fault
        std::string errors;   // the error calls in their place
    } cases[] = {
        {"a source naming no location", {{"<source ref=\"s0\"/>", "<source ref=\"nope\"/>"}},
         {"/nta/template[1]/transition[1]/source|1 1 1 2|Missing reference: nope"}, firstEdge,
         "error(Missing reference: nope); "},
        {"a target naming a location read later",
         {{"<source ref=\"s0\"/><target ref=\"s1\"/>", "<source ref=\"s0\"/><target ref=\"r0\"/>"}},
         {"/nta/template[1]/transition[1]/target|1 1 1 2|Missing reference: r0"}, firstEdge,
         "error(Missing reference: r0); "},
        {"both ends, one without ref", {{"<source ref=\"s0\"/><target ref=\"s1\"/>", "<source/><target ref=\"x.y\"/>"}},
         {"/nta/template[1]/transition[1]/source|1 1 1 2|Missing reference",
          "/nta/template[1]/transition[1]/target|1 1 1 2|Missing reference: x.y"},
         firstEdge, "error(Missing reference); error(Missing reference: x.y); "},
        {"an init naming no location", {{"<init ref=\"s0\"/>", "<init ref=\"nope\"/>"}},
         {"/nta/template[1]/init|1 1 1 2|Missing reference: nope"}, "procStateInit(Idle); ",
         "error(Missing reference: nope); "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StackingBuilder builder;
        ASSERT_EQ(read(edited(kSenderReceiver, c.edits), builder), "");
        EXPECT_EQ(builder.diagnostics(), c.diagnostics);
        std::string calls = kStructureOfF;
        // The piece must occur in the expected string, since replace throws std::out_of_range when
        // find returns npos. For the init case "procStateInit(Idle); " gives way to "error(Missing
        // reference: nope); ", and both edges remain.
        calls.replace(calls.find(c.leftOut), c.leftOut.size(), c.errors);
        EXPECT_EQ(structure(builder), calls);
        // The labels of an edge that is left out must not leave fragments behind, or the next edge
        // would take them as its own.
        EXPECT_TRUE(builder.expressions().empty());
    }
}

TEST(XmlReader, AnOutOfOrderFlagStopsTheRestOfTheDocument) {
    StackingBuilder builder;
    ASSERT_EQ(read(edited(kSenderReceiver, {{"<name>Sent</name>", "<name>Sent</name><committed/><urgent/>"}}),
                   builder),
              "");
    // The urgent element after committed ends the list of locations. No init is found at that
    // place, which is the first error, and no system element follows, which is the second. The
    // Receiver template is never begun, yet procEnd and finish are still called, so the builder
    // sees each opened scope closed.
    EXPECT_EQ(structure(builder),
              "declParameter(limit,0,0); procBegin(Sender); procState(Idle,1); procState(Sent,0); "
              "procStateCommit(Sent); error(Missing initial state); procEnd; error(Missing system tag); finish");
}

TEST(XmlReader, LocationFlagsAreAppliedCommitFirst) {
    StackingBuilder builder;
    // In the document urgent comes before committed, which is the order the reader accepts, while
    // the calls come with commit first. The text inside committed has no effect.
    ASSERT_EQ(read(edited(kSenderReceiver,
                          {{"<name>Wait</name>", "<name>Wait</name><urgent/><committed>c</committed><winning/><losing/>"}}),
                   builder),
              "");
    const std::string calls = structure(builder);
    // Only this stretch is compared. It also fixes that the flags follow their own procState
    // directly and precede the init.
    EXPECT_NE(calls.find("procState(Wait,0); procStateCommit(Wait); procStateUrgent(Wait); procStateWinning(Wait); "
                         "procStateLosing(Wait); procStateInit(Wait)"),
              std::string::npos)
        << calls;
}

TEST(XmlReader, NamesAreCheckedAsIdentifiers) {
    struct Case {
        const char* text;
        const char* location;  // the name the location gets
        Strings diagnostics;
    };
    // The tests replace the name of the only location in the second template, so its path is the
    // same in all cases.
    const char* path = "/nta/template[2]/location[1]/name|";
    // A name that is refused or blank is replaced by an underscore and the id, here "_r0", so the
    // location still exists and its init still resolves. Blanks around a name are trimmed for the
    // name itself, but the error span covers the untrimmed text: " 2go" has four bytes and gives 1
    // to 5. Letters outside ASCII are refused and count by their bytes, so "W\xC3\xA4it" has five
    // and ends at 6. A comment inside a name joins its halves, while a blank left beside it does
    // not.
    const std::vector<Case> cases = {
        {" Wait\n ", "Wait", {}},
        {"a$#_1", "a$#_1", {}},
        {"while", "while", {}},  // a keyword of the new syntax only
        {"init", "_r0", {std::string(path) + "1 1 1 5|Keywords are not allowed here"}},
        {"deadlock", "_r0", {std::string(path) + "1 1 1 9|Keywords are not allowed here"}},
        {" 2go", "_r0", {std::string(path) + "1 1 1 5|Invalid identifier"}},
        {"a b", "_r0", {std::string(path) + "1 1 1 4|Invalid identifier"}},
        {"\xC3\x84rger", "_r0", {std::string(path) + "1 1 1 7|Invalid identifier"}},
        {"W\xC3\xA4it", "_r0", {std::string(path) + "1 1 1 6|Invalid identifier"}},
        {"  ", "_r0", {}},  // blank text is no text
        {" <!-- c --> ", "_r0", {}},
        {"Wa<!-- c -->it", "Wait", {}},
        {"Wa<!-- c --> it", "_r0", {std::string(path) + "1 1 1 6|Invalid identifier"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StackingBuilder builder;
        ASSERT_EQ(read(edited(kSenderReceiver, {{"<name>Wait</name>", std::string("<name>") + c.text + "</name>"}}),
                       builder),
                  "");
        EXPECT_EQ(builder.diagnostics(), c.diagnostics);
        const std::string location = c.location;
        // The count of exactly one rules out that the location is announced under both the refused
        // name and the replacement.
        EXPECT_EQ(builder.entries("procState(" + location + ",0)").size(), 1u);
        EXPECT_EQ(builder.entries("procStateInit(" + location + ")").size(), 1u);
    }
}

TEST(XmlReader, MissingAttributesAndRepeatedIds) {
    StackingBuilder builder;
    refuseIdentifier(builder, "zz");
    // The id s0 is already used in the first template, and two locations have no id at all, the
    // last of them no name either. The init and the source refer to s0, the target to the empty
    // id, and one label has no kind.
    const std::string document = edited(
        kSenderReceiver,
        {{"<location id=\"r0\"><name>Wait</name></location>",
          "<location id=\"s0\"><name>Wait</name></location><location><name>Extra</name></location><location/>"},
         {"<init ref=\"r0\"/>", "<init ref=\"s0\"/>"},
         {"<source ref=\"r0\"/><target ref=\"r0\"/>", "<source ref=\"s0\"/><target ref=\"\"/>"},
         {"<label kind=\"synchronisation\">go?</label>",
          "<label kind=\"synchronisation\">go?</label><label>zz</label>"}});
    ASSERT_EQ(read(document, builder), "");
    // None of this counts as an error: a repeated id passes on to the location read last, and a
    // missing id is treated as the empty one.
    EXPECT_TRUE(builder.model.getErrors().empty());
    // Here s0 means Wait and no longer Idle. The nameless location becomes "_", an underscore
    // followed by its empty id, and the target with the empty ref leads to it, not to Extra.
    const std::string calls = structure(builder);
    // The empty id names the location read last under it.
    EXPECT_NE(calls.find("procState(Wait,0); procState(Extra,0); procState(_,0); procStateInit(Wait); "
                         "procEdgeBegin(Wait,_,1); procSync(0); procEdgeEnd(Wait,_)"),
              std::string::npos)
        << calls;
    // The label without a kind is skipped before its text is parsed.
    EXPECT_TRUE(builder.entries("exprId(zz)").empty());
}

TEST(XmlReader, ALocationHoldsOnlyTheInvariantParsedLast) {
    struct Case {
        const char* what;
        std::string labels;  // in place of Idle's invariant label
        Strings taken;       // what Idle's procState took, if anything
        size_t errors;
    };
    // Builds one label element. The text must already be escaped for XML, with &lt; for the
    // less-than sign.
    const auto label = [](const std::string& kind, const std::string& text) {
        return "<label kind=\"" + kind + "\">" + text + "</label>";
    };
    // What counts is the last invariant label that parses as a whole. A label that fails adds one
    // error and leaves an earlier good one in force; two good ones give no error, and the second
    // wins. "x &lt; 1 2" fails although its beginning is a complete expression, and an invariant
    // label holding only a comment is an error, while an empty label element is none.
    const std::vector<Case> cases = {
        {"only a comment", label("invariant", "// none"), {}, 1},
        {"fails at its first token", label("invariant", ")"), {}, 1},
        {"fails after a fragment", label("invariant", "x &lt;="), {}, 1},
        {"an expression and more", label("invariant", "x &lt; 1 2"), {}, 1},
        {"two invariants", label("invariant", "x &lt;= 3") + label("invariant", "x &lt;= 5"),
         {"invariant Idle: (x <= 5)"}, 0},
        {"the later one fails", label("invariant", "x &lt;= 3") + label("invariant", "x &lt;="),
         {"invariant Idle: (x <= 3)"}, 1},
        {"the earlier one fails", label("invariant", ")") + label("invariant", "x &lt;= 5"),
         {"invariant Idle: (x <= 5)"}, 1},
        {"a label of another kind", label("comments", "x &lt;= 3"), {}, 0},
        {"an empty invariant label", "<label kind=\"invariant\"/>", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackingBuilder builder;
        // The label built here equals the text of Idle's invariant in the shared document, and
        // edited() throws std::logic_error if the two ever differ.
        ASSERT_EQ(read(edited(kSenderReceiver, {{label("invariant", "x &lt;= 3"), c.labels}}), builder), "");
        EXPECT_EQ(builder.model.getErrors().size(), c.errors);
        // The closing bracket and the number are left out of the prefix, since in some cases the
        // failing label is the second one.
        for (const auto& d : builder.diagnostics()) {
            EXPECT_EQ(d.rfind("/nta/template[1]/location[1]/label[", 0), 0u) << d;
        }
        Strings idle;
        // The guards, updates and other entries of the document are in the same list, so only
        // Idle's are picked out.
        for (const std::string& t : builder.taken) {
            if (t.rfind("invariant Idle", 0) == 0) idle.push_back(t);
        }
        EXPECT_EQ(idle, c.taken);
        // The flag passed to procState has to agree with the stack. If it were 1 without an
        // expression there, pop() would throw "Missing expression".
        EXPECT_EQ(builder.entries(c.taken.empty() ? "procState(Idle,0)" : "procState(Idle,1)").size(), 1u);
        // procState pops a single expression. With two good invariants the earlier one must
        // therefore have been removed separately, or it would still be here.
        EXPECT_TRUE(builder.expressions().empty());
        EXPECT_TRUE(builder.types().empty());
    }
}

TEST(XmlReader, TextsThatFailPartWayLeaveNoFragments) {
    StackingBuilder builder;
    // Each of the four texts breaks off after it has pushed something: the 0 of the range, go, x,
    // and the argument 2. If the reader did not restore the stack depths, these would stay below
    // the fragments of later texts.
    const std::string document = edited(
        kSenderReceiver, {{"chan go;</declaration>", "chan go; int[0,</declaration>"},
                          {"<label kind=\"synchronisation\">go!</label>", "<label kind=\"synchronisation\">go + </label>"},
                          {"<label kind=\"assignment\">x = 0</label>", "<label kind=\"assignment\">x = </label>"},
                          {"S = Sender(2);", "S = Sender(2, "}});
    ASSERT_EQ(read(document, builder), "");
    // One error for each broken text, with no follow-up errors. The callbacks that would have
    // taken the broken fragments are missing from the list below: there is no "sync 1", no
    // "update: (x = 0)" and no "instance S".
    EXPECT_EQ(builder.model.getErrors().size(), 4u);
    // Every edge takes only what its own labels made.
    EXPECT_EQ(builder.taken, (Strings{"invariant Idle: (x <= 3)", "guard: ((x >= 1) && (n < limit))",
                                      "update: (n = (n + 1))", "sync 0: go"}));
    EXPECT_TRUE(builder.expressions().empty());
    EXPECT_TRUE(builder.types().empty());
}

TEST(XmlReader, RefusedCallbacksAreReportedAndTheReadingGoesOn) {
    StackingBuilder builder;
    // The hook refuses only the second location of the first template. Its message contains "%s"
    // on purpose: the text must come out unchanged, so it may not be used as a format string again
    // on its way to the diagnostics.
    builder.throwFrom("procState", [&builder] {
        if (builder.log().back().call == "procState(Sent,0)") throw VORN::TypeException("%s", "Duplicate 100%s");
    });
    // This one throws for both templates, so the list has one error for each init.
    builder.throwFrom("procStateInit", [] { throw VORN::TypeException("%s", "Location expected"); });
    ASSERT_EQ(read(kSenderReceiver, builder), "");
    EXPECT_EQ(builder.diagnostics(), (Strings{"/nta/template[1]/location[2]|1 1 1 2|Duplicate 100%s",
                                              "/nta/template[1]/init|1 1 1 2|Location expected",
                                              "/nta/template[2]/init|1 1 1 2|Location expected"}));
    // Both templates are closed and both processes are still created, so a refused callback costs
    // only its own element.
    EXPECT_EQ(builder.entries("procEnd").size(), 2u);
    EXPECT_EQ(builder.entries("process(").size(), 2u);
}

TEST(XmlReader, AFailedEdgeLeavesTheReaderInFrontOfItsLabels) {
    StackingBuilder builder;
    // The hook throws on the first edge, before any of its labels is read. The reader then stands
    // in front of a label where it expects a transition or the end of the template, and the system
    // element is never reached.
    builder.throwFrom("procEdgeBegin",
                      [] { throw VORN::TypeException("%s", "No such location (destination)"); });
    ASSERT_EQ(read(kSenderReceiver, builder), "");
    // No position is announced for an edge: the span in force is the init's.
    EXPECT_EQ(builder.diagnostics(), (Strings{"/nta/template[1]/init|1 1 1 2|No such location (destination)",
                                              "/nta|1 1 1 2|Missing system tag"}));
    EXPECT_TRUE(builder.entries("procGuard").empty());
    // Only the first template was opened, so a single procEnd is right.
    EXPECT_EQ(builder.entries("procEnd").size(), 1u);
    EXPECT_TRUE(builder.expressions().empty());
}

// Faults of the element structure in well-formed XML, and documents that
// libxml2 refuses for their XML, with its reason and line.
TEST(XmlReader, StructuralFaultsStopTheReading) {
    const std::string cutAfterTemplate = kSenderReceiver.substr(0, kSenderReceiver.find("<template>") + 10);
    // Messages that begin with "XML error" carry libxml2's own reason and line. The others come
    // from the element structure of a document that is well-formed as far as it was read, and they
    // have no line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<foo/>", "Unknown tag in XML file"},
        {edited(kSenderReceiver, {{"<system>", "<queries/><system>"}}), "Unknown tag in XML file"},
        {"", "XML error at line 1: Document is empty"},
        {"\n", "XML error at line 1: Document is empty"},
        {cutAfterTemplate, "XML error at line 6: Premature end of data in tag template"},
        {edited(kSenderReceiver, {{"</location>", "</nta>"}}),
         "XML error at line 9: Opening and ending tag mismatch: location line 9 and nta"},
        {edited(kSenderReceiver, {{"<system>system S, Receiver;</system>", ""}}), "Unexpected end of XML document"},
        {"<system>system P;</system>", "Missing nta element"},
        {"<nta/><nta><system>system P;</system></nta>",
         "XML error at line 1: Extra content at the end of the document"},
        {edited(kSenderReceiver, {{"<source ref=\"s0\"/>", ""}}), "Missing source element"},
        {edited(kSenderReceiver, {{"<target ref=\"s1\"/>", ""}}), "Missing target element"},
    };
    for (const auto& [document, message] : cases) {
        SCOPED_TRACE(document);
        StackingBuilder builder;
        EXPECT_EQ(read(document, builder), message);
        // A reading that is broken off must not finish the model.
        EXPECT_TRUE(builder.entries("finish").empty());
    }
}

std::string repeated(const std::string& text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += text;
    return out;
}

// A start tag with `count` attributes.
std::string locationWithAttributes(size_t count) {
    // The id is the first attribute, so the loop adds count - 1 more; a count of 3 gives id, a1
    // and a2. The values contain ">=", so code that takes any > for the end of the tag, or any =
    // for an attribute, gets the wrong count.
    std::string tag = "<location id=\"s9\"";
    for (size_t i = 1; i < count; ++i) tag += " a" + std::to_string(i) + "='>=" + std::to_string(i) + "'";
    return tag + "/>";
}

// A document that libxml2 refuses, or one too costly to give it, stops the
// reading with the reason and its line; nothing reaches standard error.
TEST(XmlReader, DocumentsThatAreNoXmlAreRefusedWithReasonAndLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {edited(kSenderReceiver, {{"int[0,5] n;", "int[0,5] n\xFF;"}}),
         "XML error at line 4: Input is not proper UTF-8, indicate encoding ! Bytes: 0xFF 0x3B 0x0A 0x63"},
        {edited(kSenderReceiver, {{"encoding=\"utf-8\"", "encoding=\"no-such-encoding\""}}),
         "XML error at line 1: Unsupported encoding no-such-encoding"},
        // A failed conversion belongs to no parse and has no line.
        {edited(kSenderReceiver, {{"encoding=\"utf-8\"", "encoding=\"shift_jis\""},
                                  {"int[0,5] n;", "int[0,5] n\x82\xFF;"}}),
         "XML error: input conversion failed due to input error, bytes 0x82 0xFF 0x3B 0x0A"},
        {"<nta>" + repeated("\n<template>", 300) + repeated("</template>", 300) + "</nta>",
         "XML error at line 258: Excessive depth in document: 256 use XML_PARSE_HUGE option"},
        {"<!DOCTYPE nta [\n<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n]>\n<nta><declaration>&a;</declaration></nta>",
         "XML error at line 5: Detected an entity reference loop"},
        {"<nta>\n<declaration>" + std::string(10000001, 'x') + "</declaration></nta>",
         "XML error at line 2: xmlSAX2Characters: huge text node"},
        {edited(kSenderReceiver, {{"<location id=\"s1\">", locationWithAttributes(257) + "\n<location id=\"s1\">"}}),
         "XML error at line 10: Element with more than 256 attributes"},
        // A reason that quotes a long name of the client's is cut.
        {"<nta>\n<declaration>int x;</" + std::string(300, 'n') + ">",
         ("XML error at line 2: Opening and ending tag mismatch: declaration line 2 and " + std::string(300, 'n'))
             .substr(0, VORN::kXmlFaultMessageLimit)},
    };
    // Remembered before the first reading, so that the comparison after the loop can tell whether
    // the reader put back the handlers it replaced.
    const xmlStructuredErrorFunc structuredBefore = xmlStructuredError;
    const xmlGenericErrorFunc genericBefore = xmlGenericError;
    for (const auto& [document, message] : cases) {
        SCOPED_TRACE(message);
        // Created for each case and before the reading, since libxml2 writes to standard error
        // when no handler catches its messages. The capture works on the file descriptor and so
        // covers output from C code as well.
        testing_support::StandardErrorCapture errors;
        StackingBuilder builder;
        EXPECT_EQ(read(document, builder), message);
        // text() also ends the capture, so whatever is written to standard error afterwards goes
        // to its usual place again.
        EXPECT_EQ(errors.text(), "");
        EXPECT_TRUE(builder.entries("finish").empty());
    }
    // libxml2's own handlers are back for whoever else uses it.
    EXPECT_EQ(xmlStructuredError, structuredBefore);
    EXPECT_EQ(xmlGenericError, genericBefore);
    // One attribute fewer is an ordinary element.
    StackingBuilder builder;
    // Exactly 256 attributes, the id among them, is the largest number that is accepted. The extra
    // location s9 is not referred to by anything and needs no further check.
    const std::string crowded = locationWithAttributes(256) + "<location id=\"s1\">";
    EXPECT_EQ(read(edited(kSenderReceiver, {{"<location id=\"s1\">", crowded}}), builder), "");
}

TEST(AttributeLimit, CountsOnlyTheAttributesOfStartTags) {
    // Five attributes, one more than the limit of 4 passed below, so a start tag that holds this
    // text is over the limit.
    const std::string many = repeated(" a=\"1\"", 5);
    const struct {
        std::string document;
        int line;
    } cases[] = {
        {"<nta>\n<x" + many + "/></nta>", 2},
        {"<nta>\n<x" + many + ">text</x></nta>", 2},
        {"<nta>\n<x a='=>' b=\"=\" c=\"'\"/>\n<y" + many + "/>", 3},
        // Markup that is no start tag holds no attributes, whatever it says.
        {"<!DOCTYPE nta [<!-- ]> --><!ENTITY e \"<x" + many + ">\">]>\n<nta/>", 0},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" a=\"1\" b=\"2\"?><nta/>", 0},
        {"<nta><!--<x" + many + "/>--><![CDATA[<x" + many + "/>]]><?pi" + many + "?></nta" + many + ">", 0},
        {"<nta><x a='1' b='2' c='3' d='4'/> = = = =</nta>", 0},
        {"<nta><x" + many, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(VORN::findElementOverAttributeLimit(c.document, 4), c.line);
    }
}

TEST(XmlReader, ATypeExceptionLeavingAParseStopsTheReading) {
    StackingBuilder builder;
    int texts = 0;
    // The hook counts the texts and throws at the fifth, so the exception comes from the start of
    // a parse in the middle of the document and not from a callback such as procState, whose
    // exceptions are turned into diagnostics.
    builder.throwFrom("textBegin", [&texts] {
        if (++texts == 5) throw VORN::TypeException("%s", "Model text too large");
    });
    try {
        // Called directly, because read() would let this exception escape from the test body.
        // Reaching the line after it means that the exception was swallowed on the way.
        VORN::readXmlBuffer(kSenderReceiver.c_str(), builder, builder, true);
        ADD_FAILURE() << "no exception";
    } catch (const VORN::TypeException& error) {
        EXPECT_STREQ(error.what(), "Model text too large");
    }
    // The exception goes to the caller and is not recorded as a diagnostic too, and the model is
    // not finished.
    EXPECT_TRUE(builder.model.getErrors().empty());
    EXPECT_TRUE(builder.entries("finish").empty());
}

TEST(XmlReader, ExternalEntitiesAreNeverLoaded) {
    // The content would be a syntax error in a declaration, so loading the entity could not go
    // unnoticed. The object has to live until the reading is over, as its destructor removes the
    // file.
    const testing_support::TemporaryFile entity("int ;");
    const std::string document = edited(
        kSenderReceiver,
        {{"<nta>", std::string("<!DOCTYPE nta [<!ENTITY e SYSTEM \"file://") + entity.path() + "\">]><nta>"},
         {"<name>Receiver</name>", "<name>Receiver</name><declaration>&e;</declaration>"}});
    StackingBuilder builder;
    EXPECT_EQ(read(document, builder), "");
    EXPECT_TRUE(builder.model.getErrors().empty());
    EXPECT_EQ(structure(builder), kStructureOfF);
    // With the entity left out, the declaration has no text at all, so no segment may be announced
    // for it. An empty text handed to the parser would show up here even if it caused no error.
    for (const std::string& p : segmentPaths(builder)) EXPECT_NE(p, "/nta/template[2]/declaration");
}

TEST(XmlReader, ALargeDeclarationArrivesAsOneText) {
    std::string declaration;
    // This makes about 109 kilobytes of text: 10 lines of 8 bytes, 90 of 9, 900 of 10 and 9000 of
    // 11, which is 108890 bytes.
    for (int i = 0; i < 10000; ++i) declaration += "int v" + std::to_string(i) + ";\n";
    StackingBuilder builder;
    ASSERT_EQ(read(edited(kSenderReceiver, {{"chan go;</declaration>", "chan go;\n" + declaration + "</declaration>"},
                                            {"n &lt; limit", "v9999 &lt; limit"}}),
                   builder),
              "");
    // The prefix includes the v, so the variables x, n and go of the shared document are not
    // counted.
    EXPECT_EQ(builder.entries("declVar(v").size(), 10000u);
    const Strings paths = segmentPaths(builder);
    // A parser may deliver long text in several pieces. A second segment would mean that the
    // declaration was parsed in parts, which could cut a declaration in two and would restart its
    // line numbers.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/nta/declaration"), 1);
    // Entry 0 is Idle's invariant and entry 1 the guard of the first edge, which now uses the last
    // variable of the long declaration.
    EXPECT_EQ(builder.taken[1], "guard: ((x >= 1) && (v9999 < limit))");
    EXPECT_TRUE(builder.model.getErrors().empty());
}

TEST(XmlReader, ReadsAFileAsItReadsABuffer) {
    const testing_support::TemporaryFile file(kSenderReceiver);
    StackingBuilder fromFile;
    // The file object is still alive here, so the path is valid while the reader uses it.
    EXPECT_EQ(VORN::readXmlFile(file.path(), fromFile, fromFile, true), 0);
    EXPECT_EQ(structure(fromFile), kStructureOfF);
    // One invariant, one guard, two syncs, two updates and one instance make seven entries.
    EXPECT_EQ(fromFile.taken.size(), 7u);

    StackingBuilder missing;
    // A file that cannot be opened is told by the return value -1 and not by an exception, so
    // callers have to check the result as well as catch XmlStructureError.
    EXPECT_EQ(VORN::readXmlFile("/nonexistent/zelkor-model.xml", missing, missing, true), -1);
}

}  // namespace
