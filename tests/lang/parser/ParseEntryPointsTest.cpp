/*
 * Runs whole parses against builders and checks the ordered callback log, the marked spans and the
 * return value. Callbacks are made to throw or to start another parse: a TypeException from a
 * callback becomes a reported error and parsing goes on, while other exceptions end the parse and
 * reach the caller. After a parse is broken off, a second one with a fresh builder shows that
 * nothing carried over. The remaining tests cover the textBegin and textEnd brackets, input from
 * FILE streams that succeed or fail, and names of 70 characters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/TypeException.h"
#include "tests/lang/parser/ParseSupport.h"

namespace {

using testing_support::parse;
using testing_support::RecordingBuilder;
using testing_support::Syntax;

constexpr int kDecl = VORN::S_DECLARATION;

void throwTypeException() { throw VORN::TypeException("%s", "refused"); }

// Spans are character offsets with an exclusive end: a sits at 4, giving 4-5, and the second
// declaration starts at 7, which puts b at 11-12. declVarEnd still follows a refused declVar, so
// begin and end calls stay paired for the builder.
TEST(ThrowingCallbacks, ATypeExceptionBecomesOneErrorAtTheConstructAndParsingGoesOn) {
    RecordingBuilder builder;
    builder.throwFrom("declVar", throwTypeException);
    EXPECT_EQ(parse(Syntax::New, kDecl, "int a; int b;", builder), 0);
    EXPECT_EQ(builder.calls(),
              "typeName(0,int,0); declVar(a,0,0); error(refused); declVarEnd; typeName(0,int,0); "
              "declVar(b,0,0); error(refused); declVarEnd");
    const auto errors = builder.entries("error(");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].span.start, 4);
    EXPECT_EQ(errors[0].span.end, 5);
    EXPECT_EQ(errors[1].span.start, 11);
    EXPECT_EQ(errors[1].span.end, 12);
}

// Here a reaches priorityFirst and b reaches priorityLess. Two messages can only appear if the
// parser goes on through the list after the first refusal.
TEST(ThrowingCallbacks, EachRefusedPriorityIsOneError) {
    RecordingBuilder builder;
    builder.throwFrom("priorityFirst", throwTypeException);
    builder.throwFrom("priorityLess", throwTypeException);
    EXPECT_EQ(parse(Syntax::New, VORN::S_SYSTEM, "system P; chan_priority a < b;", builder), 0);
    EXPECT_EQ(builder.errors(), (std::vector<std::string>{"refused", "refused"}));
}

TEST(ThrowingCallbacks, ARefusedParameterStillEndsAndTheFunctionBegins) {
    RecordingBuilder builder;
    builder.throwFrom("declParameter", throwTypeException);
    EXPECT_EQ(parse(Syntax::New, kDecl, "void f(int a, int b) { }", builder), 0);
    EXPECT_EQ(builder.calls(),
              "typeName(0,void,0); typeName(0,int,0); declParameter(a,0,0); error(refused); "
              "declParameterEnd; typeName(0,int,0); declParameter(b,0,0); error(refused); "
              "declParameterEnd; declFuncBegin(f); declFuncEnd");
}

// A builder that supports nothing beyond reporting.
class ReportingOnlyBuilder : public VORN::AbstractBuilder {
public:
    void recordPosition(uint32_t, uint32_t, uint32_t, const char*) override {}
    void reportError(const char*) override {}
    void reportWarning(const char*) override {}
    // The scanner asks this to tell a type name from an identifier, so int has to be accepted for
    // "int x;" to be read as a declaration and reach a callback that this class does not override.
    bool isTypeName(const char* name) override { return std::strcmp(name, "int") == 0; }
};

TEST(ThrowingCallbacks, OtherExceptionsLeaveTheParseAndTheNextParseStartsClean) {
    {
        ReportingOnlyBuilder unsupported;
        EXPECT_THROW(VORN::parseText("int x;", unsupported, true, VORN::S_DECLARATION, ""),
                     VORN::NotSupportedException);
    }
    RecordingBuilder failing;
    // The text goes on with a comment that is never closed, so a later parse would show it if
    // unread input or comment state outlived the exception.
    failing.throwFrom("declVar", [] { throw std::runtime_error("out of order"); });
    EXPECT_THROW(parse(Syntax::New, kDecl, "int x; /* never closed", failing),
                 std::runtime_error);
    // Deep enough that the parser stack has grown when the exception comes.
    RecordingBuilder deep;
    deep.throwFrom("exprId", [] { throw std::runtime_error("deep"); });
    EXPECT_THROW(parse(Syntax::New, VORN::S_EXPRESSION,
                       std::string(1000, '(') + "x" + std::string(1000, ')'), deep),
                 std::runtime_error);

    // The declaration must be read exactly as in a first parse, although three parses before it
    // were cut short by exceptions.
    RecordingBuilder next;
    EXPECT_EQ(parse(Syntax::New, kDecl, "int y;", next), 0);
    EXPECT_EQ(next.calls(), "typeName(0,int,0); declVar(y,0,0); declVarEnd");
}

// Every call a builder heard, with the span marked at it.
std::string heard(const RecordingBuilder& builder) {
    // Uses the raw log rather than calls(), so position entries, type name questions and the text
    // brackets are compared as well.
    std::string out;
    for (const RecordingBuilder::Entry& entry : builder.log())
        out += entry.call + "@" + std::to_string(entry.span.start) + "-" + std::to_string(entry.span.end) + "\n";
    return out;
}

// Every parse has its own scanner and parser state: a parse that a callback
// starts runs to its end inside the other, and each builder hears exactly
// what it hears when its text is parsed alone, positions, spans and errors
// included. The outer parse is stopped in the middle of its text, after a
// comment over lines; both texts end in a syntax error.
TEST(SideBySide, AParseStartedByACallbackLeavesBothParsesAsTheyAreAlone) {
    const std::string outerText = "int x /* over\ntwo lines */;\nint y[2] = {1, 2};\nint";
    const std::string innerText = "const int a = 3;\n\n  int b, c";
    RecordingBuilder outerAlone;
    RecordingBuilder innerAlone;
    const int outerResult = parse(Syntax::New, kDecl, outerText, outerAlone);
    const int innerResult = parse(Syntax::New, kDecl, innerText, innerAlone);

    RecordingBuilder outer;
    RecordingBuilder inner;
    // Starts at a value that differs from the 0 and -1 a parse returns in these tests, so the
    // comparison below fails if the callback never runs.
    int nestedResult = 1;
    // The registered function does not throw here; it serves as a hook that runs inside the outer
    // parse, after declVar(x,...) is logged. It logs nothing in the outer builder, so that log
    // stays comparable with the one recorded alone.
    outer.throwFrom("declVar", [&] {
        // The outer text declares x and y, so the hook runs twice. The first nested parse leaves
        // entries in the inner log, which keeps the second call from parsing again and appending
        // to them.
        if (inner.log().empty()) nestedResult = parse(Syntax::New, kDecl, innerText, inner);
    });
    EXPECT_EQ(parse(Syntax::New, kDecl, outerText, outer), outerResult);
    EXPECT_EQ(nestedResult, innerResult);
    EXPECT_EQ(heard(outer), heard(outerAlone));
    EXPECT_EQ(heard(inner), heard(innerAlone));
    // Guards the test itself: the inner text stops after c without a semicolon, and the comparison
    // should include an error entry.
    EXPECT_NE(heard(inner).find("error("), std::string::npos) << heard(inner);
}

TEST(TextBrackets, EveryParseIsBracketedByTextBeginAndTextEnd) {
    struct Case {
        std::string text;
        bool throwing;
    };
    // The three cases are a parse that succeeds, one that ends in a syntax error and one that a
    // callback breaks off with an exception.
    for (const Case& c : {Case{"int x;", false}, Case{"int x", false}, Case{"int x;", true}}) {
        RecordingBuilder builder;
        if (c.throwing) builder.throwFrom("declVar", [] { throw std::runtime_error("x"); });
        try {
            parse(Syntax::New, kDecl, c.text, builder);
        } catch (const std::runtime_error&) {
        }
        const auto& log = builder.log();
        // Stops here if the log is too short, since the checks below index it and expect
        // textBegin, the first position and textEnd to be separate entries.
        ASSERT_GE(log.size(), 3u) << c.text;
        EXPECT_EQ(log.front().call, "textBegin") << c.text;
        EXPECT_EQ(log[1].call.rfind("recordPosition(", 0), 0u) << c.text;
        EXPECT_EQ(log.back().call, "textEnd") << c.text;
        EXPECT_EQ(builder.entries("textEnd").size(), 1u) << c.text;
    }
}

// A stream that yields `text` and then fails to read.
FILE* failingStream(const char* text) {
    struct State {
        // Points into the caller's string and moves forward with each read, so that string must
        // outlive the stream.
        const char* rest;
    };
    // fopencookie is a glibc extension that builds a FILE from callbacks. The members left null
    // here are the ones for writing and seeking, which a stream opened with "r" for reading does
    // not need.
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto* state = static_cast<State*>(cookie);
        const size_t length = std::strlen(state->rest);
        // Once the text is used up the read reports -1 with errno set. Returning 0 instead would
        // mean a normal end of file, and the failure path would not be tested.
        if (length == 0) {
            errno = EIO;
            return -1;
        }
        // Hands out no more than the buffer holds; a longer text is delivered over several reads.
        const size_t n = std::min(length, size);
        std::memcpy(buffer, state->rest, n);
        state->rest += n;
        return static_cast<ssize_t>(n);
    };
    // Called by fclose, which makes the stream the owner of the State.
    functions.close = [](void* cookie) -> int {
        delete static_cast<State*>(cookie);
        return 0;
    };
    return fopencookie(new State{text}, "r", functions);
}

TEST(FileInput, AReadFailureIsATypeExceptionAndTheScannerIsReset) {
    // The failure comes while a comment is open. If that state survived, the later "int z;" would
    // be swallowed as comment text.
    FILE* stream = failingStream("/* a");
    ASSERT_NE(stream, nullptr);
    RecordingBuilder builder;
    try {
        VORN::parseTextFile(stream, builder, true);
        // ADD_FAILURE records the failure without returning, so the stream is still closed below.
        ADD_FAILURE() << "no exception";
    } catch (const VORN::TypeException& e) {
        EXPECT_STREQ(e.what(), "input in flex scanner failed");
    }
    // parseTextFile leaves the stream open, also when it throws, so closing it is up to the
    // caller.
    std::fclose(stream);
    EXPECT_EQ(builder.log().back().call, "textEnd");

    RecordingBuilder next;
    EXPECT_EQ(parse(Syntax::New, kDecl, "int z;", next), 0);
    EXPECT_EQ(next.calls(), "typeName(0,int,0); declVar(z,0,0); declVarEnd");
}

TEST(FileInput, ADirectoryCannotBeRead) {
    // On Linux a directory can be opened for reading, and only the read itself fails, so the error
    // arises in the scanner's first read.
    FILE* directory = std::fopen(".", "r");
    ASSERT_NE(directory, nullptr);
    RecordingBuilder builder;
    try {
        VORN::parseTextFile(directory, builder, true);
        ADD_FAILURE() << "no exception";
    } catch (const VORN::TypeException& e) {
        EXPECT_STREQ(e.what(), "input in flex scanner failed");
    }
    std::fclose(directory);
}

TEST(FileInput, AFileIsParsedLikeAText) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("int x;\nsystem P;\n", file);
    // Writing left the position at the end of the file; without the rewind the parser would find
    // no text.
    std::rewind(file);
    RecordingBuilder builder;
    EXPECT_EQ(VORN::parseTextFile(file, builder, true), 0);
    EXPECT_EQ(builder.calls(), "typeName(0,int,0); declVar(x,0,0); declVarEnd; process(P); finish");
    std::fclose(file);

    FILE* properties = std::tmpfile();
    ASSERT_NE(properties, nullptr);
    std::fputs("E<> p\nA[] q\n", properties);
    std::rewind(properties);
    RecordingBuilder propertyBuilder;
    EXPECT_EQ(VORN::parsePropertiesFile(properties, propertyBuilder), 0);
    EXPECT_EQ(propertyBuilder.calls(), "exprId(p); property(60); exprId(q); property(63)");
    std::fclose(properties);
}

TEST(LongNames, AreKeptWhole) {
    const std::string name70(70, 'n');
    // Differs from name70 only in its 65th character, so cutting names to 64 characters would make
    // the two equal.
    const std::string other70 = name70.substr(0, 64) + "m" + name70.substr(65);
    RecordingBuilder declarations;
    EXPECT_EQ(parse(Syntax::New, kDecl, "int " + name70 + "; int " + other70 + ";", declarations),
              0);
    EXPECT_EQ(declarations.calls(), "typeName(0,int,0); declVar(" + name70 +
                                        ",0,0); declVarEnd; typeName(0,int,0); declVar(" +
                                        other70 + ",0,0); declVarEnd");

    const std::string location = std::string(69, 'L') + "1";
    RecordingBuilder process;
    // The second edge names no source and takes that of the edge before it, so the long name has
    // to survive intact until then. It shows up as both source and target in the expected calls.
    EXPECT_EQ(parse(Syntax::New, kDecl,
                    "process P() { state " + location + ", B; init B; trans " + location +
                        " -> B { }, -> " + location + " { }; }",
                    process),
              0);
    EXPECT_EQ(process.calls(), "procBegin(P); procState(" + location +
                                   ",0); procState(B,0); procStateInit(B); procEdgeBegin(" +
                                   location + ",B,1); procEdgeEnd(" + location +
                                   ",B); procEdgeBegin(" + location + "," + location +
                                   ",1); procEdgeEnd(" + location + "," + location + "); procEnd");
}

}  // namespace
