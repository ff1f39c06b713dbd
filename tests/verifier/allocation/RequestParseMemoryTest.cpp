// A request parsed and compiled with too little memory fails as a whole
// with std::bad_alloc, wherever the memory runs out: in the scanner (its
// state, the copy of the text), the parser's stacks, the model record or
// the compiler. It is never answered with a fault of the text, never leaves
// the parse half done, and the next request is parsed as in a fresh process.
// (Only the message of a syntax error may say instead that there was no
// memory to build it.)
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
    // The memory runs out for good, or one allocation fails and the code
    // that answers the failure finds memory again.
    for (const bool once : {false, true}) {
      for (const std::string& text : {std::string("E<> P.B && x > 1\nA[] i <= 1"), deepProperty(),
                                      std::string("E<> (P.B"), std::string("E<> P.C")}) {
        SCOPED_TRACE(text.substr(0, 20) + (once ? ", one allocation refused" : ", every allocation refused"));
        const std::string whole = parseOutcome(model, text);
        long failures = 0;
        for (long allowed = 0;; ++allowed) {
            std::string outcome;
            bool refused = false;
            {
                const AllocationLimit limit = once ? AllocationLimit::onlyAfterAllocations(allowed)
                                                   : AllocationLimit::afterAllocations(allowed);
                try {
                    outcome = parseOutcome(model, text);
                } catch (const std::bad_alloc&) {
                    outcome = "out of memory";
                }
                refused = limit.refusals() > 0;
            }
            if (outcome == "out of memory") {
                ++failures;
            } else if (outcome != whole) {
                // Enough memory, or a refusal that changed nothing. The one
                // exception the language keeps: a syntax error whose
                // message cannot be built is reported all the same.
                ASSERT_TRUE(whole.find("syntax error") != std::string::npos &&
                            outcome == "0 entries, syntax error; also virtual memory exhausted")
                    << outcome << " with " << allowed << " allocations";
            }
            // And the next request does not notice.
            ASSERT_EQ(parseOutcome(model, text), whole) << "after " << allowed << " allocations";
            if (!refused) break;
        }
        EXPECT_GT(failures, 10);
      }
    }
}

}  // namespace
