// The property builder: entries from request texts, the properties it
// refuses, and a model record that no request changes for the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "lang/Expression.h"
#include "model/GlobalState.h"
#include "model/TCTLConnectives.h"
#include "verifier/AbstractJob.h"
#include "verifier/PropertyBuilder.h"

using verifiertest::builtInOptions;
using verifiertest::CheckedModel;
using verifiertest::SmallDocument;

namespace {

const char kDeadlockRefused[] = "Cannot handle deadlock predicate in E[], A<> and --> formula";

// The messages of the request's errors, one per line.
std::string requestErrors(const verifier::PropertyBuilder& builder, const VORN::TimedAutomataSystem& record) {
    std::string text;
    for (size_t k = record.getErrors().size() - builder.requestErrorCount(); k < record.getErrors().size(); ++k)
        text += record.getErrors()[k].message + "\n";
    return text;
}

// Whether the formula holds in the model's initial state.
bool holdsInitially(CheckedModel& model, const model::TCTLExpressionHandle& formula) {
    model::GlobalState* state = model.checker->getSystem()->initialState();
    const bool holds = formula->evaluate(state);
    state->release();
    return holds;
}

TEST(PropertyBuilder, EntriesAreNumberedInOrderWithTheLineWhereEachStarts) {
    CheckedModel model(SmallDocument().text(), builtInOptions());
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    EXPECT_EQ(builder->parse("E<> P.B\n\nA[] true\nP.A --> P.B\n"), 0);
    EXPECT_EQ(builder->requestErrorCount(), 0u);
    const std::vector<verifier::PropertyEntry>& entries = builder->getProperties();
    ASSERT_EQ(entries.size(), 3u);
    const int lines[] = {1, 3, 4};
    const int types[] = {verifier::kReachable, verifier::kAlways, verifier::kLeadsTo};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(entries[k].number, k);
        EXPECT_EQ(entries[k].line, lines[k]) << "entry " << k;
        EXPECT_EQ(entries[k].type, types[k]) << "entry " << k;
        EXPECT_TRUE(entries[k].formula.get() != nullptr) << "entry " << k;
    }
    // Leads-to: p is the left operand of the node and of the carrier, q the
    // right one (P.A holds initially, P.B does not).
    const verifier::PropertyEntry& leadsTo = entries[2];
    EXPECT_EQ(leadsTo.expression.getKind(), VORN::kind_t::LEADSTO);
    EXPECT_EQ(leadsTo.expression[0].toString(), "P.A");
    EXPECT_EQ(leadsTo.expression[1].toString(), "P.B");
    const auto* carrier = dynamic_cast<const model::OrExpr*>(leadsTo.formula.get());
    ASSERT_TRUE(carrier != nullptr);
    EXPECT_TRUE(holdsInitially(model, carrier->left()));
    EXPECT_FALSE(holdsInitially(model, carrier->right()));

    // A second parse starts from an empty list; empty lines make nothing.
    EXPECT_EQ(builder->parse("\n\n"), 0);
    EXPECT_TRUE(builder->getProperties().empty());
    EXPECT_EQ(builder->requestErrorCount(), 0u);
}

TEST(PropertyBuilder, DeadlockIsRefusedOutsideReachabilityAndInvariance) {
    CheckedModel model(SmallDocument().text(), builtInOptions());
    struct Case {
        const char* property;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"E<> deadlock", true},
        {"A[] deadlock", true},
        {"A[] not deadlock", true},
        {"E[] deadlock", false},
        {"A<> not deadlock", false},
        {"deadlock --> P.B", false},
        {"P.A --> deadlock", false},
        {"E[] (P.A || (i == 0 && deadlock))", false},
    };
    for (const Case& c : cases) {
        base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
        builder->parse(c.property);
        EXPECT_EQ(builder->getProperties().size(), c.accepted ? 1u : 0u) << c.property;
        EXPECT_EQ(requestErrors(*builder, *model.record), c.accepted ? "" : std::string(kDeadlockRefused) + "\n")
            << c.property;
    }
}

TEST(PropertyBuilder, ARequestIsJudgedByItsOwnFindingsAndLeavesTheRecordAsLoaded) {
    // A model loaded with a warning keeps it; what requests add goes again.
    SmallDocument document;
    document.assignment = "i == 1";
    CheckedModel model(document.text(), builtInOptions());
    ASSERT_EQ(model.record->getWarnings().size(), 1u);
    ASSERT_TRUE(model.record->getErrors().empty());

    struct Case {
        const char* text;
        const char* firstError;
    };
    const std::vector<Case> faulty = {
        {"E<> P.C", "P has no member named C"},
        {"E<> y > 1", "Unknown identifier: y"},
        {"E<> P.B\nE<> i = 2\nE<> P.A", "Property must be side effect free"},
        // Faults the compiler finds are the property's mistakes too, in
        // the words of what the client wrote.
        {"E<> x > 2147483647", "Clock bound out of range: 2147483647 is above the limit 536870911"},
        {"E<> P.B\nE<> P.A && x >= 536870912 + (i != 0)", "Clock bound out of range: 536870912 to 536870913 is above the limit 536870911"},
        {"E<> system", "Unknown identifier: system"},
        {"E<> _system", "Unknown identifier: _system"},
        {"E<> P.select", "P has no member named select"},
        {"E<> P._select", "P has no member named _select"},
    };
    for (const Case& c : faulty) {
        {
            base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
            builder->parse(c.text);
            ASSERT_TRUE(builder->firstRequestError() != nullptr) << c.text;
            EXPECT_EQ(builder->firstRequestError()->message, c.firstError) << c.text;
            // Nothing after the first finding is entered.
            EXPECT_LE(builder->getProperties().size(), 1u) << c.text;
        }
        EXPECT_TRUE(model.record->getErrors().empty()) << c.text;
        EXPECT_EQ(model.record->getWarnings().size(), 1u) << c.text;
        EXPECT_EQ(model.check("E<> P.B"), "T") << "after " << c.text;
    }

    // Nor do the positions of a request's text stay, mistaken or not.
    const size_t positions = model.record->positionCount();
    for (const char* text : {"E<> P.B\nA[] i <= 1\n", "E<> (P.B"}) {
        base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
        builder->parse(text);
        EXPECT_GT(model.record->positionCount(), positions) << text;
        builder.reset();
        EXPECT_EQ(model.record->positionCount(), positions) << text;
    }

    // Taking the records back early is safe, and a second time changes
    // nothing.
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse("E<> (P.B");
    EXPECT_EQ(builder->requestErrorCount(), 1u);
    builder->forgetRequestRecords();
    builder->forgetRequestRecords();
    EXPECT_EQ(builder->requestErrorCount(), 0u);
    EXPECT_EQ(model.record->getWarnings().size(), 1u);
}

TEST(PropertyBuilder, DeadlockIsFoundAtAnyDepth) {
    CheckedModel model(SmallDocument().text(), builtInOptions());
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse("E<> i == 0 && (P.A || !(x > 1 && deadlock))\nE<> i == 0 && (P.A || !(x > 1))\n");
    ASSERT_EQ(builder->getProperties().size(), 2u);
    EXPECT_TRUE(verifier::containsDeadlock(builder->getProperties()[0].expression));
    EXPECT_FALSE(verifier::containsDeadlock(builder->getProperties()[1].expression));
    EXPECT_FALSE(verifier::containsDeadlock(VORN::expression_t()));
}

}  // namespace
