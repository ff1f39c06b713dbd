// Checks the verdict corpus (tests/server/corpus/ and the models of
// examples/) through the protocol, as a client would: every list under every
// search order, representation, reduction and reuse setting, the
// approximations under their rule, and every verdict decided by a find with
// a trace that is replayed step by step against getInitialState and
// getTransitions of a second server. Every reply is judged: an error where
// a verdict or a state is due fails the test, whatever its text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/Corpus.h"
#include "tests/server/ReplyReader.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace server_test;
namespace fs = std::filesystem;

struct SearchOptions {
    int order = 0;
    int representation = 1;
    int reduction = 1;
    bool reuse = false;
    int trace = 0;

    std::string block() const {
        std::ostringstream text;
        text << "setOptions\norder " << order << "\nrepresentation " << representation << "\nreduction " << reduction
             << "\nreuse " << (reuse ? 1 : 0) << "\ntrace " << trace << "\n.\n";
        return text.str();
    }
    std::string label() const {
        std::ostringstream text;
        text << "order " << order << ", representation " << representation << ", reduction " << reduction
             << ", reuse " << (reuse ? 1 : 0) << ", trace " << trace;
        return text.str();
    }
};

enum class Ask { Options, Load, Check, InitialState, Transitions };

// One command sent, with what the runner needs to judge its reply.
struct Exchange {
    Ask ask;
    SearchOptions options;
    const CorpusRow* row = nullptr;
    // Transitions: the trace and the step whose source state was sent.
    size_t trace = 0;
    size_t step = 0;
};

class Exchanges {
public:
    void options(const SearchOptions& options) {
        input_ += options.block();
        current_ = options;
        list_.push_back({Ask::Options, current_});
    }
    void load(const std::string& document) {
        input_ += "newXMLSystem2\n" + document;
        if (!document.empty() && document.back() != '\n') input_ += '\n';
        input_ += ".\n";
        list_.push_back({Ask::Load, current_});
    }
    void check(const CorpusRow& row) {
        input_ += "modelCheck\n" + row.property + "\n.\n";
        list_.push_back({Ask::Check, current_, &row});
    }
    void initialState(size_t trace) {
        input_ += "getInitialState\n";
        list_.push_back({Ask::InitialState, current_, nullptr, trace});
    }
    void transitions(const WireState& state, size_t trace, size_t step) {
        input_ += "getTransitions\n" + state;
        list_.push_back({Ask::Transitions, current_, nullptr, trace, step});
    }

    const std::string& input() const { return input_; }
    const std::vector<Exchange>& list() const { return list_; }

private:
    std::string input_;
    SearchOptions current_;
    std::vector<Exchange> list_;
};

// Runs one server over every exchange and reads one reply per exchange.
// Fails the test when the server did not end well or wrote to standard
// error; the replies then stop where the output did.
// One server answers a whole model's option grid (some 400 checks), which
// under the sanitizers on a busy machine takes longer than a session may.
constexpr std::chrono::seconds kCorpusTimeLimit{240};

std::vector<Reply> run(const Exchanges& exchanges, const std::vector<std::string>& settings = {}) {
    const ServerRun server = runServer(ZELKOR_SERVER_PATH, exchanges.input(), settings, kCorpusTimeLimit);
    EXPECT_FALSE(server.timedOut) << "the server was killed after " << kCorpusTimeLimit.count() << " s";
    EXPECT_EQ(server.status, 0);
    EXPECT_EQ(server.errors, "");
    std::vector<Reply> replies;
    ReplyReader reader(server.output);
    try {
        reader.greeting();
        for (const Exchange& exchange : exchanges.list()) {
            switch (exchange.ask) {
            case Ask::Options: replies.push_back(reader.options()); break;
            case Ask::Load: replies.push_back(reader.load()); break;
            case Ask::Check: replies.push_back(reader.check()); break;
            case Ask::InitialState: replies.push_back(reader.initialState()); break;
            case Ask::Transitions: replies.push_back(reader.transitions()); break;
            }
        }
        EXPECT_TRUE(reader.atEnd()) << "output after the last reply: " << reader.rest();
    } catch (const ReplyCut& cut) {
        ADD_FAILURE() << cut.what() << "\n(after " << replies.size() << " of " << exchanges.list().size()
                      << " replies; exit status " << server.status << ")";
    }
    return replies;
}

std::string describe(const std::string& model, const CorpusRow& row, const SearchOptions& options,
                     const Reply& reply) {
    return model + ", line " + std::to_string(row.line) + ": " + row.property + "\n  options: " + options.label() +
           "\n  proved: " + row.verdict + " (" + row.proof + ")\n  reply:\n" + reply.text + reply.error;
}

// A state's locations (part 0) or values (part 2), as text.
std::string statePart(const WireState& state, int part) {
    std::istringstream lines(state);
    std::string line, text;
    int at = 0;
    int zoneLine = 0;
    while (std::getline(lines, line)) {
        if (at == 1) {
            // Constraints of four lines; a "." where one would start ends the zone.
            if (zoneLine == 0 && line == ".")
                at = 2;
            else
                zoneLine = (zoneLine + 1) % 4;
            continue;
        }
        if (line == ".") {
            ++at;
            continue;
        }
        if (at == part) text += line + "\n";
    }
    return text;
}

// Walks the replies of a run of option blocks, loads and checks: judges
// the set-up replies itself (each must be "ok", a load must install its
// model) and hands every check with its reply to `judge`.
template <class Judge>
void walkChecks(const std::string& model, const Exchanges& exchanges, const std::vector<Reply>& replies,
                Judge judge) {
    for (size_t i = 0; i < replies.size(); ++i) {
        const Exchange& exchange = exchanges.list()[i];
        const Reply& reply = replies[i];
        if (exchange.ask != Ask::Check) {
            EXPECT_TRUE(reply.ok && (exchange.ask != Ask::Load || reply.installed))
                << model << " under " << exchange.options.label() << ":\n"
                << reply.text << reply.error;
            continue;
        }
        judge(exchange, *exchange.row, reply);
    }
}

struct CorpusEntry {
    std::string folder;
    std::string name;
};

// Names the model in test listings and failure messages instead of the
// entry's bytes.
void PrintTo(const CorpusEntry& entry, std::ostream* out) { *out << entry.folder << "/" << entry.name; }

std::vector<CorpusEntry> corpusEntries() {
    std::vector<CorpusEntry> entries;
    for (const char* folder : {ZELKOR_CORPUS_DIR, ZELKOR_EXAMPLES_DIR}) {
        for (const std::string& name : corpusNames(folder)) entries.push_back({folder, name});
    }
    return entries;
}

class Corpus : public testing::TestWithParam<CorpusEntry> {
protected:
    CorpusModel model() const { return readCorpusModel(GetParam().folder, GetParam().name); }
};

// Every list of the model under every search order, representation,
// reduction and reuse setting, and the approximations.
Exchanges everySearchOption(const CorpusModel& model) {
    Exchanges exchanges;
    const auto checkAll = [&](const SearchOptions& options) {
        exchanges.options(options);
        exchanges.load(model.document);
        for (const CorpusRow& row : model.rows) exchanges.check(row);
    };
    for (int order : {0, 1, 2})
        for (int representation : {0, 1})
            for (int reduction : {0, 1, 2})
                for (bool reuse : {false, true}) checkAll({order, representation, reduction, reuse, 0});
    for (int representation : {3, 2}) checkAll({0, representation, 1, false, 0});
    return exchanges;
}

TEST_P(Corpus, EveryListAgreesUnderEverySearchOption) {
    const CorpusModel model = this->model();
    const Exchanges exchanges = everySearchOption(model);

    walkChecks(model.name, exchanges, run(exchanges),
               [&](const Exchange& exchange, const CorpusRow& row, const Reply& reply) {
                   const std::string allowed = allowedVerdicts(row, exchange.options.representation);
                   if (!reply.ok || reply.verdict.size() != 1 || allowed.find(reply.verdict) == std::string::npos)
                       ADD_FAILURE() << describe(model.name, row, exchange.options, reply)
                                     << "  expected one of: " << allowed;
               });
}

// A model's progress measures give its searches the sweep-line list, which
// lets go of states behind the line: it must answer what the list that keeps
// every state answers, which the server uses when the switch is set. Only
// the models that declare measures are run: the others never meet the list.
class SweptCorpus : public Corpus {};

TEST_P(SweptCorpus, ProgressMeasuresChangeNoVerdict) {
    const CorpusModel model = this->model();
    const Exchanges exchanges = everySearchOption(model);
    const std::vector<Reply> swept = run(exchanges);
    const std::vector<Reply> kept = run(exchanges, {"ZELKOR_DISABLE_SWEEPLINE="});
    ASSERT_EQ(swept.size(), kept.size());
    for (size_t i = 0; i < swept.size(); ++i) {
        const Exchange& exchange = exchanges.list()[i];
        if (exchange.ask != Ask::Check) continue;
        EXPECT_TRUE(swept[i].ok && kept[i].ok && swept[i].verdict == kept[i].verdict)
            << describe(model.name, *exchange.row, exchange.options, swept[i]) << "\n  without the sweep line:\n"
            << kept[i].text << kept[i].error;
    }
}

struct ReceivedTrace {
    const CorpusRow* row;
    SearchOptions options;
    Trace trace;
};

// Every row is checked under each trace option: a verdict decided by a find
// carries a trace, replayed step by step; any other verdict carries none (a
// search that found nothing has no trace, and an "M" of a failed evaluation
// has none either, so a model whose rows are all such has nothing to replay).
TEST_P(Corpus, EveryFindCarriesATraceThatReplays) {
    const CorpusModel model = this->model();
    Exchanges checks;
    for (int trace : {1, 2, 3}) {
        checks.options({0, 1, 1, false, trace});
        checks.load(model.document);
        for (const CorpusRow& row : model.rows) checks.check(row);
    }
    std::vector<ReceivedTrace> traces;
    walkChecks(
        model.name, checks, run(checks),
        [&](const Exchange& exchange, const CorpusRow& row, const Reply& reply) {
            if (!reply.ok || reply.verdict != row.verdict) {
                ADD_FAILURE() << describe(model.name, row, exchange.options, reply);
                return;
            }
            if (reply.hasTrace != decidedByFind(row)) {
                ADD_FAILURE() << (reply.hasTrace ? "a trace without a find: " : "a find without a trace: ")
                              << describe(model.name, row, exchange.options, reply);
                return;
            }
            if (!reply.hasTrace) return;
            const Trace& trace = reply.trace;
            if (exchange.options.trace == 2 && row.shortest >= 0) {
                EXPECT_EQ(trace.steps, row.shortest) << "not the shortest trace:\n"
                                                     << describe(model.name, row, exchange.options, reply);
            }
            if (trace.loopSteps > trace.steps) {
                ADD_FAILURE() << "a loop longer than its trace:\n" << describe(model.name, row, exchange.options, reply);
                return;
            }
            if (trace.loopSteps > 0) {
                const WireState& loopStart = trace.states[trace.steps - trace.loopSteps];
                const WireState& loopEnd = trace.states[trace.steps];
                EXPECT_TRUE(statePart(loopStart, 0) == statePart(loopEnd, 0) &&
                            statePart(loopStart, 2) == statePart(loopEnd, 2))
                    << "the loop does not close:\n"
                    << describe(model.name, row, exchange.options, reply);
            }
            traces.push_back({&row, exchange.options, trace});
        });
    if (traces.empty()) return;

    // The replay: a second server, the same options and model, the initial
    // state and the transitions of every state of every trace.
    Exchanges replay;
    int lastTrace = -1;
    for (size_t t = 0; t < traces.size(); ++t) {
        if (traces[t].options.trace != lastTrace) {
            replay.options(traces[t].options);
            replay.load(model.document);
            lastTrace = traces[t].options.trace;
        }
        replay.initialState(t);
        for (size_t step = 0; step < static_cast<size_t>(traces[t].trace.steps); ++step)
            replay.transitions(traces[t].trace.states[step], t, step);
    }
    const std::vector<Reply> replayReplies = run(replay);
    for (size_t i = 0; i < replayReplies.size(); ++i) {
        const Exchange& exchange = replay.list()[i];
        const Reply& reply = replayReplies[i];
        if (!reply.ok) {
            ADD_FAILURE() << model.name << " under " << exchange.options.label() << ":\n" << reply.text << reply.error;
            continue;
        }
        if (exchange.ask == Ask::Options || exchange.ask == Ask::Load) continue;
        const ReceivedTrace& received = traces[exchange.trace];
        const std::string where = describe(model.name, *received.row, received.options, Reply{}) +
                                  "\n  step " + std::to_string(exchange.step) + " of the trace";
        if (exchange.ask == Ask::InitialState) {
            EXPECT_EQ(reply.state, received.trace.states[0])
                << "the trace does not start in the initial state\n"
                << where;
            continue;
        }
        const WireEdges& edges = received.trace.edges[exchange.step];
        const WireState& next = received.trace.states[exchange.step + 1];
        bool found = false;
        for (const TransitionEntry& entry : reply.transitions)
            found = found || (entry.tag == "0" && entry.edges == edges && entry.successor == next);
        EXPECT_TRUE(found) << "getTransitions has no transition along the trace's step\n"
                           << where << "\n  state sent:\n"
                           << received.trace.states[exchange.step] << "  edges:\n"
                           << edges << "  successor in the trace:\n"
                           << next << "  getTransitions answered:\n"
                           << reply.text;
    }
}

std::string corpusTestName(const testing::TestParamInfo<CorpusEntry>& info) {
    std::string name = fs::path(info.param.folder).filename().string() + "_" + info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Verdicts, Corpus, testing::ValuesIn(corpusEntries()), corpusTestName);

std::vector<CorpusEntry> entriesWithProgressMeasures() {
    std::vector<CorpusEntry> entries;
    for (const CorpusEntry& entry : corpusEntries()) {
        if (readCorpusModel(entry.folder, entry.name).document.find("progress {") != std::string::npos)
            entries.push_back(entry);
    }
    return entries;
}

INSTANTIATE_TEST_SUITE_P(Verdicts, SweptCorpus, testing::ValuesIn(entriesWithProgressMeasures()), corpusTestName);

// The list format itself: a row that cannot be read must not pass as an
// empty list.
TEST(CorpusRows, ReadVerdictOptionPropertyAndProof) {
    const CorpusRow row = parseCorpusRow("F  shortest=2  A[] not P.G  :: G is reachable", 7);
    EXPECT_EQ(row.verdict, "F");
    EXPECT_EQ(row.shortest, 2);
    EXPECT_EQ(row.property, "A[] not P.G");
    EXPECT_EQ(row.proof, "G is reachable");
    EXPECT_EQ(row.line, 7);
    EXPECT_EQ(parseCorpusRow("T P.A --> P.B :: forced", 1).property, "P.A --> P.B");
    for (const char* bad : {"X E<> P.B :: why", "T E<> P.B", "T :: why", "T shortness=2 E<> P.B :: why"})
        EXPECT_THROW(parseCorpusRow(bad, 1), std::runtime_error) << bad;
}

TEST(CorpusRows, ApproximationsChangeVerdictsByRule) {
    struct Case {
        const char* verdict;
        const char* property;
        int representation;
        const char* allowed;
    } cases[] = {
        {"T", "E<> P.B", 1, "T"},      {"T", "E<> P.B", 3, "M"},      {"T", "E<> P.B", 2, "TM"},
        {"F", "E<> false", 3, "F"},    {"F", "E<> false", 2, "M"},    {"F", "A[] i == 0", 3, "M"},
        {"T", "A[] true", 3, "T"},     {"T", "A[] true", 2, "M"},     {"T", "E[] P.A", 3, "M"},
        {"F", "A<> P.A", 3, "M"},      {"F", "P.B --> P.A", 2, "FM"}, {"T", "P.A --> P.B", 3, "T"},
        {"M", "E<> P.B", 0, "M"},      {"M", "E<> P.B", 3, "M"},
    };
    for (const Case& c : cases) {
        CorpusRow row;
        row.verdict = c.verdict;
        row.property = c.property;
        EXPECT_EQ(allowedVerdicts(row, c.representation), c.allowed)
            << c.verdict << " " << c.property << " under representation " << c.representation;
    }
}

}  // namespace
