/*
 * Pins down the arithmetic of closed integer ranges and the lookup rules of scopes and their
 * symbols. A range counts as empty when its lower bound exceeds its upper one, and joins and sizes
 * must respect that. Scopes keep symbols by index and also by name, and resolving a name goes on
 * to the parent when the own frame lacks it. Symbols are handles to shared state, so a change made
 * through one handle shows through the scope as well.
 */
#include <gtest/gtest.h>

#include <climits>

#include "lang/IntRange.h"
#include "lang/Symbol.h"

namespace {

using VORN::intrange_t;
using VORN::NoParentException;
using VORN::scope_t;
using VORN::symbolref_t;
using VORN::typedesc_t;

TEST(IntRange, JoinIntersectContainAndSize) {
    intrange_t none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.size(), 0u);
    // Joining with the empty range gives back the other range. If its bounds took part in the
    // join, the result could grow beyond 3..3.
    EXPECT_EQ(none | intrange_t(3, 3), intrange_t(3));
    EXPECT_EQ(none.join(intrange_t(-2, 7)), intrange_t(-2, 7));

    intrange_t tenWide(0, 10);
    EXPECT_TRUE(tenWide.contains(intrange_t(2, 5)));
    EXPECT_FALSE(tenWide.contains(intrange_t(2, 12)));
    EXPECT_FALSE(tenWide.contains(intrange_t(-1, 5)));
    EXPECT_TRUE(tenWide.contains(0));
    EXPECT_TRUE(tenWide.contains(10));
    EXPECT_FALSE(tenWide.contains(11));

    // The intersection takes the larger lower bound, 7, and the smaller upper bound, 5. The
    // crossed bounds are kept as they are and mark the result as empty.
    intrange_t apart = intrange_t(0, 5) & intrange_t(7, 9);
    EXPECT_EQ(apart, intrange_t(7, 5));
    EXPECT_TRUE(apart.isEmpty());
    EXPECT_EQ(intrange_t(0, 5).intersect(intrange_t(3, 9)), intrange_t(3, 5));
    // A join is the smallest single range around both operands, so the gap at 6 becomes part of
    // it.
    EXPECT_EQ(intrange_t(0, 5) | intrange_t(7, 9), intrange_t(0, 9));
    EXPECT_NE(intrange_t(0, 5), intrange_t(0, 6));

    struct SizeRow {
        intrange_t range;
        uint64_t size;
    };
    // Sizes need 64 bits: the full int range has 4294967296 values, one more than 32 unsigned bits
    // can hold. Subtracting the bounds as int would already overflow for -1..INT_MAX.
    const SizeRow sizes[] = {
        {intrange_t(0, 10), 11},
        {intrange_t(5, 4), 0},
        {intrange_t(INT_MIN, INT_MAX), 4294967296u},
        {intrange_t(-1, INT_MAX), 2147483649u},
        {intrange_t(INT_MIN, INT_MIN), 1},
    };
    for (const SizeRow& row : sizes) EXPECT_EQ(row.range.size(), row.size) << row.range.lower << ".." << row.range.upper;
}

TEST(Scope, AddsShadowsAndResolvesThroughParents) {
    scope_t root = scope_t::create();
    symbolref_t firstX = root.addSymbol("x", typedesc_t::INT, nullptr);
    // A repeated name is accepted. The later symbol takes over the name, while the earlier one
    // stays reachable by its index.
    symbolref_t secondX = root.addSymbol("x", typedesc_t::BOOL, nullptr);
    EXPECT_EQ(root.getSize(), 2u);
    EXPECT_EQ(root.getIndexOf("x"), 1);
    EXPECT_EQ(root.getSymbol(0), firstX);
    symbolref_t found;
    ASSERT_TRUE(root.resolve("x", found));
    EXPECT_EQ(found, secondX);
    EXPECT_EQ(firstX.getFrame(), root);

    // An empty name takes up an index but is never entered for lookup by name.
    symbolref_t unnamed = root.addSymbol("", typedesc_t::INT, nullptr);
    EXPECT_EQ(root.getSize(), 3u);
    EXPECT_EQ(root.getSymbol(2), unnamed);
    EXPECT_EQ(root.getIndexOf(""), -1);
    EXPECT_FALSE(root.resolve("", found));

    symbolref_t onlyInParent = root.addSymbol("y", typedesc_t::INT, nullptr);
    scope_t child = scope_t::createChild(root);
    scope_t grandchild = scope_t::createChild(child);
    ASSERT_TRUE(grandchild.resolve("y", found));
    EXPECT_EQ(found, onlyInParent);
    // The index lookup stays within the frame itself; only resolve climbs to the parents.
    EXPECT_EQ(child.getIndexOf("y"), -1);
    symbolref_t childX = child.addSymbol("x", typedesc_t::CLOCK, nullptr);
    ASSERT_TRUE(grandchild.resolve("x", found));
    EXPECT_EQ(found, childX);
    EXPECT_TRUE(grandchild.hasParent());
    EXPECT_EQ(grandchild.getParent(), child);
    EXPECT_EQ(child.getParent(), root);

    // Cleared first, so that a leftover symbol from the lookups above cannot hide what the failed
    // resolve does to its output.
    found = symbolref_t();
    EXPECT_FALSE(root.resolve("missing", found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(root.hasParent());
    EXPECT_THROW(root.getParent(), NoParentException);
}

TEST(Scope, AddAppendsTheVerySameSymbols) {
    scope_t parameters = scope_t::create();
    symbolref_t n = parameters.addSymbol("n", typedesc_t::INT, nullptr);
    symbolref_t unnamed = parameters.addSymbol("", typedesc_t::INT, nullptr);
    scope_t frame = scope_t::create();
    frame.addSymbol("n", typedesc_t::BOOL, nullptr);
    frame.add(parameters);
    ASSERT_EQ(frame.getSize(), 3u);
    EXPECT_EQ(frame.getSymbol(1), n);
    EXPECT_EQ(frame.getSymbol(2), unnamed);
    EXPECT_EQ(frame.getIndexOf("n"), 1);
    EXPECT_EQ(n.getFrame(), parameters);  // the symbols keep their owner
    // Adding a frame to itself must append just the three symbols present at the start. A loop
    // that followed the growing size would not end.
    frame.add(frame);
    EXPECT_EQ(frame.getSize(), 6u);
}

TEST(Symbol, AccessorsAndOrder) {
    scope_t scope = scope_t::create();
    int record = 0;
    symbolref_t symbol = scope.addSymbol("v", typedesc_t::INT, &record);
    EXPECT_EQ(symbol.getName(), "v");
    EXPECT_EQ(symbol.getData(), &record);
    EXPECT_EQ(symbol.getDataConst(), &record);
    symbol.setType(typedesc_t::BOOL);
    symbol.setData(nullptr);
    EXPECT_EQ(scope.getSymbol(0).getType(), typedesc_t::BOOL);
    EXPECT_EQ(scope.getSymbol(0).getData(), nullptr);

    symbolref_t other = scope.addSymbol("w", typedesc_t::INT, nullptr);
    // Which symbol comes first is left open; exactly one of the two comparisons must hold.
    EXPECT_NE(symbol < other, other < symbol);
    EXPECT_FALSE(symbol < symbol);
}

}  // namespace
