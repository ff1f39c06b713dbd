/*
 * Checks the scanner through scanAll, which writes the tokens and messages of a text as one
 * string, and checks the source positions through the recordPosition entries of a builder. The
 * lexeme tests go by table, with the syntax as part of each case because the same characters can
 * mean different tokens. The position tests scan several texts into one builder, since the running
 * character count belongs to the builder and goes on from text to text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/TypeException.h"
#include "tests/lang/parser/ParseSupport.h"

namespace {

using testing_support::RecordingBuilder;
using testing_support::scanAll;
using testing_support::Syntax;

TEST(TokenNames, AreTheNamesMessagesUseInTheirOrder) {
    const std::vector<std::string> expected = {
        "$end", "error", "$undefined", "T_ASSIGNMENT", "T_ASSPLUS", "T_ASSMINUS", "T_ASSMULT",
        "T_ASSDIV", "T_ASSMOD", "T_ASSOR", "T_ASSAND", "T_ASSXOR", "T_ASSLSHIFT", "T_ASSRSHIFT",
        "T_EXCLAM", "T_INCREMENT", "T_DECREMENT", "T_PLUS", "T_MINUS", "T_MULT", "T_DIV", "T_MIN",
        "T_MAX", "T_MOD", "T_OR", "T_XOR", "T_LSHIFT", "T_RSHIFT", "T_BOOL_AND", "T_BOOL_OR",
        "T_KW_AND", "T_KW_OR", "T_KW_IMPLY", "T_KW_NOT", "T_FORALL", "T_EXISTS", "T_LT", "T_LEQ",
        "T_EQ", "T_NEQ", "T_GEQ", "T_GT", "T_FOR", "T_WHILE", "T_DO", "T_BREAK", "T_CONTINUE",
        "T_SWITCH", "T_IF", "T_ELSE", "T_CASE", "T_DEFAULT", "T_RETURN", "T_CHAN_PRIORITY",
        "T_PROC_PRIORITY", "T_TYPEDEF", "T_STRUCT", "T_CONST", "T_OLDCONST", "T_URGENT",
        "T_BROADCAST", "T_TRUE", "T_FALSE", "T_META", "T_SYSTEM", "T_PROCESS", "T_STATE",
        "T_COMMIT", "T_INIT", "T_TRANS", "T_SELECT", "T_GUARD", "T_SYNC", "T_ASSIGN", "T_BEFORE",
        "T_AFTER", "T_PROGRESS", "T_ARROW", "T_UNCONTROL_ARROW", "T_WINNING", "T_LOSING",
        "T_DEADLOCK", "T_EF", "T_EG", "T_AF", "T_AG", "T_LEADSTO", "T_ERROR", "T_ID", "T_TYPENAME",
        "T_NAT", "T_NEW", "T_NEW_DECLARATION", "T_NEW_LOCAL_DECL", "T_NEW_INST", "T_NEW_SYSTEM",
        "T_NEW_PARAMETERS", "T_NEW_INVARIANT", "T_NEW_GUARD", "T_NEW_SYNC", "T_NEW_ASSIGN",
        "T_NEW_SELECT", "T_OLD", "T_OLD_DECLARATION", "T_OLD_LOCAL_DECL", "T_OLD_INST",
        "T_OLD_PARAMETERS", "T_OLD_INVARIANT", "T_OLD_GUARD", "T_OLD_ASSIGN", "T_PROPERTY",
        "T_EXPRESSION", "'?'", "':'", "'&'", "UOPERATOR", "'('", "')'", "'['", "']'", "'.'",
        "'''", "';'", "','", "'{'", "'}'", "'\\n'"};
    // Has to hold before the loop, which indexes the expected names with symbols up to
    // terminalCount().
    ASSERT_EQ(VORN::parser::terminalCount(), static_cast<int>(expected.size()));
    for (int symbol = 0; symbol < VORN::parser::terminalCount(); ++symbol) {
        if (expected[symbol] == "$undefined") continue;  // no lexeme produces it
        EXPECT_EQ(VORN::parser::terminalName(symbol), expected[symbol]) << "symbol " << symbol;
    }
}

struct ScanCase {
    Syntax syntax;
    std::string input;
    // In the format of scanAll: a message stands as "!message@start-end" before the token it came
    // with, and "$end" closes the string.
    std::string tokens;
};

TEST(Scanner, TurnsLexemesIntoTokens) {
    const std::string longName(70, 'n');
    const std::vector<ScanCase> cases = {
        {Syntax::New, "a := 1 = 2", "T_ID(a) T_ASSIGNMENT T_NAT(1) T_ASSIGNMENT T_NAT(2) $end"},
        {Syntax::Old, "=< =>", "T_LEQ T_GEQ $end"},
        {Syntax::New, "a=<b", "T_ID(a) !error(Unknown symbol)@1-3 T_ERROR T_ID(b) $end"},
        {Syntax::Property, "=>", "!error(Unknown symbol)@0-2 T_ERROR $end"},
        {Syntax::New, "A -u-> B", "T_ID(A) T_UNCONTROL_ARROW T_ID(B) $end"},
        {Syntax::New, "a -u- 1", "T_ID(a) T_MINUS T_ID(u) T_MINUS T_NAT(1) $end"},
        {Syntax::New, "A<x", "T_ID(A) T_LT T_ID(x) $end"},
        {Syntax::New, "p-->q", "T_ID(p) T_LEADSTO T_ID(q) $end"},
        {Syntax::New, "E[i] E[] A<> A[] E<>", "T_ID(E) '[' T_ID(i) ']' T_EG T_AF T_AG T_EF $end"},
        {Syntax::New, "/* a // b */ c\n*/ d", "T_ID(d) $end"},
        {Syntax::New, "x /* a", "T_ID(x) !error(Unclosed comment.)@5-6 $end"},
        {Syntax::New, "a \\  \t\nb", "T_ID(a) T_ID(b) $end"},
        {Syntax::New, "\\x", "!error(Unknown symbol)@0-1 T_ERROR T_ID(x) $end"},
        {Syntax::New, "a\rb", "T_ID(a) !error(Unknown symbol)@1-2 T_ERROR T_ID(b) $end"},
        {Syntax::New, "a # $ ~", "T_ID(a) !error(Unknown symbol)@2-3 T_ERROR "
                                 "!error(Unknown symbol)@4-5 T_ERROR !error(Unknown symbol)@6-7 "
                                 "T_ERROR $end"},
        {Syntax::Old, "select const", "T_ID(_select) T_OLDCONST $end"},
        {Syntax::New, "select const", "T_SELECT T_CONST $end"},
        {Syntax::New, "deadlock", "T_ID(_deadlock) $end"},
        {Syntax::Property, "deadlock urgent", "T_DEADLOCK T_ID(_urgent) $end"},
        {Syntax::New, "int x$#_1", "T_TYPENAME(int) T_ID(x$#_1) $end"},
        {Syntax::Property, "p\n\n\nq", "T_ID(p) '\\n' T_ID(q) $end"},
        {Syntax::Property, "p\r\n\r\nq", "T_ID(p) '\\n' T_ID(q) $end"},
        {Syntax::Property, "p \\\nq", "T_ID(p) T_ID(q) $end"},
        {Syntax::New, "p\nq", "T_ID(p) T_ID(q) $end"},
        {Syntax::New, "<<= >>= <? >? && || & | ^ << >> ! != == ++ -- ' . ?",
         "T_ASSLSHIFT T_ASSRSHIFT T_MIN T_MAX T_BOOL_AND T_BOOL_OR '&' T_OR T_XOR T_LSHIFT "
         "T_RSHIFT T_EXCLAM T_NEQ T_EQ T_INCREMENT T_DECREMENT ''' '.' '?' $end"},
        // Names are kept whole.
        {Syntax::New, longName, "T_ID(" + longName + ") $end"},
        // A huge number keeps meaning the largest one, with a warning.
        {Syntax::New, "99999999999 2147483647",
         "!warning(Number too large, 2147483647 used)@0-11 T_NAT(2147483647) T_NAT(2147483647) "
         "$end"},
    };
    for (const ScanCase& c : cases) {
        // A fresh builder for every case keeps the character count at 0, which the offsets in the
        // expected messages depend on.
        RecordingBuilder builder;
        EXPECT_EQ(scanAll(c.syntax, c.input, builder), c.tokens)
            << syntaxName(c.syntax) << " syntax: " << c.input;
    }
}

TEST(Scanner, AWordTheBuilderCallsATypeNameIsATypeNameToken) {
    RecordingBuilder builder;
    // Only the exact word is affected: idt remains an identifier. The name has to be known before
    // the scan, because the scanner asks for each word as it reaches it.
    builder.addTypeName("id_t");
    EXPECT_EQ(scanAll(Syntax::New, "id_t idt", builder), "T_TYPENAME(id_t) T_ID(idt) $end");
}

TEST(Scanner, KeywordsAreFoundOnlyInTheirSyntaxes) {
    // Stops the test on null, as the next line dereferences the result.
    ASSERT_NE(VORN::lookupKeyword("before_update", 13), nullptr);
    EXPECT_EQ(VORN::lookupKeyword("before_update", 13)->token, T_BEFORE);
    EXPECT_EQ(VORN::lookupKeyword("whilex", 5)->token, T_WHILE);  // only the given length
    // The length is part of the match: five characters of "whilex" are the keyword while, all six
    // are none. Prefixes such as "i" and extensions such as "ifs" are not found either.
    EXPECT_EQ(VORN::lookupKeyword("whilex", 6), nullptr);
    EXPECT_EQ(VORN::lookupKeyword("i", 1), nullptr);
    EXPECT_EQ(VORN::lookupKeyword("ifs", 3), nullptr);
    EXPECT_TRUE(VORN::isKeyword("deadlock", 5));
    EXPECT_TRUE(VORN::isKeyword("process", 5));
    EXPECT_FALSE(VORN::isKeyword("select", 5));
    // int is no keyword in the table; the scanner gives T_TYPENAME for it because the builder's
    // isTypeName accepts it.
    EXPECT_FALSE(VORN::isKeyword("int", 7));
}

// The position entries one builder records, as "(position,offset,line,path)".
std::vector<std::string> positionsOf(const RecordingBuilder& builder) {
    std::vector<std::string> out;
    for (const auto& entry : builder.entries("recordPosition(")) {
        // Cuts off the callback name and keeps the parenthesis, leaving strings such as
        // "(0,0,1,)".
        out.push_back(entry.call.substr(std::string("recordPosition").size()));
    }
    return out;
}

TEST(SourcePositions, CountCharactersAndLinesAcrossTheTextsOfOneModel) {
    RecordingBuilder builder;
    scanAll(Syntax::New, "a\nb", builder);
    scanAll(Syntax::New, "c", builder);
    EXPECT_EQ(positionsOf(builder),
              (std::vector<std::string>{"(0,0,1,)", "(2,2,2,)", "(3,0,1,)"}));

    RecordingBuilder crlf;
    scanAll(Syntax::New, "a\r\n\r\nb /*\n*/ \\\n", crlf);
    EXPECT_EQ(positionsOf(crlf), (std::vector<std::string>{"(0,0,1,)", "(5,5,3,)", "(10,10,4,)",
                                                           "(15,15,5,)"}));

    RecordingBuilder element;
    testing_support::parse(Syntax::New, VORN::S_DECLARATION, "int x;", element,
                           "/nta/declaration");
    EXPECT_EQ(positionsOf(element), std::vector<std::string>{"(0,0,1,/nta/declaration)"});
}

TEST(SourcePositions, EachModelCountsOnItsOwn) {
    RecordingBuilder a;
    RecordingBuilder b;
    // The scans alternate between the builders, so a count shared between them would show up in
    // the second text of a, which must begin at 2 and not at 5.
    scanAll(Syntax::New, "ab", a);
    scanAll(Syntax::New, "xyz", b);
    scanAll(Syntax::New, "c", a);
    EXPECT_EQ(positionsOf(a), (std::vector<std::string>{"(0,0,1,)", "(2,0,1,)"}));
    EXPECT_EQ(positionsOf(b), std::vector<std::string>{"(0,0,1,)"});
    EXPECT_EQ(a.textPosition(), 3);
    EXPECT_EQ(b.textPosition(), 3);
}

TEST(SourcePositions, AModelTooLargeForThePositionsIsRefused) {
    RecordingBuilder builder;
    // Leaves room for 7 more characters below 2147483647. "int " takes 4 and reaches 2147483644;
    // the six of abcdef would end at 2147483650, so the name is refused before it is counted.
    builder.advanceTextPosition(2147483640);
    try {
        testing_support::parse(Syntax::New, VORN::S_DECLARATION, "int abcdef;", builder);
        // Unlike a TypeException thrown by a callback, this one leaves the parse and is not turned
        // into a reported error.
        FAIL() << "no exception";
    } catch (const VORN::TypeException& e) {
        EXPECT_STREQ(e.what(), "Model text too large");
    }
    EXPECT_EQ(builder.textPosition(), 2147483644);  // after "int ", nothing of the name
}

TEST(SourcePositions, AnErrorBeforeTheFirstLexemeIsLocatedInItsOwnText) {
    RecordingBuilder other;
    // Leaves a last lexeme far from position 10 in an unrelated parse, so a span carried over from
    // it would be noticed below.
    testing_support::parse(Syntax::New, VORN::S_DECLARATION, "int somethingLong;", other);
    RecordingBuilder builder;
    builder.advanceTextPosition(10);
    // With empty text the error comes before any lexeme has set a span, so both ends must fall on
    // the builder's starting position, 10. The result is -1 for the syntax error.
    EXPECT_EQ(testing_support::parse(Syntax::New, VORN::S_GUARD, "", builder), -1);
    const auto errors = builder.entries("error(");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].call, "error(syntax error, unexpected $end)");
    EXPECT_EQ(errors[0].span.start, 10);
    EXPECT_EQ(errors[0].span.end, 10);
}

}  // namespace
