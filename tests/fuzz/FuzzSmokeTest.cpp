// Replays every seed and every kept regression input of the four fuzzing
// harnesses once, so that CI runs what the fuzzers start from and what they
// once found. A harness answers every input and returns 0 whatever it is;
// an internal fault aborts it, and with it this test binary: that abort is
// the check that no input ends the server. What is checked here besides is
// that each input leaves the process as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/parser/Parser.h"
#include "model/GlobalTables.h"
#include "tests/fuzz/Harnesses.h"
#include "tests/fuzz/SeedCorpus.h"
#include "verifier/TraceCosts.h"
#include "zones/Cdd.h"


namespace fuzz {
namespace {

struct HarnessCase {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    std::vector<Seed> (*seeds)(const std::filesystem::path& sourceDir);
};

const HarnessCase kHarnesses[] = {
    {"protocol", fuzzProtocol, protocolSeeds},
    {"xml", fuzzXml, xmlSeeds},
    {"parser", fuzzParser, parserSeeds},
    {"state", fuzzState, stateSeeds},
};

class Harness : public testing::TestWithParam<HarnessCase> {};

// What of a model an input left in the process, "" for nothing: the runtime
// tables, the hidden clock or depth counter and the diagram package belong
// to a compiled model. A harness that kept any would run the next input from
// another state than the one the fuzzer records with it.
std::string modelLeftBehind() {
    std::string left;
    if (model::ClockInfo::size() + model::ChannelInfo::size() + model::VariableInfo::integers().size() +
            model::VariableInfo::metas().size() !=
        0)
        left += " tables";
    if (model::ClockInfo::hiddenClock() != -1 || verifier::depthIndex() != -1) left += " hidden clock or counter";
    if (zones::ddIsInitialised()) left += " diagram package";
    return left;
}

TEST_P(Harness, TakesEverySeedAndEveryKeptInput) {
    const HarnessCase& harness = GetParam();
    const std::vector<Seed> seeds = harness.seeds(ZELKOR_SOURCE_DIR);
    // The extraction found the tests it reads.
    EXPECT_GT(seeds.size(), 20u);
    std::vector<Seed> inputs = regressionInputs(ZELKOR_SOURCE_DIR, harness.name);
    inputs.insert(inputs.end(), seeds.begin(), seeds.end());
    // Empty input, and one that is only the parser's selector byte.
    inputs.push_back({"empty input", ""});
    inputs.push_back({"a selector byte alone", std::string(1, static_cast<char>(parserInputSelector(0, true)))});
    for (const Seed& input : inputs) {
        harness.run(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size());
        EXPECT_EQ(modelLeftBehind(), "") << input.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Harness, testing::ValuesIn(kHarnesses),
                         [](const testing::TestParamInfo<HarnessCase>& info) { return info.param.name; });

TEST(SeedExtraction, StringLiteralsOfASource) {
    const std::string source =
        "f(VORN::S_GUARD, \"x > 1\");  // \"not a literal\"\n"
        "g('\"', \"a\\n\\t\\\"b\\x41\\101\" \"c\" /* \"no\" */ \"d\");\n"
        "h(R\"(<nta>\n\"raw\")\", R\"x(a)\"b)x\", u8R\"(p)\", 1'000, LR\"(q)\");\n";
    const std::vector<SourceLiteral> literals = stringLiterals(source);
    ASSERT_EQ(literals.size(), 6u);
    EXPECT_EQ(literals[0].text, "x > 1");
    EXPECT_EQ(literals[0].line, "f(VORN::S_GUARD, ");
    EXPECT_EQ(literals[1].text, "a\n\t\"bAAcd");
    EXPECT_EQ(literals[2].text, "<nta>\n\"raw\"");
    EXPECT_EQ(literals[2].line, "h(");
    EXPECT_EQ(literals[3].text, "a)\"b");
    EXPECT_EQ(literals[4].text, "p");
    EXPECT_EQ(literals[5].text, "q");
}

TEST(SeedExtraction, ParserSeedsCarryTheirPartAndSyntax) {
    const std::vector<Seed> seeds = parserSeeds(ZELKOR_SOURCE_DIR);
    const auto has = [&seeds](int part, bool oldSyntax, const std::string& text) {
        const std::string bytes = std::string(1, static_cast<char>(parserInputSelector(part, oldSyntax))) + text;
        return std::any_of(seeds.begin(), seeds.end(), [&bytes](const Seed& seed) { return seed.bytes == bytes; });
    };
    // A label of a session's model, a text named with its part in a parser
    // test, an old-syntax one, and a whole model of a type-checker test.
    EXPECT_TRUE(has(VORN::S_GUARD, false, "x >= 1 && n < limit"));
    EXPECT_TRUE(has(VORN::S_SYNC, false, "c?"));
    EXPECT_TRUE(has(VORN::S_GUARD, true, "x, y => 1"));
    EXPECT_TRUE(std::any_of(seeds.begin(), seeds.end(), [](const Seed& seed) {
        const bool wholeModel = parserInputPart(static_cast<uint8_t>(seed.bytes[0])) == VORN::S_MODEL;
        return wholeModel && seed.bytes.find("system") != std::string::npos;
    }));
    // A verdict list's properties, without verdicts, trace lengths and
    // proofs: the example model's list starts with these rows.
    const std::string selector(1, static_cast<char>(parserInputSelector(VORN::S_PROPERTY, false)));
    EXPECT_TRUE(std::any_of(seeds.begin(), seeds.end(), [&selector](const Seed& seed) {
        return seed.bytes.starts_with(selector + "E<> P.B\nE<> false\nA[] true\nA[] i == 0\n");
    }));
}

}  // namespace
}  // namespace fuzz
