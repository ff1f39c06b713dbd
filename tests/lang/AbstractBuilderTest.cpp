/*
 * Exercises the base builder through a small subclass that overrides the position, error and
 * warning callbacks, so the other calls made here run inherited code. One test reads back the span
 * and the text counter, one walks a table of construction callbacks that must throw, and one sends
 * formatted text through errorf and warningf into the subclass's two vectors. Each test makes its
 * own builder, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lang/AbstractBuilder.h"
#include "lang/TypeException.h"

namespace {

using VORN::AbstractBuilder;
using VORN::NotSupportedException;

// The smallest concrete builder: it keeps what reaches the three abstract
// reporting callbacks.
class KeepingBuilder : public AbstractBuilder {
public:
    void recordPosition(uint32_t, uint32_t, uint32_t, const char*) override {}
    void reportError(const char* message) override { errors.push_back(message); }
    void reportWarning(const char* message) override { warnings.push_back(message); }
    VORN::position_t span() const { return span_; }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

TEST(AbstractBuilder, DefaultsAnswerNoStoreTheSpanAndKeepAPositionCounter) {
    KeepingBuilder builder;
    EXPECT_EQ(builder.span().start, 0);
    EXPECT_EQ(builder.span().end, 0);
    EXPECT_FALSE(builder.isTypeName("int"));
    EXPECT_FALSE(builder.isLocationName("A"));
    builder.markSpan(3, 9);
    // These three calls stand between setting the span and reading it, so the checks below also
    // show that they leave it and the text counter alone.
    builder.finish();
    builder.textBegin();
    builder.textEnd();
    EXPECT_EQ(builder.span().start, 3);
    EXPECT_EQ(builder.span().end, 9);
    EXPECT_EQ(builder.textPosition(), 0);
    builder.advanceTextPosition(42);
    EXPECT_EQ(builder.textPosition(), 42);
    // 42 + (INT32_MAX - 42) is exactly INT32_MAX, the largest position accepted; one step more
    // must throw.
    builder.advanceTextPosition(INT32_MAX - 42);
    EXPECT_EQ(builder.textPosition(), INT32_MAX);
    try {
        builder.advanceTextPosition(1);
        ADD_FAILURE() << "no exception";
    } catch (const VORN::TypeException& e) {
        EXPECT_STREQ(e.what(), "Model text too large");
    }
    // A refused advance leaves the counter at its old value, neither wrapped nor partly moved.
    EXPECT_EQ(builder.textPosition(), INT32_MAX);
    EXPECT_TRUE(builder.errors.empty());
}

TEST(AbstractBuilder, RejectsConstructionCallbacksNamingThem) {
    KeepingBuilder b;
    // The text is compared in full, and the last three rows expect the bare callback name. The
    // lambdas hold b by reference, so b has to be declared before the table.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { b.declVar("x", 0, false); }, "declVar is not supported"},
        {[&] { b.typeName(0, "int", 0); }, "typeName is not supported"},
        {[&] { b.exprNar(1); }, "exprNar is not supported"},
        {[&] { b.exprBinary(0); }, "exprBinary is not supported"},
        {[&] { b.exprCallBegin(); }, "exprCallBegin is not supported"},
        {[&] { b.procEdgeBegin("A", "B", true); }, "procEdgeBegin is not supported"},
        {[&] { b.instantiationEnd("P1", "P", 2); }, "instantiationEnd is not supported"},
        {[&] { b.blockOpen(); }, "blockOpen is not supported"},
        {[&] { b.priorityLess("c"); }, "priorityLess is not supported"},
        {[&] { b.returnStatement(true); }, "returnStatement is not supported"},
        {[&] { b.property(60); }, "property"},
        {[&] { b.beforeUpdate(); }, "beforeUpdate"},
        {[&] { b.afterUpdate(); }, "afterUpdate"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            // ADD_FAILURE does not end the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception for " << message;
        } catch (const NotSupportedException& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(AbstractBuilder, ErrorfAndWarningfFormatCutAndRouteTheText) {
    KeepingBuilder builder;
    // The prefix has 20 characters, so the whole message would have 320; the 255 that are kept are
    // the prefix and 235 of the n's.
    std::string name(300, 'n');
    VORN::errorf(builder, "Unknown identifier: %s", name.c_str());
    VORN::warningf(builder, "%s", "100% sure");
    VORN::errorf(builder, "%s", "100%");
    ASSERT_EQ(builder.errors.size(), 2u);
    EXPECT_EQ(builder.errors[1], "100%");
    EXPECT_EQ(builder.errors[0].size(), 255u);
    EXPECT_EQ(builder.errors[0].substr(0, 20), "Unknown identifier: ");
    ASSERT_EQ(builder.warnings.size(), 1u);
    EXPECT_EQ(builder.warnings[0], "100% sure");
}

}  // namespace
