// Checks at the top of the clock range through the server, against an
// independent reference (TopOfRangeReference.h), on random networks whose
// constants lie in 2^27 .. 2^29 - 1 (TopOfRangeNetworks.h), most of them
// started from a client's state with a clock near the top. Every check of a
// network (reachability of locations, deadlock alone, with clock atoms, in
// several clauses, `A[] not deadlock`, `!deadlock`, invariants) runs under
// traces 0-3, orders 0-2 and reuse 0/1, as a client sends them, to the
// server binary (so that a server that ends, or a check that never
// answers, ends one run only: the next run goes on after that check). Each
// answer must:
// - come, and leave the server up (no "CAUGHT EXCEPTION", no end);
// - have the letter of the check under trace 0, breadth first, without
//   reuse, and of the reference where it found a run reaching the goal;
// - be the limit error or M only where the reference shows that no run
//   reaching the goal stays within the range, or, under trace 3, that no
//   fastest one does (the least time lies past the range, or runs within
//   the range reach the goal only later than others);
// - give a trace, where one is asked for and the goal is reached, whose
//   states all lie within the range, whose steps the reference can follow
//   to the goal and, under trace 3, that reaches it at the least time (so
//   none where every fastest run passes the range: a run within it is
//   slower).
// A run of the server that has not ended after ZELKOR_TOP_DIFFERENTIAL_SECONDS
// (60) is killed: the check it was on never answers.
// Every disagreement is printed, grouped by check and answer with the
// option blocks that gave it, and the session that shows it (all of them as
// files with ZELKOR_TOP_DIFFERENTIAL_SESSIONS=FOLDER), and fails the test.
// ZELKOR_LONG_TOP_DIFFERENTIAL=N runs the first N networks in place of the
// few of CI, half of them, as drawn, with the shapes of addShapes.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TopOfRangeNetworks.h"
#include "TopOfRangeReference.h"
#include "tests/server/ReplyReader.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace toprange;
using server_test::Reply;
using server_test::ReplyCut;
using server_test::ReplyReader;

// A network of the differential: the one its seed draws, with the shapes
// of addShapes where the seed draws them, or `plain`, without them; `wide`
// adds those of addWideShapes where their own draw says so, and continues
// its searches (reuse) under aggressive reduction.
struct Seed {
    unsigned seed;
    bool plain;
    bool wide = false;
};

// The networks of CI: among the first thousand drawn without shapes, ones
// whose checks met the kinds of fault the server had at the top of the
// range (a server that ended under trace 3, M under trace 3 and under depth
// first, the limit error from a formula atom that cuts a state within the
// range past the top, from deadlock questions, a trace rebuilt over exact
// zones whose goal holds only past the top), and ones where a fastest trace
// searched again within the range would be slower than one past it (227,
// after a trace rebuild; 363, after a search that met the limit); among the
// first three thousand, the two whose fastest traces were withheld last
// (2706, a step that sets a clock while another passes the top; 2869, a
// deadlock question whose loosened zone passes the word in a wait); and
// with shapes, ones whose deadlock questions, formula cuts under trace 3,
// searches within the range under depth first and invariant cuts of clocks
// ahead of the time under trace 3 withheld answers (156, 357, 2884, 1898).
constexpr Seed kSeeds[] = {{468, true},  {156, true},  {191, true},  {23, true},   {26, true},
                           {227, true},  {363, true},  {2706, true}, {2869, true}, {156, false},
                           {357, false}, {2884, false}, {1898, false}};
// Under the sanitizers a check costs the server some 40 ms, 192 checks a
// network: one of them there.
constexpr Seed kSanitizedSeeds[] = {{156, true}};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr const char* kLimitError = "Clock bounds too large for the zone library";
// Networks whose disagreements are printed with a session in full.
constexpr int kShownInFull = 3;

struct Options {
    int trace = 0;
    int order = 0;
    int reuse = 0;
    // The server's built-in reduction, conservative, or aggressive (2).
    int reduction = 1;
    std::string text() const {
        return "trace " + std::to_string(trace) + ", order " + std::to_string(order) + ", reuse " +
               std::to_string(reuse) + (reduction != 1 ? ", reduction " + std::to_string(reduction) : "");
    }
};

// Every option block; the first is the one whose letters the others must
// have. With `aggressive`, the blocks that continue searches reduce
// aggressively, so that a continued search regenerates the states the
// reduction forgot.
std::vector<Options> optionBlocks(bool aggressive) {
    std::vector<Options> blocks;
    for (int trace = 0; trace < 4; ++trace)
        for (int order = 0; order < 3; ++order)
            for (int reuse = 0; reuse < 2; ++reuse)
                blocks.push_back(Options{trace, order, reuse, reuse != 0 && aggressive ? 2 : 1});
    return blocks;
}

struct Answer {
    enum Kind { Verdict, Error, Ended, NeverAnswers } kind = NeverAnswers;
    std::string verdict;
    std::string error;
    bool hasTrace = false;
    server_test::Trace trace;

    std::string text() const {
        switch (kind) {
            case Verdict: return verdict + (hasTrace ? " with a trace of " + std::to_string(trace.steps) + " steps" : "");
            case Error: return "error \"" + error + "\"";
            case Ended: return "the server ended (" + error + ")";
            case NeverAnswers: return "no answer within the time limit";
        }
        return "?";
    }
};

std::string optionsInput(const Options& options) {
    return "setOptions\ntrace " + std::to_string(options.trace) + "\norder " + std::to_string(options.order) +
           "\nreuse " + std::to_string(options.reuse) + "\nreduction " + std::to_string(options.reduction) + "\n.\n";
}

std::string modelInput(const Network& network) {
    return "newXMLSystem2\n" + network.document() + ".\n";
}

std::string checkInput(const Check& check) { return "modelCheck\n" + check.text() + "\n.\n"; }

// A session that shows one answer: the model, the options, the start and
// the check.
std::string reproduction(const Network& network, const std::optional<Start>& start, const Options& options,
                         const Check& check) {
    return modelInput(network) + optionsInput(options) + (start ? "startState\n" + start->wire() : "") +
           checkInput(check) + "quit\n";
}

// The server under test: ZELKOR_TOP_DIFFERENTIAL_SERVER, or this build's.
const char* serverPath() {
    const char* path = std::getenv("ZELKOR_TOP_DIFFERENTIAL_SERVER");
    return path != nullptr && *path != '\0' ? path : ZELKOR_SERVER_PATH;
}

std::chrono::seconds timeLimit() {
    const char* text = std::getenv("ZELKOR_TOP_DIFFERENTIAL_SECONDS");
    return std::chrono::seconds(text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 60);
}

// Every check under every option block as one session, for the server to
// run from the start.
std::string sessionOf(const Network& network, const std::optional<Start>& start, const std::vector<Check>& checks,
                      const std::vector<Options>& blocks) {
    std::string input = modelInput(network);
    for (const Options& options : blocks) {
        input += optionsInput(options);
        if (start) input += "startState\n" + start->wire();
        for (const Check& check : checks) input += checkInput(check);
    }
    return input + "quit\n";
}

// Runs every check under every option block, one server after another:
// each run starts at the first check without an answer, so that a server
// that ends or hangs costs that check alone.
std::vector<std::vector<Answer>> answersOf(const Network& network, const std::optional<Start>& start,
                                           const std::vector<Check>& checks, const std::vector<Options>& blocks,
                                           std::string& fault) {
    std::vector<std::vector<Answer>> answers(blocks.size(), std::vector<Answer>(checks.size()));
    size_t block = 0, check = 0;
    while (block < blocks.size()) {
        std::string input = modelInput(network);
        for (size_t b = block; b < blocks.size(); ++b) {
            input += optionsInput(blocks[b]);
            if (start) input += "startState\n" + start->wire();
            for (size_t c = b == block ? check : 0; c < checks.size(); ++c) input += checkInput(checks[c]);
        }
        input += "quit\n";
        const server_test::ServerRun run = server_test::runServer(serverPath(), input, {}, timeLimit());
        ReplyReader reader(run.output);
        bool ended = false;
        try {
            reader.greeting();
            const Reply load = reader.load();
            if (!load.installed) {
                fault = "the model was refused: " + load.text;
                return answers;
            }
            for (; block < blocks.size(); ++block, check = 0) {
                reader.options();
                if (start) {
                    const Reply started = reader.options();
                    if (!started.ok) {
                        fault = "the start state was refused: " + started.error;
                        return answers;
                    }
                }
                for (; check < checks.size(); ++check) {
                    const Reply reply = reader.check();
                    Answer& answer = answers[block][check];
                    if (reply.ok) {
                        answer.kind = Answer::Verdict;
                        answer.verdict = reply.verdict;
                        answer.hasTrace = reply.hasTrace;
                        answer.trace = reply.trace;
                    } else {
                        answer.kind = reply.error.rfind("CAUGHT EXCEPTION", 0) == 0 ? Answer::Ended : Answer::Error;
                        answer.error = reply.error;
                        if (answer.kind == Answer::Ended) {
                            ended = true;
                            break;
                        }
                    }
                }
                if (ended) break;
            }
        } catch (const ReplyCut&) {
            ended = true;
        }
        if (!ended) break;
        if (block >= blocks.size()) break;
        Answer& answer = answers[block][check];
        if (answer.kind != Answer::Ended) {
            answer.kind = run.timedOut ? Answer::NeverAnswers : Answer::Ended;
            if (!run.timedOut) answer.error = "exit status " + std::to_string(run.status);
        }
        if (run.timedOut && answer.kind == Answer::Ended) answer.kind = Answer::NeverAnswers;
        // On after the check that got no answer.
        if (++check == checks.size()) {
            check = 0;
            ++block;
        }
    }
    return answers;
}

// The kinds of disagreement.
enum class Kind {
    ServerEnded,
    NeverAnswers,
    Withheld,        // the limit error or M where the reference shows an answer within the range
    WrongLetter,     // T where F is due or the other way round
    BaseWrong,       // trace 0 breadth first against the reference
    OtherError,      // an error reply other than the limit error
    TraceOutOfRange, // a trace state with a bound past the top
    BadTrace,        // a trace whose steps cannot be taken, or that misses the goal
    SlowTrace,       // a fastest trace later than the least time
    LongTrace,       // a shortest trace of more steps than the fewest of a run within the range
    NoTrace,         // a trace asked for, the goal reached, and none given
    Count
};

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::ServerEnded: return "the server ended";
        case Kind::NeverAnswers: return "never answers";
        case Kind::Withheld: return "limit error or M where an answer within the range is due";
        case Kind::WrongLetter: return "letter differs";
        case Kind::BaseWrong: return "trace 0 breadth first differs from the reference";
        case Kind::OtherError: return "other error reply";
        case Kind::TraceOutOfRange: return "trace state past the top";
        case Kind::NoTrace: return "no trace";
        case Kind::BadTrace: return "trace not replayed to the goal";
        case Kind::SlowTrace: return "fastest trace later than the least time";
        case Kind::LongTrace: return "shortest trace longer than the fewest steps within the range";
        case Kind::Count: break;
    }
    return "?";
}

// The largest bound of a wire state's zone, as a constant.
int64_t largestBound(const std::string& state) {
    std::istringstream in(state);
    std::string line;
    while (std::getline(in, line) && line != ".") {
    }
    int64_t largest = 0;
    for (;;) {
        std::string i, j, bound, dot;
        if (!std::getline(in, i) || i == ".") break;
        std::getline(in, j);
        std::getline(in, bound);
        std::getline(in, dot);
        const int64_t constant = std::stoll(bound) >> 1;
        largest = std::max(largest, constant < 0 ? -constant : constant);
    }
    return largest;
}

// The steps of a trace as edge indices from 0 (the wire counts from 1).
std::vector<Step> stepsOf(const server_test::Trace& trace) {
    std::vector<Step> steps;
    for (const std::string& block : trace.edges) {
        std::istringstream in(block);
        int count = 0;
        in >> count;
        Step step;
        for (int k = 0; k < count; ++k) {
            int process = 0, edge = 0;
            in >> process >> edge;
            step.emplace_back(process, edge - 1);
        }
        steps.push_back(step);
    }
    return steps;
}

struct Tally {
    int networks = 0, networksMeetingTheTop = 0, incompleteReferences = 0, checks = 0, answers = 0;
    int checksInNetworksPastTheTop = 0, checksPastTheTop = 0, maybeOrError = 0, maybeOrErrorAllowed = 0;
    int tracesReplayed = 0;
    int tracesFollowed = 0, fastestTimed = 0;
    std::array<int, static_cast<size_t>(Kind::Count)> disagreements{};
};

// One answer that disagrees with what is due.
struct Disagreement {
    Kind kind;
    size_t check;
    Options options;
    std::string answer;
    std::string due;
};

// Collects the disagreements of one network and prints them grouped by
// check and answer, with the option blocks that gave it; the sessions of
// the first networks in full (or, with ZELKOR_TOP_DIFFERENTIAL_SESSIONS set
// to a folder, each as a file there).
struct Judge {
    Tally& tally;
    std::ostringstream& report;
    int networksShown = 0;
    std::vector<Disagreement> found;

    void disagree(Kind kind, size_t check, const Options& options, const Answer& answer, const std::string& due) {
        ++tally.disagreements[static_cast<size_t>(kind)];
        found.push_back(Disagreement{kind, check, options, answer.text(), due});
    }

    void printNetwork(unsigned seed, bool plain, const Network& network, const std::optional<Start>& start,
                      const std::vector<Check>& checks) {
        if (found.empty()) return;
        const char* folder = std::getenv("ZELKOR_TOP_DIFFERENTIAL_SESSIONS");
        report << "network " << seed << (plain ? " (without shapes)" : "")
               << (start ? ", from " + start->text() : ", from the initial state") << ":\n";
        std::vector<bool> done(found.size(), false);
        for (size_t f = 0; f < found.size(); ++f) {
            if (done[f]) continue;
            const Disagreement& first = found[f];
            std::string blocks;
            for (size_t g = f; g < found.size(); ++g) {
                const Disagreement& other = found[g];
                if (done[g] || other.check != first.check || other.kind != first.kind || other.answer != first.answer)
                    continue;
                done[g] = true;
                blocks += " " + std::to_string(other.options.trace) + std::to_string(other.options.order) +
                          std::to_string(other.options.reuse);
            }
            report << "  FAULT [" << kindName(first.kind) << "] "
                   << checks[first.check].text() << ": " << first.answer << "; due " << first.due
                   << "; under trace/order/reuse" << blocks << "\n";
            if (folder != nullptr) {
                const std::string name = std::string(folder) + "/top-" + std::to_string(seed) + "-" +
                                         std::to_string(first.check) + "-" +
                                         std::to_string(static_cast<int>(first.kind)) + "-" +
                                         std::to_string(first.options.trace) + std::to_string(first.options.order) +
                                         std::to_string(first.options.reuse) + ".in";
                std::ofstream(name) << reproduction(network, start, first.options, checks[first.check]);
            }
        }
        if (folder == nullptr && networksShown++ < kShownInFull)
            report << "--- session of its first disagreement ---\n"
                   << reproduction(network, start, found.front().options, checks[found.front().check]) << "---\n";
        found.clear();
    }
};

// With ZELKOR_TOP_DIFFERENTIAL_ANSWERS=FILE, every answer as a line of that
// file (network, check, option block, answer), so that the answers of two
// servers on the same networks compare line by line.
struct AnswerFile {
    std::ofstream out;
    AnswerFile() {
        const char* name = std::getenv("ZELKOR_TOP_DIFFERENTIAL_ANSWERS");
        if (name != nullptr) out.open(name);
    }
    void note(unsigned seed, size_t check, const Options& options, const Answer& answer) {
        if (out.is_open()) out << seed << " " << check << " " << options.text() << ": " << answer.text() << "\n";
    }
    // The seconds the server took for every check of a network.
    void noteTime(unsigned seed, double seconds) {
        if (out.is_open()) out << seed << " took " << seconds << " s\n";
    }
};

// What the reference says of one check: whether its goal is reached, and
// whether each trace option may withhold the answer.
struct Due {
    std::optional<bool> reached;
    bool mayWithhold[4] = {false, false, false, false};
    std::string text;
};

// Where no run passes the top, the searches followed every run: nothing
// may be withheld, not even where the goal is never reached.
Due dueOf(const GoalFacts& facts, bool complete, bool runsPassTheTop) {
    Due due;
    if (facts.reached()) due.reached = true;
    const bool fastestWithin = facts.leastTime && facts.leastTimeWithinRange &&
                               *facts.leastTimeWithinRange <= *facts.leastTime;
    for (int trace = 0; trace < 4; ++trace)
        due.mayWithhold[trace] =
            !complete || (runsPassTheTop && (trace == 3 ? !fastestWithin : !facts.reachedWithinRange));
    std::ostringstream text;
    text << (facts.reachedWithinRange ? "reached within the range" : "not reached within the range")
         << ", least time " << (facts.leastTime ? std::to_string(*facts.leastTime) : "past the top")
         << ", within the range " << (facts.leastTimeWithinRange ? std::to_string(*facts.leastTimeWithinRange) : "past the top")
         << (complete ? "" : " (reference incomplete)");
    if (facts.shortestSteps)
        text << "; the fewest steps of a trace within the range " << *facts.shortestStepsWithinRange
             << ", of one past the top " << *facts.shortestSteps;
    due.text = text.str();
    return due;
}

// The networks of CI, or with ZELKOR_LONG_TOP_DIFFERENTIAL=N the first N
// as drawn, from ZELKOR_TOP_DIFFERENTIAL_FROM=M on where that is set (a
// shard of a long run).
std::vector<Seed> seeds() {
    const char* text = std::getenv("ZELKOR_LONG_TOP_DIFFERENTIAL");
    if (text == nullptr || std::atoi(text) <= 0) {
        if (kSanitized) return {std::begin(kSanitizedSeeds), std::end(kSanitizedSeeds)};
        return {std::begin(kSeeds), std::end(kSeeds)};
    }
    const char* from = std::getenv("ZELKOR_TOP_DIFFERENTIAL_FROM");
    std::vector<Seed> all;
    for (int seed = from != nullptr ? std::atoi(from) : 0; seed < std::atoi(text); ++seed)
        all.push_back(Seed{static_cast<unsigned>(seed), false, true});
    return all;
}

TEST(TopOfRangeDifferential, EveryCheckAnswersUnderEveryOptionAndTheServerStaysUp) {
    Tally tally;
    std::ostringstream report;
    Judge judge{tally, report, 0, {}};
    AnswerFile record;
    size_t blockCount = 0;
    for (const auto [seed, plain, wideDraw] : seeds()) {
        std::mt19937 random(seed + 44000u);
        Network network = randomNetwork(random);
        std::optional<Start> start = randomStart(network, random);
        std::vector<Check> checks = randomChecks(network, random);
        std::mt19937 shapes(seed + 77000u);
        if (!plain && shaped(shapes)) addShapes(network, start, checks, shapes);
        std::mt19937 wideShapes(seed + 91000u);
        const bool wide = wideDraw && widelyShaped(wideShapes);
        if (wide) addWideShapes(network, start, checks, wideShapes);
        const std::vector<Options> blocks = optionBlocks(wide);
        blockCount = blocks.size();
        std::vector<Formula> goals;
        for (const Check& check : checks) {
            Formula goal = check.formula;
            if (check.always) {
                goal = Formula();
                goal.kind = Formula::Not;
                goal.operands = {check.formula};
            }
            goals.push_back(goal);
        }
        const Facts facts = explore(network, start, goals);
        if (const char* folder = std::getenv("ZELKOR_TOP_DIFFERENTIAL_NETWORKS"))
            std::ofstream(std::string(folder) + "/top-" + std::to_string(seed) + ".in")
                << sessionOf(network, start, checks, blocks);
        std::string fault;
        const auto began = std::chrono::steady_clock::now();
        const std::vector<std::vector<Answer>> answers = answersOf(network, start, checks, blocks, fault);
        record.noteTime(seed, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        ASSERT_TRUE(fault.empty()) << "network " << seed << (plain ? " (without shapes)" : "") << ": " << fault << "\n"
                                   << network.document();
        ++tally.networks;
        tally.networksMeetingTheTop += facts.runsPassTheTop ? 1 : 0;
        tally.incompleteReferences += facts.complete ? 0 : 1;
        for (size_t c = 0; c < checks.size(); ++c) {
            ++tally.checks;
            const Check& check = checks[c];
            const Due due = dueOf(facts.goals[c], facts.complete, facts.runsPassTheTop);
            // A check meets the top where some run passes it; its answer
            // may lie past it where some trace option may withhold it.
            tally.checksInNetworksPastTheTop += facts.runsPassTheTop ? 1 : 0;
            tally.checksPastTheTop += facts.complete && (due.mayWithhold[0] || due.mayWithhold[3]) ? 1 : 0;
            // The letter due: the reference's where it found the goal
            // reached, that of trace 0 breadth first without reuse
            // otherwise.
            const auto reachedBy = [&](const std::string& verdict) { return (verdict == "T") != check.always; };
            std::optional<bool> reached = due.reached;
            const Answer& base = answers[0][c];
            const bool baseDecides = base.kind == Answer::Verdict && base.verdict != "M";
            if (baseDecides && reached && reachedBy(base.verdict) != *reached)
                judge.disagree(Kind::BaseWrong, c, blocks[0], base,
                               std::string(check.always ? "F" : "T") + " (" + due.text + ")");
            if (!reached && baseDecides) reached = reachedBy(base.verdict);
            // Where neither decides, the first option block that does sets
            // the letter of the others.
            std::string source;
            for (size_t b = 1; b < blocks.size() && !reached; ++b)
                if (answers[b][c].kind == Answer::Verdict && answers[b][c].verdict != "M") {
                    reached = reachedBy(answers[b][c].verdict);
                    source = " as under " + blocks[b].text();
                }
            const std::string letter = !reached ? "T or F" : ((*reached != check.always) ? "T" : "F") + source;
            for (size_t b = 0; b < blocks.size(); ++b) {
                const Answer& answer = answers[b][c];
                const Options& options = blocks[b];
                record.note(seed, c, options, answer);
                ++tally.answers;
                const std::string dueText = letter + " (" + due.text + ")";
                if (answer.kind == Answer::Ended) {
                    judge.disagree(Kind::ServerEnded, c, options, answer, dueText);
                    continue;
                }
                if (answer.kind == Answer::NeverAnswers) {
                    judge.disagree(Kind::NeverAnswers, c, options, answer, dueText);
                    continue;
                }
                const bool withheld = (answer.kind == Answer::Error && answer.error == kLimitError) ||
                                      (answer.kind == Answer::Verdict && answer.verdict == "M");
                if (withheld) {
                    ++tally.maybeOrError;
                    if (due.mayWithhold[options.trace])
                        ++tally.maybeOrErrorAllowed;
                    else
                        judge.disagree(Kind::Withheld, c, options, answer, dueText);
                    continue;
                }
                if (answer.kind == Answer::Error) {
                    judge.disagree(Kind::OtherError, c, options, answer, dueText);
                    continue;
                }
                if (reached && reachedBy(answer.verdict) != *reached && b != 0) {
                    judge.disagree(Kind::WrongLetter, c, options, answer, dueText);
                    continue;
                }
                if (options.trace == 0) continue;
                if (reachedBy(answer.verdict) && !answer.hasTrace) {
                    judge.disagree(Kind::NoTrace, c, options, answer, dueText);
                    continue;
                }
                if (!answer.hasTrace) continue;
                ++tally.tracesReplayed;
                bool outOfRange = false;
                for (const std::string& state : answer.trace.states)
                    if (!outOfRange && largestBound(state) > kTop) {
                        outOfRange = true;
                        judge.disagree(Kind::TraceOutOfRange, c, options, answer,
                                       dueText + "; a state holds a bound of " + std::to_string(largestBound(state)));
                    }
                if (outOfRange || !reachedBy(answer.verdict)) continue;
                // The reference follows the trace's steps to the goal; a
                // fastest one at the least time, where the fastest run
                // stays within the range.
                const Replay replayed = replay(network, start, stepsOf(answer.trace), goals[c]);
                const GoalFacts& goal = facts.goals[c];
                if (!replayed.taken || !replayed.leastTime) {
                    judge.disagree(Kind::BadTrace, c, options, answer,
                                   dueText + (replayed.taken ? "; its last state misses the goal"
                                                             : "; a step cannot be taken"));
                } else if (options.trace == 3 && facts.complete && goal.leastTime) {
                    // Also where every fastest run passes the top: a run
                    // within the range is slower, and the limit is the
                    // answer.
                    ++tally.tracesFollowed;
                    ++tally.fastestTimed;
                    if (*replayed.leastTime != *goal.leastTime)
                        judge.disagree(Kind::SlowTrace, c, options, answer,
                                       dueText + "; the trace reaches it at " + std::to_string(*replayed.leastTime));
                } else {
                    ++tally.tracesFollowed;
                    // A shortest trace has the fewest steps of a run within
                    // the range: the search within the range, where the
                    // shortest run passes the top, goes breadth first.
                    if (options.trace == 2 && facts.complete && goal.fewestStepsWithinRange &&
                        answer.trace.steps != *goal.fewestStepsWithinRange)
                        judge.disagree(Kind::LongTrace, c, options, answer,
                                       dueText + "; a run within the range takes " +
                                           std::to_string(*goal.fewestStepsWithinRange) + " steps");
                }
            }
        }
        judge.printNetwork(seed, plain, network, start, checks);
    }
    std::cout << report.str();
    std::cout << "top of the range: " << tally.networks << " networks (" << tally.networksMeetingTheTop
              << " with runs past the top, " << tally.incompleteReferences << " beyond the reference's budget), "
              << tally.checks << " checks, " << tally.checksInNetworksPastTheTop
              << " of them in networks with runs past the top, " << tally.checksPastTheTop
              << " whose answer may lie past the top under some trace option; "
              << tally.answers << " answers under " << blockCount << " option blocks; " << tally.maybeOrError
              << " M or limit errors, " << tally.maybeOrErrorAllowed << " of them allowed; " << tally.tracesReplayed
              << " traces read, " << tally.tracesFollowed << " followed to the goal by the reference, "
              << tally.fastestTimed << " fastest ones timed\n";
    int disagreements = 0;
    for (size_t k = 0; k < static_cast<size_t>(Kind::Count); ++k) {
        if (tally.disagreements[k] > 0)
            std::cout << "  " << kindName(static_cast<Kind>(k)) << ": " << tally.disagreements[k] << "\n";
        disagreements += tally.disagreements[k];
    }
    EXPECT_EQ(disagreements, 0) << "answers that disagree with what is due (see above)";
}

}  // namespace
