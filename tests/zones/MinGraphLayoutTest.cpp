// Exact words of the zone encoding: the layout choice, cell widths, count
// placement, the headers without data, and the relation of the unconstrained
// zone.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EncodingFixture.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

using test::decode;
using test::encode;
using test::encodeWithGraph;
using test::Matrix;
using test::sameZone;

// A raw bound keeps its strictness in the lowest bit: le(5) is 2 * 5 + 1 = 11 and lt(-3) is 2 * -3
// = -6.
constexpr raw_t le(int32_t c) { return nonStrictBound(c); }
constexpr raw_t lt(int32_t c) { return strictBound(c); }

// x_1 <= 5 in a zone of dimension dim, nothing else.
Matrix onlyFirstClockBounded(int dim) { return Matrix::closedFrom(dim, {{1, 0, le(5)}}); }

// Clocks 1..32 of a dimension-64 zone bounded by 10 (all but x_32 when
// `boundLast` is false) and within 5 of each other.
Matrix thirtyTwoCloseClocks(bool boundLast) {
    Matrix d(64);
    // Writes 32 upper bounds and 32 * 31 = 992 differences. None of the 1024 follows from the
    // others, since chains give only x_i <= 10 + 5 and x_i - x_j <= 5 + 5.
    for (int i = 1; i <= 32; ++i) {
        if (i < 32 || boundLast) d(i, 0) = le(10);
        for (int j = 1; j <= 32; ++j)
            if (i != j) d(i, j) = le(5);
    }
    // Fills in the derived entries, which the direct writes left out. Without its own bound x_32
    // gets 10 + 5 = 15 here, an implied bound outside the minimal graph, hence 1023.
    dbmClose(d.data(), 64);
    return d;
}

TEST(MinGraphLayout, ChoosesTheSmallestLayoutAndCellWidth) {
    struct Case {
        const char* name;
        std::function<Matrix()> zone;
        // Permits the minimal graph without forcing it: the dim 2 zone x1 > 3 sets it and still
        // gets the copy, a header and two 16-bit cells in 2 words.
        bool minimal;
        // Dimension in the low half, layout flags above it, constraint count from bit 22. Those
        // ten bits end at 1023, so a count of 1024 sets bit 21 and moves to a word of its own.
        uint32_t header;
        // For 1024 constraints: header 1, count 1, values 1024 / 2 = 512, bitmap 64 * 64 / 32 =
        // 128, in all 642. In the copies, x1 <= 16382 is raw 32765, the last value below the
        // 16-bit infinity; x1 < 16383 is 32766 and needs 32-bit cells, 1 + 2 words.
        uint32_t words;
    } cases[] = {
        {"initial zone, dim 3", [] { return Matrix(3); }, true, 0x00060003, 1},
        {"initial zone, dim 17", [] { return Matrix(17); }, true, 0x00060011, 1},
        {"dim 2, x1 > 3", [] { return Matrix::closedFrom(2, {{0, 1, lt(-3)}}); }, true, 0x00010002, 2},
        {"dim 2, x1 <= 16382", [] { return Matrix::closedFrom(2, {{1, 0, le(16382)}}); }, false,
         0x00010002, 2},
        {"dim 2, x1 < 16383", [] { return Matrix::closedFrom(2, {{1, 0, lt(16383)}}); }, false,
         0x00000002, 3},
        {"dim 3, bounds 16383 and 16384 together",
         [] { return Matrix::closedFrom(3, {{1, 0, le(8191)}, {2, 0, lt(8192)}}); }, false,
         0x00000003, 7},
        {"dim 6, x1 <= 5", [] { return onlyFirstClockBounded(6); }, true, 0x00470006, 3},
        {"dim 17, x1 <= 5", [] { return onlyFirstClockBounded(17); }, true, 0x004F0011, 3},
        {"dim 64, 1024 constraints", [] { return thirtyTwoCloseClocks(true); }, true, 0x00250040,
         642},
        {"dim 64, 1023 constraints", [] { return thirtyTwoCloseClocks(false); }, true,
         0x00050040 | 1023u << 22, 641},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix d = c.zone();
        const auto e = encode(d, c.minimal, true);
        EXPECT_EQ(e->header(), c.header) << std::hex << e->header();
        EXPECT_EQ(mingraphSize(e->encoded()), c.words);
        EXPECT_EQ(e->allocator.requests().at(0), c.words);
        EXPECT_TRUE(sameZone(decode(e->encoded(), d.dim), d));
        EXPECT_TRUE(dbmEqualsMinGraph(d.data(), d.dim, e->encoded()));
    }
}

TEST(MinGraphLayout, CellsAndPositionsAreWhereTheReaderLooks) {
    // Copy layout in 16-bit cells: -6, then infinity as 0x7FFE.
    const Matrix later = Matrix::closedFrom(2, {{0, 1, lt(-3)}});
    // The diagonal is not stored, and the first cell, (0, 1), sits in the low half of the word
    // with (1, 0) above it. The cells are 16 bits wide although try16 is off.
    EXPECT_EQ(encode(later, true, false)->words(), (std::vector<int32_t>{0x00010002, 0x7FFEFFFA}));
    // The narrow infinity has to widen to kInfinity; kept as 32766 it would read as x1 < 16383.
    EXPECT_EQ(decode(encode(later, true, false)->encoded(), 2)(1, 0), kInfinity);

    // Index layout: the 16-bit value 11 padded with a zero half, then the
    // pair (1, 0) with the row in the low bits.
    EXPECT_EQ(encode(onlyFirstClockBounded(6), true, true)->words(),
              (std::vector<int32_t>{0x00470006, 11, 1}));
    EXPECT_EQ(encode(onlyFirstClockBounded(17), true, true)->words(),
              (std::vector<int32_t>{0x004F0011, 11, 1}));

    // 32-bit cells without try16; the index layout still wins.
    EXPECT_EQ(encode(onlyFirstClockBounded(6), true, false)->words(),
              (std::vector<int32_t>{0x00460006, 11, 1}));

    // The count word of the bitmap layout.
    EXPECT_EQ(encode(thirtyTwoCloseClocks(true), true, true)->words().at(1), 1024);
}

// One writer stores the bare dimension, the other an empty minimal graph, and every reader has to
// take both as the single entry (<= 0), raw 1.
TEST(MinGraphLayout, DimensionOneHasTwoEncodingsThatBothWork) {
    const Matrix d(1);
    const auto plain = encode(d, true, true);
    const auto fromGraph = encodeWithGraph(d, true);
    EXPECT_EQ(plain->words(), std::vector<int32_t>{1});
    EXPECT_EQ(fromGraph->words(), std::vector<int32_t>{0x00060001});
    Matrix scratch(1);
    for (const auto* e : {plain.get(), fromGraph.get()}) {
        SCOPED_TRACE(e->header());
        EXPECT_EQ(decode(e->encoded(), 1).entries, std::vector<raw_t>{1});
        EXPECT_EQ(mingraphSize(e->encoded()), 1u);
        EXPECT_TRUE(dbmEqualsMinGraph(d.data(), 1, e->encoded()));
        EXPECT_EQ(dbmRelationToMinGraph(d.data(), 1, e->encoded(), scratch.data()), Equal);
        // Without scratch only inclusion is answered, so an equal zone comes back as Subset.
        EXPECT_EQ(dbmRelationToMinGraph(d.data(), 1, e->encoded(), nullptr), Subset);
        EXPECT_FALSE(dbmEqualsMinGraph(Matrix(2).data(), 2, e->encoded()));
    }
}

TEST(MinGraphLayout, UnconstrainedEncodingIsEqualToItsZoneOnlyWithScratch) {
    for (int dim : {2, 5}) {
        SCOPED_TRACE(dim);
        const Matrix initial(dim);
        const auto e = encode(initial, true, true);
        // The header is the whole encoding: the zone has no bounds but the trivial x_i >= 0, which
        // are not stored, so the count is zero.
        ASSERT_EQ(e->words(), std::vector<int32_t>{static_cast<int32_t>(0x00060000 | dim)});
        Matrix scratch(dim);
        EXPECT_EQ(dbmRelationToMinGraph(initial.data(), dim, e->encoded(), scratch.data()), Equal);
        EXPECT_EQ(dbmRelationToMinGraph(initial.data(), dim, e->encoded(), nullptr), Subset);

        const Matrix smaller = Matrix::closedFrom(dim, {{1, 0, le(3)}});
        EXPECT_EQ(dbmRelationToMinGraph(smaller.data(), dim, e->encoded(), scratch.data()), Subset);
        EXPECT_EQ(dbmRelationToMinGraph(smaller.data(), dim, e->encoded(), nullptr), Subset);
        EXPECT_FALSE(dbmEqualsMinGraph(smaller.data(), dim, e->encoded()));

        // The smaller zone lies inside the initial one, so the hull has to lose x1 <= 3 again.
        Matrix hull = smaller;
        dbmConvexHullMinGraph(hull.data(), dim, e->encoded(), scratch.data());
        EXPECT_TRUE(sameZone(hull, initial));
    }
}

TEST(MinGraphLayout, EncodingsOfAnotherDimensionAreDifferent) {
    const auto e = encode(Matrix::closedFrom(3, {{1, 0, le(4)}}), true, true);
    const Matrix other = Matrix::closedFrom(4, {{1, 0, le(4)}});
    // Sized for the dimension passed to the call, 4, not for the encoded 3.
    Matrix scratch(4);
    EXPECT_FALSE(dbmEqualsMinGraph(other.data(), 4, e->encoded()));
    EXPECT_EQ(dbmRelationToMinGraph(other.data(), 4, e->encoded(), scratch.data()), Different);
}

}  // namespace
}  // namespace zones
