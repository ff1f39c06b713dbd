#pragma once

// The seed inputs of the fuzzing harnesses, taken from the project's own
// tests so that the fuzzers start from what the tests already reach, and the
// inputs kept because they once found a fault.

#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

struct Seed {
    std::string name;   // where it came from, for messages and file names
    std::string bytes;  // the input as the harness takes it
};

// The client side of every protocol session (tests/server/sessions/*.in)
// but those run under a memory limit (NAME.limit), with the files under
// tests/fuzz/seeds/protocol/.
std::vector<Seed> protocolSeeds(const std::filesystem::path& sourceDir);

// Every model document of the tests: the blocks of the model commands in
// the protocol sessions, the string literals of the test sources that hold
// an `nta` element and the XML files of the verdict corpus
// (tests/server/corpus/ and examples/), with the files under
// tests/fuzz/seeds/xml/.
std::vector<Seed> xmlSeeds(const std::filesystem::path& sourceDir);

// Parser inputs (selector byte, then text; see fuzzParser): every element
// text of the documents of xmlSeeds with the part it is parsed as, every
// string literal of the parser and type-checker tests (tests/lang/parser/)
// with the part named on its line (a whole model when it holds "system"
// and names none, declarations otherwise; the old syntax when the line
// names it), the properties of every verdict list of the corpus as one
// property list per model, with the files under tests/fuzz/seeds/parser/.
// Duplicates are dropped.
std::vector<Seed> parserSeeds(const std::filesystem::path& sourceDir);

// State inputs (see fuzzState): for every model of the state harness and
// every trace option, a run of each command on the state that zero bytes
// make (every process in its first location, every clock >= 0, every
// value at the low end of its range), and the files under
// tests/fuzz/seeds/state/.
std::vector<Seed> stateSeeds(const std::filesystem::path& sourceDir);

// The properties of a verdict list, one per line: its rows are
// "VERDICT [shortest=N] PROPERTY :: PROOF", its comments start with '#'.
std::string propertiesOfVerdictList(const std::string& list);

// The inputs kept under tests/fuzz/regressions/<harness>/.
std::vector<Seed> regressionInputs(const std::filesystem::path& sourceDir, const std::string& harness);

// A string literal of a C++ source, its escapes resolved, adjacent
// literals joined; `line` is the source line on which it starts, up to the
// literal's opening quote.
struct SourceLiteral {
    std::string text;
    std::string line;
};
std::vector<SourceLiteral> stringLiterals(const std::string& source);

}  // namespace fuzz
