// Throughput of the model-language parser over declarations, the load path
// of every model the client sends. The rate should not drop with the size.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>

#include "lang/ParserBuilder.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/parser/Parser.h"
#include "lang/parser/SystemBuilder.h"

namespace {

// Takes every callback and builds nothing; it only knows the type names, so
// that the scanner's question costs what it costs for a real builder.
class CountingBuilder : public VORN::ParserBuilder {
public:
    // The arguments are dropped and only the calls are counted. The count gives the benchmark a
    // value that depends on the parse and can be passed to DoNotOptimize.
    void recordPosition(uint32_t, uint32_t, uint32_t, const char*) override { ++lines; }
    void markSpan(int32_t, int32_t) override {}
    // The message text is lost here; a caller sees only that the count is no longer zero.
    void reportError(const char*) override { ++errors; }
    void reportWarning(const char*) override {}
    // The set is keyed by std::string, so a lookup builds a string from the name and hashes it.
    // The expected cost does not grow with the number of typedefs seen so far.
    bool isTypeName(const char* name) override { return typeNames_.count(name) != 0; }
    void typeName(int, const char*, int) override {}
    void typeStruct(int, int) override {}
    void structField(const char*, int) override {}
    void structFieldEnd() override {}
    // The name has to be known as soon as the typedef is reported, because the generated text uses
    // it in the very next declarations. The set stores its own copy, a repeated name changes
    // nothing, and there are no scopes: a name stays known for the life of the builder.
    void declTypeDef(const char* name, int) override { typeNames_.insert(name); }
    void declTypeDefEnd() override {}
    void declVar(const char*, int, bool) override {}
    void declVarEnd() override {}
    void declInitialieserList(int) override {}
    void declFieldInit(const char*) override {}
    void declProgress(bool) override {}
    void declParameter(const char*, int, int) override {}
    void declParameterEnd() override {}
    void declFuncBegin(const char*) override {}
    void declFuncEnd() override {}
    void procBegin(const char*) override {}
    void procEnd() override {}
    void procState(const char*, bool) override {}
    void procStateCommit(const char*) override {}
    void procStateUrgent(const char*) override {}
    void procStateWinning(const char*) override {}
    void procStateLosing(const char*) override {}
    void procStateInit(const char*) override {}
    void procEdgeBegin(const char*, const char*, bool) override {}
    void procEdgeEnd(const char*, const char*) override {}
    void procSelect(const char*) override {}
    void procGuard() override {}
    void procSync(int) override {}
    void procUpdate() override {}
    void blockOpen() override {}
    void blockClose() override {}
    void emptyStatement() override {}
    void forBegin() override {}
    void forEnd() override {}
    void iterationBegin(const char*) override {}
    void iterationEnd(const char*) override {}
    void whileBegin() override {}
    void whileEnd() override {}
    void doWhileBegin() override {}
    void doWhileEnd() override {}
    void ifBegin() override {}
    void ifElse() override {}
    void ifEnd(bool) override {}
    void breakStatement() override {}
    void continueStatement() override {}
    void switchStatement() override {}
    void switchEnd() override {}
    void caseBegin() override {}
    void caseEnd() override {}
    void defaultBegin() override {}
    void defaultEnd() override {}
    void exprStatement() override {}
    void returnStatement(bool) override {}
    void exprFalse() override {}
    void exprTrue() override {}
    void exprId(const char*) override {}
    void exprNar(int) override {}
    void exprCallBegin() override {}
    void exprCallEnd(int) override {}
    void exprArg(int) override {}
    void exprArray() override {}
    void exprPostIncrement() override {}
    void exprPreIncrement() override {}
    void exprPostDecrement() override {}
    void exprPreDecrement() override {}
    void exprAssignment(int) override {}
    void exprUnary(int) override {}
    void exprBinary(int) override {}
    void exprInlineIf() override {}
    void exprComma() override {}
    void exprDot(const char*) override {}
    void exprDeadlock() override {}
    void exprForAllBegin(const char*) override {}
    void exprForAllEnd(const char*) override {}
    void exprExistsBegin(const char*) override {}
    void exprExistsEnd(const char*) override {}
    void instantiationBegin(const char*, const char*) override {}
    void instantiationEnd(const char*, const char*, int) override {}
    void process(const char*) override {}
    void finish() override {}
    void property(int) override {}
    void beforeUpdate() override {}
    void afterUpdate() override {}
    void priorityFirst(const char*) override {}
    void priorityEqual(const char*) override {}
    void priorityLess(const char*) override {}
    void textBegin() override {}
    void textEnd() override {}
    // The builder itself holds the running offset: advanceTextPosition adds to it and this returns
    // the sum. It starts at 0 in each new builder, and the largest text here, a little over 16
    // MiB, is far below the int32_t limit.
    int32_t textPosition() const override { return position_; }
    void advanceTextPosition(size_t characters) override {
        position_ += static_cast<int32_t>(characters);
    }

    long lines = 0;
    long errors = 0;

private:
    // These names must be known before the first typedef arrives; declTypeDef adds the rest.
    std::unordered_set<std::string> typeNames_{"int", "bool", "clock", "chan", "void"};
    int32_t position_ = 0;
};

// One block of typical declarations, about 6 kB, with names made unique by
// `n`.
std::string declarationBlock(int n) {
    // The number is appended to the global names of the block, so two blocks never declare the
    // same one. Names inside functions and structs can repeat.
    const std::string s = std::to_string(n);
    std::string out;
    out += "// block " + s + "\n";
    out += "typedef int[0," + s + "] id" + s + "_t;\n";
    // The field c uses the type declared just above, so for block 7 the parser must already get
    // true from isTypeName for id7_t. Swapping these two lines would break the text.
    out += "typedef struct { int[-5,5] a; bool b[4]; id" + s + "_t c; } rec" + s + "_t;\n";
    // This constant is tied to the literals below: w has 16 initialisers and table has 2 * 8
    // entries. Change them together.
    out += "const int N" + s + " = 16;\n";
    out += "int[0,100] v" + s + " = 3, w" + s + "[N" + s + "] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "
           "11, 12, 13, 14, 15, 16};\n";
    out += "const int table" + s + "[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}};\n";
    out += "rec" + s + "_t r" + s + ";\nclock x" + s + ", y" + s + ";\nchan c" + s + "[4];\n";
    // A comment that runs over a line break, so that the scanner also has to skip one of these.
    out += "/* the function below\n   mixes loops and conditionals */\n";
    // The body mixes both loop forms, a dangling else, a reference parameter and nested operators.
    // Indexing table with i % 2 and i % 8 stays inside its 2 by 8 bounds, and the divisor N + 1 is
    // 17, never zero.
    out += "int f" + s + "(int a, int &b) {\n  int i, sum = 0;\n"
           "  for (i = 0; i < N" + s + "; i++) {\n"
           "    if (w" + s + "[i] > a && (b == 0 || w" + s + "[i] % 2 == 1)) sum += w" + s +
           "[i] * table" + s + "[i % 2][i % 8];\n"
           "    else sum -= (a + b) * (i - 1) / (N" + s + " + 1);\n  }\n"
           "  for (j : id" + s + "_t) { b = b + j; }\n"
           "  while (sum > 1000) sum = sum / 2;\n"
           "  return sum > 0 ? sum : -sum;\n}\n";
    // The type of k grows with the block number while w keeps 16 elements, so the index is
    // wrapped: in block 20, k = 17 reads w20[1].
    out += "bool g" + s + "() { return forall (k : id" + s + "_t) w" + s + "[k % N" + s +
           "] >= 0 && r" + s + ".a <= 5; }\n";
    return out;
}

// A textual template with `edges` edges over a ring of locations.
std::string processBlock(int n, int edges) {
    const std::string s = std::to_string(n);
    // The guard m < 10 on the edges below keeps the increment of m within its declared range of 0
    // to 10.
    std::string out = "process P" + s + "(int &id, const int k) {\n  clock t;\n  int[0,10] m;\n";
    out += "  state ";
    const int locations = 16;
    // Writes "L0 { t <= 5 }, L1 { t <= 6 }" and so on up to L15 with bound 20. The separator goes
    // before each entry but the first, so none trails at the end.
    for (int i = 0; i < locations; ++i) {
        out += i ? ", L" : "L";
        out += std::to_string(i);
        out += " { t <= ";
        out += std::to_string(i + 5);
        out += " }";
    }
    out += ";\n  commit L1;\n  urgent L2;\n  init L0;\n  trans\n";
    // Edge e leads from location e % 16 to the next one, and edge 15 closes the ring with L15 ->
    // L0. With 300 edges the ring is run through 18 times and 12 edges are left over, so a
    // location has 18 or 19 outgoing edges.
    for (int e = 0; e < edges; ++e) {
        out += e ? ",\n    L" : "    L";
        out += std::to_string(e % locations);
        out += " -> L";
        out += std::to_string((e + 1) % locations);
        out += " { select i : int[0,3]; guard t >= ";
        out += std::to_string(e % 7);
        // The channel array is that of block 0, whatever n is, so block 0 must come earlier in the
        // text. The select range 0 to 3 matches its four elements.
        out += " && m < 10 && id == k; sync c0[i]!; assign m = m + 1, t = 0; }";
    }
    out += ";\n}\n";
    return out;
}

// Whole blocks are appended until the size is reached, so the text may be longer than asked for
// but never ends inside a declaration. Zero bytes give an empty text.
std::string declarations(size_t bytes) {
    std::string text;
    int n = 0;
    while (text.size() < bytes) {
        text += declarationBlock(n);
        // Blocks 0, 100, 200 and so on are followed by a template. It comes after the declarations
        // of its block because the first one already needs c0.
        if (n % 100 == 0) text += processBlock(n, 300);
        ++n;
    }
    return text;
}

void BM_ParseDeclarations(benchmark::State& state) {
    // The argument is in MiB: 16 << 20 is 16777216 bytes. The text is built before the loop and so
    // is not timed.
    const std::string text = declarations(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        // A new builder for each pass, since the type names, counters and text position of the
        // last pass would otherwise carry over.
        CountingBuilder builder;
        const int result = VORN::parseText(text.c_str(), builder, true, VORN::S_DECLARATION, "");
        // A text that is rejected early would show a flattering rate, so either sign of failure
        // marks the run as failed.
        if (result != 0 || builder.errors != 0) state.SkipWithError("the text did not parse");
        benchmark::DoNotOptimize(builder.lines);
    }
    // Uses the real length of the text, which can exceed the requested size by the last block.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDeclarations)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The same declarations built into a fresh model record, as a load does:
// the rate should not drop with the size either, since no callback may take
// time that grows with what was declared before.
void BM_BuildDeclarations(benchmark::State& state) {
    const std::string text = declarations(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        // The builder keeps a pointer to the system, so the system is declared first and destroyed
        // last. Both are made anew in each pass, because a second pass into the same model would
        // meet names that are already declared; their construction and destruction are part of the
        // measured time.
        VORN::TimedAutomataSystem system;
        VORN::SystemBuilder builder(&system);
        const int result = VORN::parseText(text.c_str(), builder, true, VORN::S_DECLARATION, "");
        if (result != 0 || system.errorsPresent()) state.SkipWithError("the text did not build");
        benchmark::DoNotOptimize(system.getTemplates().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
// A warm-up first: the first build of the large case otherwise spends most of
// its time faulting in fresh pages for the model record.
BENCHMARK(BM_BuildDeclarations)->Arg(1)->Arg(16)->MinWarmUpTime(2)->Unit(benchmark::kMillisecond);

}  // namespace
