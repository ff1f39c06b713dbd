// A request parsed and compiled with too little memory fails as a whole
// with std::bad_alloc, wherever the memory runs out: in the scanner (its
// state, the copy of the text), the parser's stacks, the model record or
// the compiler. It is never answered with a fault of the text, never leaves
// the parse half done, and the next request is parsed as in a fresh process.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tests/support/CountingAllocation.h"
#include "tests/verifier/CheckerFixture.h"
#include "verifier/PropertyBuilder.h"

using testing_support::AllocationLimit;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;
using verifiertest::SmallDocument;

namespace {

// What a parse of `text` leaves: the number of entries and the request's
// first error.
std::string parseOutcome(CheckedModel& model, const std::string& text) {
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse(text);
    const VORN::diagnostic_t* error = builder->firstRequestError();
    return std::to_string(builder->getProperties().size()) + " entries, " +
           (error != nullptr ? error->message : std::string("no error"));
}

// A property nested deeper than the parser's first stack holds (200).
std::string deepProperty() { return "E<> " + std::string(250, '(') + "P.B" + std::string(250, ')'); }

TEST(RequestParseMemory, EveryAllocationThatFailsFailsTheWholeRequest) {
    CheckedModel model(SmallDocument().text(), builtInOptions());
    for (const std::string& text : {std::string("E<> P.B && x > 1\nA[] i <= 1"), deepProperty(),
                                    std::string("E<> (P.B"), std::string("E<> P.C")}) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string whole = parseOutcome(model, text);
        long failures = 0;
        for (long allowed = 0;; ++allowed) {
            std::string outcome;
            bool refused = false;
            {
                const AllocationLimit limit = AllocationLimit::afterAllocations(allowed);
                try {
                    outcome = parseOutcome(model, text);
                } catch (const std::bad_alloc&) {
                    outcome = "out of memory";
                }
                refused = limit.refusals() > 0;
            }
            if (outcome == "out of memory") {
                ++failures;
            } else {
                // Enough memory, or a refusal that changed nothing.
                ASSERT_EQ(outcome, whole) << "with " << allowed << " allocations";
            }
            // And the next request does not notice.
            ASSERT_EQ(parseOutcome(model, text), whole) << "after " << allowed << " allocations";
            if (!refused) break;
        }
        EXPECT_GT(failures, 10);
    }
}

}  // namespace
