// A model loads, compiles and is searched after the process-wide reset
// exactly as it was the first time, whatever model the process held in
// between: the tables the layout fills, the hidden clock, and the wire form
// of every state the search finds.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "VerifierFixture.h"
#include "compiler/Compiler.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "verifier/Options.h"
#include "verifier/ProcessState.h"

namespace {

const char* const kLoop =
    "clock x;\n"
    "int[0,3] n;\n"
    "chan go;\n"
    "process Loop() {\n"
    "  state A, B { x <= 2 };\n"
    "  init A;\n"
    "  trans A -> B { guard n < 3; sync go!; assign n = n + 1; },\n"
    "        B -> A { guard x >= 1; assign x = 0; };\n"
    "}\n"
    "process Listener() { state Wait; init Wait; trans Wait -> Wait { sync go?; }; }\n"
    "system Loop, Listener;\n";

// Other clocks, variables and channels, so that a table left over from it
// would shift every index of the loop model.
const char* const kOther =
    "clock y, z, w;\n"
    "int[-4,4] a;\n"
    "bool f;\n"
    "urgent chan u;\n"
    "broadcast chan b;\n"
    "process Q() {\n"
    "  state S { y <= 3 }, T;\n"
    "  init S;\n"
    "  trans S -> T { guard y >= 1; sync b!; assign a = a - 1, z = 0; },\n"
    "        T -> S { guard a > -4; assign y = 0, f = !f; };\n"
    "}\n"
    "system Q;\n";

// Writes every state it is given in the wire form and lets the search go on.
class WritingSink : public search::StateSink {
public:
    bool put(model::GlobalState* state) override {
        state->writeTo(out, false);
        return true;
    }
    std::ostringstream out;
};

// The process-wide tables after compiling, and every state of the model that
// a breadth-first search finds to satisfy `property` (over the globals).
std::string loadCompileAndSearch(const char* text, const char* property) {
    VORN::TimedAutomataSystem record;
    if (!VORN::loadTextBuffer(text, record, true)) throw std::runtime_error("the model does not load");
    base::Handle<compiler::Compiler> compiler(new compiler::Compiler(&record));
    base::Handle<model::System> system = compiler->compile();
    system->prepare();
    const VORN::expression_t parsed = VORN::loadExpression(property, record, true);
    if (parsed.empty() || record.errorsPresent()) throw std::runtime_error("the property does not load");
    const model::TCTLExpressionHandle formula = compiler->compileTCTLExpression(parsed);

    std::ostringstream tables;
    model::ClockInfo::print(tables);
    model::ChannelInfo::print(tables);
    for (const model::VariableInfo* table : {&model::VariableInfo::integers(), &model::VariableInfo::metas()})
        for (int index = 0; index < table->size(); ++index) model::VariableInfo::print(tables, table->at(index));
    tables << "hidden clock " << model::ClockInfo::hiddenClock() << "\n";

    verifier::Options options{};
    options.representation = 1;
    options.passedSetSize = 1 << 16;
    WritingSink sink;
    {
        verifiertest::CheckerSearch search(*system, options);
        search.run(formula, sink);
    }
    return tables.str() + sink.out.str();
}

TEST(ModelAfterReset, LoadsCompilesAndSearchesAsTheFirstTime) {
    verifier::ProcessState::reset();
    const std::string first = loadCompileAndSearch(kLoop, "n >= 2 && x >= 1");
    verifier::ProcessState::reset();
    const std::string other = loadCompileAndSearch(kOther, "a < 0");
    verifier::ProcessState::reset();
    const std::string again = loadCompileAndSearch(kLoop, "n >= 2 && x >= 1");
    verifier::ProcessState::reset();

    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);
    EXPECT_NE(first.find("\n.\n"), std::string::npos) << "the search finds states:\n" << first;
}

}  // namespace
