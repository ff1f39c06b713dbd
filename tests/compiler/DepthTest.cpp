// The compiler recurses over expressions, types and scope nodes as deep as
// the text nests. The parser bounds that nesting; these models sit at its
// limits, and compiling and analysing them must stay within the stack (the
// sanitizer build has the largest frames).

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "lang/Expression.h"
#include "tests/compiler/CompiledModel.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// n + n + ... + n > 0 with `count` names, summed from the left or nested to
// the right.
std::string longSum(int count, bool nestedRight) {
    std::string sum = "n";
    for (int k = 1; k < count; ++k) sum = nestedRight ? "n + (" + sum + ")" : sum + " + n";
    return sum + " > 0";
}

TEST(Depth, GuardsAsDeepAsTheParserAllows) {
    CompiledModel compiled(kGlobals);
    compiled.layOut();
    compiled.integer("n") = 1;
    // The comparison is the last level.
    const int names = VORN::kExpressionNestingLimit - 1;
    for (bool nestedRight : {false, true}) {
        SCOPED_TRACE(nestedRight ? "nested to the right" : "summed from the left");
        const VORN::expression_t guard = compiled.parse(longSum(names, nestedRight));
        EXPECT_EQ(compiled.compiler->makeExpression(guard)->evaluate(compiled.state), 1);
        const VORN::intrange_t range = compiled.analyser().getRange(guard);
        EXPECT_EQ(range.lower, 0);
        EXPECT_EQ(range.upper, 1);
        std::set<int32_t> addresses;
        compiled.analyser().collectReads(guard, addresses);
        EXPECT_EQ(addresses, (std::set<int32_t>{3}));
        addresses.clear();
        compiled.analyser().collectWrites(guard, addresses);
        EXPECT_TRUE(addresses.empty());
    }
}

TEST(Depth, AnArrayOfAsManyDimensionsAsTheParserAllows) {
    std::string declaration = "int deep";
    std::string element = "deep";
    for (int k = 0; k < VORN::kArrayDimensionLimit; ++k) {
        declaration += "[1]";
        element += "[0]";
    }
    CompiledModel compiled(declaration + ";");
    compiled.layOut();
    ASSERT_EQ(VariableInfo::integers().size(), 1);
    EXPECT_EQ(VariableInfo::integers().at(0).name, element);
}

// A record type nested `depth` levels: r.g.g...g.f.
std::string nestedRecord(int depth) {
    std::string declaration;
    for (int k = 0; k < depth; ++k) declaration += "struct { ";
    declaration += "int[0,9] f; ";
    for (int k = 1; k < depth; ++k) declaration += "} g; ";
    return declaration + "} r;";
}

TEST(Depth, ARecordTypeAsDeepAsTheParserAllows) {
    // The deepest record type the parser takes: one more level overflows
    // its stack.
    constexpr int kRecordDepth = 3329;
    EXPECT_THROW(CompiledModel(nestedRecord(kRecordDepth + 1)), std::runtime_error);
    CompiledModel compiled(nestedRecord(kRecordDepth));
    compiled.layOut();
    ASSERT_EQ(VariableInfo::integers().size(), 1);
    const std::string& name = VariableInfo::integers().at(0).name;
    EXPECT_EQ(name.size(), 1 + 2 * (kRecordDepth - 1) + 2);
    EXPECT_EQ(name.substr(name.size() - 4), ".g.f");
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += piece;
    return text;
}

TEST(Depth, FunctionBodiesAsDeepAsTheParserAllows) {
    // The parser's stack takes blocks 2497 deep (the body's own included),
    // if and while statements 1997 deep and else-if chains of 1247 links.
    constexpr int kBlocks = 2497;
    constexpr int kStatements = 1997;
    constexpr int kLinks = 1247;
    std::string chain = "if (n == 0) k = 0;";
    for (int link = 1; link <= kLinks; ++link)
        chain += " else if (n == " + std::to_string(link) + ") k = " + std::to_string(link) + ";";
    CompiledModel compiled("int n, k;\n"
                           "void blocks() { int t = n + 1; " + repeated("{", kBlocks - 1) + " n = t; " +
                           repeated("}", kBlocks) + "\n"
                           "void ifs() { " + repeated("if (n >= 0) ", kStatements) + "n++; }\n"
                           "void whiles() { " + repeated("while (n < 5) ", kStatements) + "n++; }\n"
                           "void chain() { " + chain + " }\n");
    compiled.layOut();
    const std::pair<const char*, int32_t> runs[] = {{"blocks()", 1}, {"ifs()", 2}, {"whiles()", 5}};
    for (const auto& [call, n] : runs) {
        SCOPED_TRACE(call);
        EXPECT_EQ(compiled.evaluate(call), 0);
        EXPECT_EQ(compiled.integer("n"), n);
    }
    for (int32_t n : {kLinks, 600, 0}) {
        compiled.integer("n") = n;
        compiled.integer("k") = -1;
        EXPECT_EQ(compiled.evaluate("chain()"), 0);
        EXPECT_EQ(compiled.integer("k"), n);
    }
}

}  // namespace
}  // namespace compiler_test
