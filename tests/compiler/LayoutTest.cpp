// Layout of global declarations: which slots each declared leaf gets, in
// which order, and what it registers in the clock, channel, integer and meta
// tables under which full name and with which initial value.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/Compiler.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "tests/compiler/CompiledModel.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// Captures the printed variable table as one string, so a row's whole layout, order included, is
// compared in a single text check.
std::string slotListing(const Compiler& compiler) {
    std::ostringstream out;
    compiler.variables()->print(out);
    return out.str();
}

// "name lower upper initial", one record per line.
std::string records(const VariableInfo& table) {
    std::ostringstream out;
    for (int index = 0; index < table.size(); ++index) {
        const VariableRecord& record = table.at(index);
        out << record.name << ' ' << record.lower << ' ' << record.upper << ' ' << record.initial << '\n';
    }
    return out.str();
}

// "id name", with " urgent" and " broadcast" where set.
std::string channels() {
    std::ostringstream out;
    // The loop goes over positions from 0, but the line shows the record's own id: in the channels
    // row below, ch[0] is expected with id 1.
    for (int position = 0; position < ChannelInfo::size(); ++position) {
        const ChannelRecord& channel = ChannelInfo::at(position);
        out << channel.id << ' ' << channel.name << (channel.urgent ? " urgent" : "")
            << (channel.broadcast ? " broadcast" : "") << '\n';
    }
    return out.str();
}

std::string clocks() {
    std::string names;
    // A blank follows the last name too, which is why expected strings such as "t(0) x y " end in
    // one.
    for (int index = 0; index < ClockInfo::size(); ++index) names += ClockInfo::at(index).name + " ";
    return names;
}

// Lines "<first>: <prefix><k><suffix>" for k from 0 to count - 1, the
// addresses counting from first.
std::string numbered(int first, const std::string& prefix, int count, const std::string& suffix = "") {
    // For example, numbered(7, "a[", 4, "]") gives "7: a[0]" up to "10: a[3]".
    std::string lines;
    for (int k = 0; k < count; ++k)
        lines += std::to_string(first + k) + ": " + prefix + std::to_string(k) + suffix + "\n";
    return lines;
}

// One set of declarations and the five listings it must produce. The defaults suit declarations
// without metas, channels or clocks: t(0) is listed even when no clock is declared, so it is the
// default for clocks.
struct LayoutRow {
    std::string name;
    std::string declarations;
    std::string slots;
    std::string integers;
    std::string metas = "";
    std::string channels = "";
    std::string clocks = "t(0) ";
};

// With the subscript added, each leaf name comes to 303 characters.
std::string longArrayName() { return std::string(300, 'v'); }

// T[k] equals k, so T[1999] is 1999 and v gets the range 0 to 1999. The upper bound is known only
// after an element of the table has been looked up. The first value gets no comma before it.
std::string constantTable() {
    std::string values;
    for (int k = 0; k < 2000; ++k) values += (k == 0 ? "" : ", ") + std::to_string(k);
    return "const int T[2000] = {" + values + "}; int[0, T[1999]] v;";
}

// Constants appear in the listing without a name, so the two blanks before the equals sign are
// part of the expected text. Starting at slot 1 with 2000 values, the block ends at slot 2000,
// which puts v at 2001.
std::string constantSlots(int first, int count) {
    std::string lines;
    for (int k = 0; k < count; ++k) lines += std::to_string(first + k) + ": const  = " + std::to_string(k) + "\n";
    return lines;
}

// The constants an array size or channel needs take slots of their own, while metas share the slot
// numbering but register in their own table. In the first row nv has the range -5 to -1 and no
// initialiser, and is expected to start at its lower bound -5, although -1 is nearer to 0.
TEST(Layout, DeclarationsBecomeSlotsAndRegistrations) {
    const LayoutRow rows[] = {
        {"the common declarations and a range below 0", kGlobals + "int[-5,-1] nv;",
         "0: t(0)\n1: x\n2: y\n3: n\n4: m\n5: b\n6: c\n" + numbered(7, "a[", 4, "]") +
             "11: r1.f\n12: r1.g\n13: r1.h\n14: r2.f\n15: r2.g\n16: r2.h\n"
             "17: const  = 4\n18: const  = 8\n19: const  = 2\n"
             "20: p\n21: q\n22: s\n23: z\n24: w\n25: e\n26: g1\n27: g2\n28: h\n29: big1\n30: big2\n31: full\n32: nv\n",
         "n -32767 32767 0\nm -32767 32767 0\nb 0 1 0\nc 0 1 0\n"
         "a[0] -32767 32767 0\na[1] -32767 32767 0\na[2] -32767 32767 0\na[3] -32767 32767 0\n"
         "r1.f -32767 32767 0\nr1.g -32767 32767 0\nr1.h -32767 32767 0\n"
         "r2.f -32767 32767 0\nr2.g -32767 32767 0\nr2.h -32767 32767 0\n"
         "p 0 10 0\nq -5 5 0\ns 0 2 0\nz 0 5 0\nw -5 0 0\ne 0 8 0\ng1 -1 5 0\ng2 -1 5 0\nh -8 8 0\n"
         "big1 0 2147483647 0\nbig2 0 2147483647 0\nfull -2147483647 2147483647 0\nnv -5 -1 -5\n",
         "", "", "t(0) x y "},
        {"a constant sizes an array", "const int N = 4; int t[N];",
         "0: t(0)\n1: const  = 4\n" + numbered(2, "t[", 4, "]"),
         "t[0] -32767 32767 0\nt[1] -32767 32767 0\nt[2] -32767 32767 0\nt[3] -32767 32767 0\n"},
        {"meta variables and a bool initialised with 5", "meta int mm[2]; bool bb = 5;",
         "0: t(0)\n1: mm[0]\n2: mm[1]\n3: bb\n", "bb 0 1 1\n", "mm[0] -32767 32767 0\nmm[1] -32767 32767 0\n"},
        {"channels", "urgent broadcast chan ch[2]; chan d;", "0: t(0)\n1: const  = 1\n2: const  = 2\n3: const  = 3\n",
         "", "", "1 ch[0] urgent broadcast\n2 ch[1] urgent broadcast\n3 d\n"},
        {"an initialised array of records", "struct { int[0,3] f; bool g; } rr[2] = {{1, true}, {2, false}};",
         "0: t(0)\n1: rr[0].f\n2: rr[0].g\n3: rr[1].f\n4: rr[1].g\n", "rr[0].f 0 3 1\nrr[0].g 0 1 1\nrr[1].f 0 3 2\nrr[1].g 0 1 0\n"},
        {"names longer than 254 characters stay whole", "int " + longArrayName() + "[2];",
         "0: t(0)\n1: " + longArrayName() + "[0]\n2: " + longArrayName() + "[1]\n",
         longArrayName() + "[0] -32767 32767 0\n" + longArrayName() + "[1] -32767 32767 0\n"},
        {"a constant table of 2000 values bounds a range", constantTable(),
         "0: t(0)\n" + constantSlots(1, 2000) + "2001: v\n", "v 0 1999 0\n"},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The integer, meta, channel and clock tables are read through static calls, not through
        // this object. Each row therefore depends on its new model leaving no entries of the row
        // before.
        CompiledModel compiled(row.declarations);
        compiled.layOut();
        EXPECT_EQ(slotListing(*compiled.compiler), row.slots);
        EXPECT_EQ(records(VariableInfo::integers()), row.integers);
        EXPECT_EQ(records(VariableInfo::metas()), row.metas);
        EXPECT_EQ(channels(), row.channels);
        EXPECT_EQ(clocks(), row.clocks);
    }
}

// Bounds the type checker cannot evaluate (they come from template
// parameters) reach the layout as they are: a range whose upper bound lies
// below the lower one holds the lower bound only, an initial value outside
// the range starts at the nearer bound, and an array whose size comes out
// negative has no elements.
TEST(Layout, RangesAndSizesTheCheckerCouldNotSee) {
    // The model starts without declarations. The variables are added directly as expressions and
    // types below, which is how bounds such as 3 to 1 get to the layout at all.
    CompiledModel compiled("");
    constexpr VORN::position_t at{0, 0};
    auto number = [&](int32_t value) { return VORN::expression_t::createConstant(at, value); };
    auto range = [&](int32_t lower, int32_t upper) {
        return VORN::typedesc_t::createInteger(number(lower), number(upper));
    };
    VORN::declarations_t& globals = compiled.model.getGlobals();
    // Recorded as 3 3 3: the upper bound is raised to the lower one, and the initial value 0 is
    // then moved up to 3.
    compiled.model.newVariable(globals, range(3, 1), "inverted", number(0));
    compiled.model.newVariable(globals, range(0, 5), "above", number(9));
    compiled.model.newVariable(globals, range(2, 5), "below", number(-4));
    // The index range 0 to -4 gives a size of -4 - 0 + 1 = -3.
    const VORN::vardecl_t* none =
        compiled.model.newVariable(globals, VORN::typedesc_t::createArray(range(0, -4), range(0, 5)), "none", {});
    // Declared after the empty array, so its record following directly on that of "below" shows
    // that "none" registered nothing.
    compiled.model.newVariable(globals, range(0, 5), "after", number(1));
    compiled.layOut();
    EXPECT_EQ(records(VariableInfo::integers()), "inverted 3 3 3\nabove 0 5 5\nbelow 2 5 2\nafter 0 5 1\n");

    // Builds none[0] by hand, giving the element type explicitly. With no elements even index 0 is
    // out of range, and this has to come out as an evaluation error, not as a read of the slot
    // that follows.
    const VORN::expression_t element = VORN::expression_t::createBinary(
        at, VORN::kind_t::ARRAY, VORN::expression_t::createIdentifier(at, none->symbol), number(0), range(0, 5));
    try {
        compiled.compiler->makeExpression(element)->evaluate(compiled.state);
        ADD_FAILURE() << "an element of an array without elements";
    } catch (const CannotEvaluateExpression& failure) {
        EXPECT_STREQ(failure.what(), "Array index out of range");
    }
}

// The common declarations fill slots 0 to 31, as the first row of the test above lists them, so rr
// starts at 32.
TEST(Layout, ScopeNodesRecordOffsetsAndSizesForCodeGeneration) {
    CompiledModel compiled(kGlobals + "struct { int[0,3] f; bool g[2]; } rr[3];");
    compiled.layOut();
    EXPECT_EQ(compiled.address("a"), 7);
    EXPECT_EQ(compiled.address("r2"), 14);
    EXPECT_EQ(compiled.address("s"), 22);
    EXPECT_EQ(compiled.address("rr"), 32);

    VORN::symbolref_t symbol;
    ASSERT_TRUE(compiled.model.getGlobals().frame.resolve("rr", symbol));
    const Symbol& rr = *compiled.compiler->root()->find(symbol);
    // Each element takes three slots, one for f and two for g, so three elements take 9. The lower
    // and upper fields hold the index bounds of the array.
    EXPECT_EQ(rr.size, 9u);
    EXPECT_EQ(rr.lower, 0);
    EXPECT_EQ(rr.upper, 2);
    // The element node ends as the last element; its fields keep offsets
    // relative to it.
    const Symbol& element = *rr.firstChild();
    EXPECT_EQ(element.size, 3u);
    // The last element starts at 32 + 2 * 3 = 38. Code that wants the base of the array must not
    // take it from this node.
    EXPECT_EQ(element.getOffset(), 38u);
    // Child 1 is g, which lies one slot after f and is two slots long.
    EXPECT_EQ(element.getChild(1)->offset, 1u);
    EXPECT_EQ(element.getChild(1)->size, 2u);
}

}  // namespace
}  // namespace compiler_test
