// zelkor_families: runs the generated model families at growing sizes and
// prints one CSV line per run. Each run is a child process, so that its peak
// resident memory is its own (read from wait4) and a run that grows too
// large cannot take the driver with it. A family stops after the first size
// whose run exceeds the time budget or the memory limit, but for a family
// whose sizes are models apart (random-wide), which runs every size. A
// verdict other than the family's proved one, or a load shape's document
// that does not load, makes the driver exit with status 1.
//
//   zelkor_families [--family NAME]... [--load NAME]... [--size N | --max-size N]
//                   [--budget SECONDS] [--memory GIB] [--deadlock [--exact]]
//                   [--representation 0] [--order 0|1|2] [--reduction 0|2] [--trace 0|1|2|3]
//                   [--ways rounds|exact] [--visits] [--plain-depth-first]
//
// Without --family and --load every family and every load shape runs.
// Families: mutex, bus, traingate, sweep, fischer, philosophers, parallel,
// corsso, critical, fddi, fddi-trt, fddi-ring, turns, turns-open,
// turns-apart, turns-own-constants, turns-parameter-constants, traingate-classic, leader, parallel-join, firealarm, random,
// random-wide, widening-1, widening-2, widening-3, widening-K-toggles,
// widening-K-chain and widening-K-process (K = 1 to 3), deep-chain, and the liveness families
// sampler-1, sampler-2, sampler-3, fischer-liveness, bus-liveness, traingate-liveness, critical-liveness,
// fddi-liveness. With --deadlock every size of a family also checks
// `A[] not deadlock`, in a child of its own after the family's properties,
// against the family's proved verdict (that of the size, for random-wide);
// with --exact as well, a family that has one also checks it on the same
// model with a never-enabled guard that compares two clocks, which the
// exact search answers at once (options column "... exact-search").
// --trace sets the trace option of every check. --ways makes every check
// with `deadlock` that the plain zones can decide take one way alone: its
// rounds over the plain zones with no bound (rounds), or the search over
// exact zones at once (exact); the options column then ends in
// "rounds-alone" or "exact-alone". --plain-depth-first makes orders 1 and 2
// search depth first alone, without breadth first racing beside it
// (options column "plain-depth-first"). Load shapes: constants,
// globals, locals, indexes (loading alone: syntaxCheck and newXMLSystem2
// timed, seconds per 1000 lines). A load shape stops at its first document that
// does not load, and before a document larger than libxml2's largest text
// node unless --size asks for that size.
//
// The columns of a family run are the system's own counts, summed over the
// passed/waiting lists of the check:
// - visited: states taken from the waiting part to be explored;
// - stored: the states the list holds at the end (its "Size"); for the
//   sweep-line list, which lets go of the layers behind the line, every
//   state it stored during the search;
// - states_per_second: visited over the seconds of the check;
// - peak_kib: the child's peak resident memory;
// - bytes_per_stored: the bytes the state storage has in use (entries,
//   records and tables) over the states they hold, at the end of the
//   search; for the sweep-line list at its largest weighing of the layers;
// - allocations_per_visited: heap allocations during the check (building
//   the search included, loading not) over visited states;
// - deadlock_to_plain: on a row of `A[] not deadlock`, its seconds over
//   those of the family's first property at the same size (empty when
//   either has none, as after a timeout, or when the first property is the
//   deadlock check itself);
// - rounds: on a row of a check with `deadlock`, the rounds it searched
//   over the plain zones (ModelChecker::plainZoneRounds), followed by
//   "+exact" where the exact search answered, beside them or after them;
//   empty where it searched none; with --visits, then ":", the states the
//   rounds visited together, ":" and those the search over exact zones
//   visited, whichever answered (the visited column counts those of the
//   search that answered, its last round's for the rounds);
// - cpu_seconds: the processor time of the check, user and system (on a
//   shared machine steadier than the seconds, the check's time on the
//   clock).
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/AllocationCount.h"
#include "bench/families/FamilyModels.h"
#include "search/lists/PassedWaitingList.h"
#include "search/lists/Statistics.h"
#include "server/CommandLoop.h"
#include "server/Job.h"
#include "server/Server.h"
#include "verifier/AbstractJob.h"
#include "verifier/ModelChecker.h"
#include "verifier/PropertyBuilder.h"
#include "verifier/RoundBound.h"
#include "verifier/SearchLists.h"

namespace {

struct Settings {
    std::vector<std::string> families;
    std::vector<std::string> loads;
    int maxSize = 0;  // 0: no limit but the budget
    int onlySize = 0;  // 0: every size from the family's first
    double budgetSeconds = 60;
    double memoryGiB = 8;
    // Options sent before the model; empty keeps the built-in ones.
    std::string options;
    std::string optionsLabel = "built-in";
    // Whether every family size also checks deadlock freedom, and on the
    // family's exact document too.
    bool deadlock = false;
    bool exact = false;
    // The ways the deadlock checks take (--ways), and whether their rows
    // show the states each way visited (--visits).
    verifier::DeadlockWays ways = verifier::DeadlockWays::kBoth;
    bool visits = false;
    // Whether orders 1 and 2 search depth first alone (--plain-depth-first).
    bool plainDepthFirst = false;
};

// What a child reports through its pipe: a verdict, the rounds over the
// plain zones ("-" for none), the processor time of the check, up to two
// timings and the search's counts (-1 where there is none).
struct Outcome {
    std::string verdict;
    std::string rounds;
    double seconds = -1;
    double secondsToLoad = -1;
    long visited = -1;
    long stored = -1;
    double bytesPerStored = -1;
    double allocationsPerVisited = -1;
    long peakKiB = 0;
    // The processor time of the check, user and system.
    double cpuSeconds = -1;
    bool overBudget = false;
};

// The processor time of this process so far, user and system.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the command loop of a fresh server over `input` and returns what it
// wrote; `seconds` gets the time the loop took.
std::string runCommands(server::Server& server, const std::string& input, double& seconds) {
    FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    server.io = {in, out};
    const auto start = std::chrono::steady_clock::now();
    server::runCommandLoop(server);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(in);
    std::fclose(out);
    std::string output(buffer, size);
    std::free(buffer);
    return output;
}

std::string loadBlock(const std::string& command, const std::string& document) {
    return command + "\n" + document + ".\n";
}

// What the passed/waiting lists of one check counted, summed over the lists
// (the reachability search's own and the one the expansion filter keeps for
// regenerating states, which a fresh search leaves empty).
struct ListCounts {
    long visited = 0;
    long stored = 0;
    search::StorageUse storage;
    bool found = false;
};

// The server's job with a statistics collector: every list of the search
// registers its counters with it, and so makes itself known to the driver.
class CountingJob : public server::Job {
public:
    using server::Job::Job;
    search::StatisticsCollector* getStatistics() const override { return collector_.get(); }

    ListCounts listCounts() const {
        ListCounts counts;
        // A list registers several counters: each list is read once.
        std::set<search::StatisticsProvider*> read;
        for (const search::StatisticDescriptor& counter : collector_->descriptors()) {
            if (!read.insert(counter.provider).second) continue;
            auto* list = dynamic_cast<search::PassedWaitingList*>(counter.provider);
            if (list == nullptr) continue;
            counts.found = true;
            counts.visited += list->visitedCount();
            counts.stored += list->storedStates();
            const search::StorageUse use = list->storageUse();
            counts.storage.bytes += use.bytes;
            counts.storage.states += use.states;
        }
        return counts;
    }

private:
    base::Handle<search::DefaultStatisticsCollector> collector_{new search::DefaultStatisticsCollector};
};

const char* verdictLetter(int result) {
    switch (result) {
    case verifier::kSatisfied: return "T";
    case verifier::kNotSatisfied: return "F";
    case verifier::kMaybe: return "M";
    default: return "undecided";
    }
}

// In the child: load the family's document as a client does, then check one
// property through the server's model checker with a job that counts.
std::string checkInChild(const Settings& settings, const std::string& document, const std::string& property) {
    verifier::deadlockWaysForMeasurements = settings.ways;
    verifier::plainDepthFirstForMeasurements = settings.plainDepthFirst;
    server::Server server({stdin, stdout});
    double loadSeconds = 0;
    const std::string loaded = runCommands(server, settings.options + loadBlock("newXMLSystem2", document), loadSeconds);
    if (loaded.find("\n.\n1\n") == std::string::npos) return "load-failed";
    // The loop lets go of the checker at the end of its input; the model
    // stays, and the checker is built again from it.
    server.ensureModelChecker();
    verifier::ModelChecker& checker = *server.currentChecker();
    std::ostringstream line;
    {
        base::Handle<verifier::PropertyBuilder> builder = checker.getPropertyBuilder();
        builder->parse(property);
        if (builder->getProperties().size() != 1) return "property-errors";
        base::Handle<CountingJob> job(
            new CountingJob(checker.getSystem(), builder->getProperties().front(), server.currentState()));
        // Allocations are counted over the check alone, which builds the
        // search and runs it; the model was loaded before.
        const long allocationsBefore = bench::allocationCount();
        const double cpuStart = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        checker.check(job.get());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuSeconds = processorSeconds() - cpuStart;
        const long allocations = bench::allocationCount() - allocationsBefore;
        const ListCounts counts = job->listCounts();
        const verifier::PlainZoneRounds& rounds = checker.plainZoneRounds();
        line << verdictLetter(job->getResult()) << " "
             << (rounds.rounds == 0 && !(settings.visits && rounds.exactSearch) ? "-"
                                    : std::to_string(rounds.rounds) + (rounds.exactSearch ? "+exact" : "") +
                                          (settings.visits ? ":" + std::to_string(rounds.roundsVisited) + ":" +
                                                                 std::to_string(rounds.exactVisited)
                                                           : ""))
             << " " << cpuSeconds << " " << seconds << " " << loadSeconds;
        if (counts.found) {
            const double visited = static_cast<double>(counts.visited);
            line << " " << counts.visited << " " << counts.stored << " "
                 << (counts.storage.states > 0
                         ? static_cast<double>(counts.storage.bytes) / static_cast<double>(counts.storage.states)
                         : -1)
                 << " " << (counts.visited > 0 ? static_cast<double>(allocations) / visited : -1);
        }
    }
    server.dropModelChecker();
    return line.str();
}

// In the child: time syntaxCheck and newXMLSystem2 of the document. The
// verdict is "loaded" only when newXMLSystem2 installed the model; a
// document it refuses after syntaxCheck accepted it is "load-failed", with
// the syntax check timed and no load time.
std::string loadInChild(const std::string& document) {
    server::Server server({stdin, stdout});
    double checkSeconds = 0, loadSeconds = 0;
    const std::string checked = runCommands(server, loadBlock("syntaxCheck", document), checkSeconds);
    if (checked.find("ok\n.\n1\n", 5) != 5) return "model-errors";
    const std::string loaded = runCommands(server, loadBlock("newXMLSystem2", document), loadSeconds);
    const bool installed = loaded.find("\n.\n1\n") != std::string::npos;
    server.dropModelChecker();
    std::ostringstream line;
    line << (installed ? "loaded - -1 " : "load-failed - -1 ") << checkSeconds << " " << (installed ? loadSeconds : -1);
    return line.str();
}

// Forks a child that runs `work` and writes its line to a pipe; the parent
// waits up to twice the budget and reads the child's peak memory.
template <class Work>
Outcome inChild(const Settings& settings, Work work) {
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const std::string line = work() + "\n";
        if (write(channel[1], line.data(), line.size()) < 0) _exit(3);
        _exit(0);
    }
    close(channel[1]);
    Outcome outcome;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(2 * settings.budgetSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            outcome.verdict = "timeout";
            outcome.overBudget = true;
            break;
        }
        pollfd fd{channel[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    outcome.peakKiB = usage.ru_maxrss;
    if (outcome.verdict.empty()) {
        std::istringstream fields(text);
        fields >> outcome.verdict >> outcome.rounds >> outcome.cpuSeconds >> outcome.seconds >> outcome.secondsToLoad >> outcome.visited >> outcome.stored >>
            outcome.bytesPerStored >> outcome.allocationsPerVisited;
        if (outcome.verdict.empty()) outcome.verdict = "crashed";
        if (outcome.rounds == "-") outcome.rounds.clear();
    }
    if (outcome.seconds > settings.budgetSeconds ||
        outcome.peakKiB > static_cast<long>(settings.memoryGiB * 1024 * 1024))
        outcome.overBudget = true;
    if (outcome.verdict == "error" || outcome.verdict == "crashed") outcome.overBudget = true;
    return outcome;
}

std::string number(double value) {
    if (value < 0) return "";
    std::ostringstream text;
    text << value;
    return text.str();
}

// A count in full digits; empty for none.
std::string count(long value) { return value < 0 ? "" : std::to_string(value); }

// Visited states per second of search, rounded; -1 for none.
long rate(const Outcome& outcome) {
    if (outcome.visited < 0 || outcome.seconds <= 0) return -1;
    return std::lround(static_cast<double>(outcome.visited) / outcome.seconds);
}

const char* kHeader =
    "family,size,options,property,verdict,visited,stored,seconds,states_per_second,peak_kib,bytes_per_stored,"
    "allocations_per_visited,lines,syntax_check_seconds_per_1000_lines,load_seconds_per_1000_lines,"
    "deadlock_to_plain,rounds,cpu_seconds";

const std::string kDeadlockFreedom = "A[] not deadlock";

// One check of a size: a property, its proved verdict, and whether it is
// checked on the family's exact document.
struct Check {
    std::string property;
    std::string expected;
    bool exact = false;
};

// The checks of size n of the family: the family's own properties, then
// deadlock freedom when asked and not among them, then deadlock freedom on
// the exact document when asked and the family has one.
std::vector<Check> checkedProperties(const Settings& settings, const families::Family& family, int n) {
    std::vector<Check> checks;
    for (const auto& [property, expected] : family.properties) checks.push_back({property, expected});
    const std::string verdict = family.deadlockVerdictAt(n);
    if (settings.deadlock && !verdict.empty()) {
        checks.push_back({kDeadlockFreedom, verdict});
        if (settings.exact && family.exactDocument != nullptr) checks.push_back({kDeadlockFreedom, verdict, true});
    }
    return checks;
}

bool runFamily(const Settings& settings, const families::Family& family) {
    bool verdictsRight = true;
    for (int n = settings.onlySize > 0 ? settings.onlySize : family.firstSize;; n = family.nextSize(n)) {
        const auto checks = checkedProperties(settings, family, n);
        const std::string document = family.document(n);
        const std::string exactDocument = family.exactDocument != nullptr ? family.exactDocument(n) : std::string();
        bool stop = false;
        // The seconds of the size's first property, the plain search that
        // deadlock freedom is measured against.
        double plainSeconds = -1;
        for (const Check& check : checks) {
            const std::string& property = check.property;
            const std::string& expected = check.expected;
            const std::string& checked = check.exact ? exactDocument : document;
            const Outcome outcome = inChild(settings, [&] { return checkInChild(settings, checked, property); });
            // A run stopped at the budget has no verdict to be wrong.
            if (outcome.verdict != expected && outcome.verdict != "timeout") verdictsRight = false;
            const bool first = &check == &checks.front();
            if (first) plainSeconds = outcome.seconds;
            const double ratio = !first && property == kDeadlockFreedom && plainSeconds > 0 && outcome.seconds >= 0
                                     ? outcome.seconds / plainSeconds
                                     : -1;
            std::cout << family.name << "," << n << "," << settings.optionsLabel << (check.exact ? " exact-search" : "")
                      << ",\"" << property << "\","
                      << outcome.verdict << "," << count(outcome.visited) << "," << count(outcome.stored) << ","
                      << number(outcome.seconds) << "," << count(rate(outcome)) << "," << outcome.peakKiB << ","
                      << count(outcome.bytesPerStored < 0 ? -1 : std::lround(outcome.bytesPerStored)) << "," << number(outcome.allocationsPerVisited) << ","
                      << families::lineCount(checked) << ",,," << number(ratio) << "," << outcome.rounds << ","
                      << number(outcome.cpuSeconds) << std::endl;
            stop = stop || outcome.overBudget;
        }
        if ((stop && !family.sizesApart) || settings.onlySize > 0 || (settings.maxSize > 0 && n >= settings.maxSize) ||
            (family.lastSize > 0 && n >= family.lastSize))
            break;
    }
    return verdictsRight;
}

// libxml2 refuses a text node above this many bytes, and a load shape keeps
// nearly all of its text in one element: a larger document would only time
// the refusal.
constexpr size_t kLargestTextNode = 10'000'000;

bool runLoadShape(const Settings& settings, const families::Family& shape) {
    bool loaded = true;
    for (int n = settings.onlySize > 0 ? settings.onlySize : shape.firstSize;; n = shape.nextSize(n)) {
        const std::string document = shape.document(n);
        if (document.size() > kLargestTextNode && settings.onlySize == 0) break;
        const double lines = families::lineCount(document);
        const Outcome outcome = inChild(settings, [&] { return loadInChild(document); });
        if (outcome.verdict != "loaded") loaded = false;
        const auto perThousand = [&](double seconds) { return seconds < 0 ? -1 : seconds * 1000 / lines; };
        std::cout << "load-" << shape.name << "," << n << "," << settings.optionsLabel << ",," << outcome.verdict
                  << ",,," << number(outcome.seconds) << ",," << outcome.peakKiB << ",,," << lines << ","
                  << number(perThousand(outcome.seconds)) << "," << number(perThousand(outcome.secondsToLoad)) << ",,,"
                  << std::endl;
        // A document that did not load says nothing about a larger one.
        if (outcome.verdict != "loaded" || outcome.overBudget || outcome.seconds > settings.budgetSeconds ||
            settings.onlySize > 0 || (settings.maxSize > 0 && n >= settings.maxSize))
            break;
    }
    return loaded;
}

[[noreturn]] void usage(const char* why) {
    std::cerr << "zelkor_families: " << why
              << "\nusage: zelkor_families [--family NAME]... [--load NAME]... [--size N | --max-size N] [--budget SECONDS]"
                 " [--memory GIB] [--deadlock [--exact]] [--representation 0] [--order 0|1|2] [--reduction 0|2]"
                 " [--trace 0|1|2|3] [--ways rounds|exact] [--visits] [--plain-depth-first]\n";
    std::exit(2);
}

Settings parse(int argc, char** argv) {
    Settings settings;
    std::string options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--deadlock") {
            settings.deadlock = true;
            continue;
        }
        if (flag == "--exact") {
            settings.exact = true;
            continue;
        }
        if (flag == "--visits") {
            settings.visits = true;
            continue;
        }
        if (flag == "--plain-depth-first") {
            settings.plainDepthFirst = true;
            settings.optionsLabel =
                (settings.optionsLabel == "built-in" ? "" : settings.optionsLabel + " ") + "plain-depth-first";
            continue;
        }
        if (i + 1 >= argc) usage(("no value after " + flag).c_str());
        const std::string value = argv[++i];
        if (flag == "--family") {
            if (families::findByName(families::searchFamilies(), value) == nullptr) usage(("unknown family " + value).c_str());
            settings.families.push_back(value);
        } else if (flag == "--load") {
            if (families::findByName(families::loadShapes(), value) == nullptr) usage(("unknown load shape " + value).c_str());
            settings.loads.push_back(value);
        } else if (flag == "--size") {
            settings.onlySize = std::atoi(value.c_str());
        } else if (flag == "--max-size") {
            settings.maxSize = std::atoi(value.c_str());
        } else if (flag == "--budget") {
            settings.budgetSeconds = std::atof(value.c_str());
        } else if (flag == "--memory") {
            settings.memoryGiB = std::atof(value.c_str());
        } else if (flag == "--ways" && (value == "rounds" || value == "exact")) {
            settings.ways =
                value == "rounds" ? verifier::DeadlockWays::kRoundsAlone : verifier::DeadlockWays::kExactAlone;
            settings.optionsLabel =
                (settings.optionsLabel == "built-in" ? "" : settings.optionsLabel + " ") + value + "-alone";
        } else if ((flag == "--representation" && value == "0") ||
                   (flag == "--order" && (value == "0" || value == "1" || value == "2")) ||
                   (flag == "--reduction" && (value == "0" || value == "2")) ||
                   (flag == "--trace" && value.size() == 1 && value[0] >= '0' && value[0] <= '3')) {
            options += flag.substr(2) + " " + value + "\n";
            settings.optionsLabel = (settings.optionsLabel == "built-in" ? "" : settings.optionsLabel + " ") +
                                    flag.substr(2) + " " + value;
        } else {
            usage(("unknown option " + flag + " " + value).c_str());
        }
    }
    if (!options.empty()) settings.options = "setOptions\n" + options + ".\n";
    if (settings.families.empty() && settings.loads.empty()) {
        for (const families::Family& family : families::searchFamilies()) settings.families.push_back(family.name);
        for (const families::Family& shape : families::loadShapes()) settings.loads.push_back(shape.name);
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    std::cout << kHeader << std::endl;
    bool right = true;
    for (const std::string& name : settings.families) right = runFamily(settings, *families::findByName(families::searchFamilies(), name)) && right;
    for (const std::string& name : settings.loads) right = runLoadShape(settings, *families::findByName(families::loadShapes(), name)) && right;
    return right ? 0 : 1;
}
