// The expression analyser: value ranges, possible indices, read and write
// sets. Every range must contain every value the expression can take, since
// ranges become clock bounds and extrapolation constants.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "compiler/Compiler.h"
#include "compiler/ExpressionAnalyser.h"
#include "lang/IntRange.h"
#include "tests/compiler/CompiledModel.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

using VORN::intrange_t;

// Value k stands at index k, so an element of the table has the same range as its index: T[p]
// gives {0, 10} for p in 0 to 10.
std::string twoThousandValues() {
    std::string values;
    for (int k = 0; k < 2000; ++k) values += (k == 0 ? "" : ", ") + std::to_string(k);
    return values;
}

// The common declarations, then variables with the ranges the rows need at
// 32 to 37, padding, an array of 4 records of 3 slots at address 100, and a
// constant table of 2000 values.
const std::string kDeclarations = kGlobals +
                                  "int[0,3] lo3; int[5,9] hi59; int[1,2] i12; int[0,3] i03; int[1,5] i15; "
                                  "int[5,9] v2; int pad[62]; struct { int f; int g; int h; } ra[4];\n"
                                  "const int T[2000] = {" +
                                  twoThousandValues() + "};\n";

class AnalyserTest : public ::testing::Test {
protected:
    // The layout is done before any test body runs, since the tests compare slot addresses.
    AnalyserTest() : compiled(kDeclarations) { compiled.layOut(); }

    intrange_t range(const std::string& expression) { return compiled.analyser().getRange(compiled.parse(expression)); }

    std::set<int32_t> reads(const std::string& expression) {
        std::set<int32_t> addresses;
        compiled.analyser().collectReads(compiled.parse(expression), addresses);
        return addresses;
    }

    // Gathers only the slots that are sure to be written. A write that depends on a condition or
    // on an index with several values adds nothing.
    std::set<int32_t> writes(const std::string& expression) {
        std::set<int32_t> addresses;
        compiled.analyser().collectWrites(compiled.parse(expression), addresses);
        return addresses;
    }

    CompiledModel compiled;
};

struct RangeRow {
    std::string expression;
    intrange_t range;
};

TEST_F(AnalyserTest, RangesOfOperatorsAndNames) {
    // Guards the layout the declarations promise; if the globals or the padding change, this fails
    // before the rows that follow.
    ASSERT_EQ(compiled.address("ra"), 100);
    const intrange_t empty;
    const intrange_t whole(INT_MIN, INT_MAX);
    // The expected ends are what the analyser answers, which may be wider than the true values: p
    // % 3 gives {0, 3} though 3 is never reached. Assignments are cut to the variable's range, so
    // p += 1 gives {1, 10} and not {1, 11}. For p = 20 the cut leaves lower 20 above upper 10, a
    // range without values. An index that may lie inside the array gives a range, while K[v2],
    // with v2 from 5 to 9, gives the empty one.
    const RangeRow rows[] = {
        {"p + q", {-5, 15}},
        {"p - q", {-5, 15}},
        {"p * q", {-50, 50}},
        {"p % 3", {0, 3}},
        {"p / z", {0, 10}},
        {"p / w", {-10, 0}},
        {"lo3 < hi59", {1, 1}},
        {"lo3 == hi59", {0, 0}},
        {"lo3 != hi59", {1, 1}},
        {"K", {2, 8}},
        {"K[i12]", {2, 8}},
        {"K[0]", {4, 4}},
        {"p = 20", {20, 10}},
        {"p += 1", {1, 10}},
        {"s", {0, 2}},
        {"r1 == r2", {0, 1}},
        {"3 % 0", empty},
        {"K[v2]", empty},
        {"T[p]", {0, 10}},
        {"big1 + big2", whole},
        {"full * 2", whole},
        {"-(full - 1)", whole},
        {"!0", {1, 1}},
        {"b = 5", {1, 1}},
        {"c ? 3 : p", {0, 10}},
        {"(p < 0) ? 3 : p", {0, 10}},
        // A quantified formula is a truth value, inside a clock bound too.
        {"forall (i : int[0,3]) a[i] > 0", {0, 1}},
        {"exists (i : int[0,3]) a[i] > 0", {0, 1}},
        {"p + (forall (i : int[0,2]) i < p)", {0, 11}},
    };
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.expression);
        const intrange_t found = range(row.expression);
        // The ends are compared one by one, so a range such as {20, 10} must match in both numbers
        // and not just in being empty.
        EXPECT_EQ(found.lower, row.range.lower);
        EXPECT_EQ(found.upper, row.range.upper);
    }
}

struct ContainsRow {
    std::string expression;
    std::vector<int32_t> values;
};

// Values the analyser's formulas as first written missed.
TEST_F(AnalyserTest, RangesHoldEveryValueTheExpressionTakes) {
    std::vector<int32_t> shifted;
    for (int32_t p = 0; p <= 10; ++p) {
        // Works out the wrapped shift by hand: p = 0 shifts by 30, p = 1 by 31, which gives
        // INT_MIN, and p = 2 by 32 % 32 = 0, which leaves 2. The shift is done on unsigned words
        // so that it cannot overflow a signed int.
        const int32_t count = (p + 30) % 32;
        shifted.push_back(static_cast<int32_t>(static_cast<uint32_t>(p) << count));
    }
    // Extremes need not come from the ends of the operands: p / q reaches 10 and -10 at q = 1 and
    // q = -1, inside q's range, while q = -5 gives only -2.
    const ContainsRow rows[] = {
        {"!p", {0, 1}},
        {"!0", {1}},
        {"b ? p : q", {-5, 10}},
        {"e & e", {8}},
        {"g1 & g2", {5, -1}},
        {"g1 | g2", {5, -1}},
        {"g1 ^ g2", {4, -1, -6}},
        {"p / q", {10, -10}},
        {"h << 3", {-64, 64}},
        {"h >> 0", {-8, 8}},
        {"p << (p + 30)", shifted},
    };
    for (const ContainsRow& row : rows) {
        SCOPED_TRACE(row.expression);
        const intrange_t found = range(row.expression);
        // Only membership is tested, so a range that is too wide passes here; the exact ends are
        // the matter of the test above.
        for (int32_t value : row.values) EXPECT_TRUE(found.contains(value)) << value;
    }
}

// The failure names the innermost expression without a range: where the
// model text is at fault.
TEST_F(AnalyserTest, ClocksChannelsAndRecordsHaveNoRangeAndTheFailureIsLocated) {
    // The second text is the part to be blamed, found by its first occurrence. In the last row
    // that is the x at offset 9, past the comparison p < 3, which has a range.
    const std::string rows[][2] = {{"x", "x"}, {"r1", "r1"}, {"x - y", "x"}, {"p < 3 && x < p + 2", "x"}};
    for (const auto& [text, innermost] : rows) {
        SCOPED_TRACE(text);
        const VORN::expression_t expression = compiled.parse(text);
        try {
            compiled.analyser().getRange(expression);
            // Reached only when no exception came, which is a failure for every row.
            ADD_FAILURE() << "a range";
        } catch (const UndefinedRangeException& failure) {
            ASSERT_TRUE(failure.located());
            const size_t start = text.find(innermost);
            // The expression's own start is subtracted, so the offset counts from the beginning of
            // the row's text.
            EXPECT_EQ(failure.span().start - expression.getPosition().start, static_cast<int32_t>(start));
            EXPECT_EQ(failure.span().end - failure.span().start, static_cast<int32_t>(innermost.size()));
        }
    }
}

TEST_F(AnalyserTest, PossibleIndicesFollowTheIndexRange) {
    std::set<PossibleIndex> indices;
    compiled.analyser().collectPossibleIndex(compiled.parse("ra[i15]"), indices);
    std::vector<uint32_t> addresses;
    for (const PossibleIndex& index : indices) {
        addresses.push_back(index.address);
        EXPECT_EQ(index.node->size, 3u);
    }
    // Index i15 runs from 1 to 5 but the array ends at 3, so 4 and 5 are dropped. Record 1 begins
    // at 100 + 1 * 3 = 103, and the next two follow 3 slots apart.
    EXPECT_EQ(addresses, (std::vector<uint32_t>{103, 106, 109}));

    const PossibleIndex field = compiled.analyser().uniquePossibleIndex(compiled.parse("ra[2].h"));
    // Record 2 begins at 106 and h is its third slot, so 106 + 2 = 108.
    EXPECT_EQ(field.address, 108u);
    // With i12 either 1 or 2 the field may be at 105 or 108, and a null node says that there is no
    // single answer.
    EXPECT_EQ(compiled.analyser().uniquePossibleIndex(compiled.parse("ra[i12].h")).node, nullptr);
}

TEST_F(AnalyserTest, ReadsAndWrites) {
    const std::set<int32_t> none;
    EXPECT_EQ(reads("n > m"), (std::set<int32_t>{3, 4}));
    EXPECT_EQ(reads("b"), none);
    // The left side of an assignment is not read; an index is.
    EXPECT_EQ(reads("a[n] = m + 1"), (std::set<int32_t>{3, 4}));
    // Comparing whole records reads every slot of both, three each.
    EXPECT_EQ(reads("r1 == r2"), (std::set<int32_t>{11, 12, 13, 14, 15, 16}));

    // The index may be 0 to 3, so no single slot is certain to be written.
    EXPECT_EQ(writes("a[i03] = 1"), none);
    EXPECT_EQ(writes("a[2] = 1"), (std::set<int32_t>{9}));
    // Both branches write p, so its slot is certain; in the next row each branch writes another
    // variable and nothing is.
    EXPECT_EQ(writes("c ? (p = 1) : (p = 2)"), (std::set<int32_t>{20}));
    EXPECT_EQ(writes("c ? (p = 1) : (q = 2)"), none);
    EXPECT_EQ(writes("r1 = r2"), (std::set<int32_t>{11, 12, 13}));
    EXPECT_EQ(writes("n++"), (std::set<int32_t>{3}));
    // The right side runs only when b is true, so the write to n is not certain.
    EXPECT_EQ(writes("b && (n = 1)"), none);
}

TEST(AnalyserNames, ParametersTakeTheRangesTheirArgumentsAllow) {
    CompiledModel compiled("const int K7 = 7;",
                           "process PP(int[0,10] v, const int u, const int &r) { state A; init A; }\n"
                           "P1 = PP(3, 4, K7); system P1;");
    compiled.layOut();
    Compiler& compiler = *compiled.compiler;
    const VORN::instantiation_t& process = compiled.model.getProcesses().front();
    Symbol* node = compiler.root()->find(process.symbol);
    ASSERT_NE(node, nullptr);
    // Parameter names are looked up from the current symbol, so the process must be current while
    // their ranges are asked for.
    compiler.setCurrentSymbol(node);

    const VORN::scope_t& parameters = process.automaton->parameters;
    auto parameterRange = [&](uint32_t position) {
        const VORN::expression_t name = VORN::expression_t::createIdentifier({0, 0}, parameters.getSymbol(position));
        return compiled.analyser().getRange(name);
    };
    // A value parameter that is not constant is a variable of the process.
    EXPECT_EQ(parameterRange(0), intrange_t(0, 10));
    // A constant parameter has just its argument's value, here the 4 given for u.
    EXPECT_EQ(parameterRange(1), intrange_t(4, 4));
    // The constant reference stands for K7, so its range is that constant's value.
    EXPECT_EQ(parameterRange(2), intrange_t(7, 7));
    compiler.setCurrentSymbol(compiler.root());
}

}  // namespace
}  // namespace compiler_test
