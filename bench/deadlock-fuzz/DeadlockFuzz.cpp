// zelkor_deadlock_fuzz: the deadlocked parts of random states of random
// models with many clocks, asked of a server binary as the client asks them,
// timed per state.
//
//   zelkor_deadlock_fuzz [--server PATH] [--seed N] [--models N] [--states N]
//                        [--clocks LOW HIGH] [--cap SECONDS] [--csv FILE]
//                        [--points N] [--dump DIR] [--slow SECONDS]
//                        [--only M] [--first M] [--last M]
//
// Each model is one template of two locations, L0 and L1, with invariants on
// most clocks and nine edges whose guards bound clocks and clock
// differences and whose updates reset clocks. Each state is a location and,
// mostly, a zone of a few constraints around a random valuation (otherwise
// the unconstrained zone). The server gets the model once, then per state
// `getTransitions` followed by `version`, whose reply marks the end of the
// first: the time of a state runs from sending it to the end of its reply,
// as a client waits for it. A server that has not answered within the cap
// is killed and started again for the next state.
//
// The parts are checked against the definition on random valuations of the
// state (--points per state): a valuation is deadlocked when no delay within
// the invariant of its location reaches a valuation where an edge's guard
// holds and its target's invariant holds after its resets. Values are taken
// in quarters and delays in eighths; past every constant of the model a
// delay changes nothing.
//
// Prints a summary (time distribution, errors, reply sizes, parts) and,
// with --csv, one line per state. With --dump every state slower than
// --slow seconds (or answered with an error, or cut at the cap) is written
// as a session input DIR/NAME.in that reproduces it. Exit status 1 when a
// part is wrong.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// x_i - x_j < c (strict) or <= c; clock 0 is the reference clock.
struct Constraint {
    int i;
    int j;
    int c;
    bool strict;
};

struct EdgeShape {
    int source;
    int target;
    std::vector<Constraint> guard;
    std::vector<int> resets;
};

struct Model {
    int clocks = 0;
    std::vector<Constraint> invariants[2];
    std::vector<EdgeShape> edges;
    int largest = 0;  // the largest constant of the model
};

struct State {
    int location = 0;
    std::vector<Constraint> zone;
};

constexpr int kScale = 8;  // valuations in quarters, delays in eighths

// Valuations in eighths, index 0 the reference clock.
using Valuation = std::vector<long>;

bool satisfies(const Valuation& v, const Constraint& c) {
    const long difference = v[static_cast<size_t>(c.i)] - v[static_cast<size_t>(c.j)];
    const long limit = static_cast<long>(kScale) * c.c;
    return c.strict ? difference < limit : difference <= limit;
}

bool satisfiesAll(const Valuation& v, const std::vector<Constraint>& constraints) {
    for (const Constraint& c : constraints)
        if (!satisfies(v, c)) return false;
    return true;
}

// Whether v, in `location`, is deadlocked by the definition.
bool deadlocked(const Model& model, int location, Valuation v) {
    for (;;) {
        if (!satisfiesAll(v, model.invariants[location])) return true;
        for (const EdgeShape& edge : model.edges) {
            if (edge.source != location || !satisfiesAll(v, edge.guard)) continue;
            Valuation after = v;
            for (int clock : edge.resets) after[static_cast<size_t>(clock)] = 0;
            if (satisfiesAll(after, model.invariants[edge.target])) return false;
        }
        bool beyond = true;
        for (size_t k = 1; k < v.size(); ++k) beyond = beyond && v[k] > static_cast<long>(kScale) * model.largest;
        if (beyond) return true;
        for (size_t k = 1; k < v.size(); ++k) ++v[k];
    }
}

std::string clockName(int k) { return "c" + std::to_string(k); }

// The constraint as the modelling language writes it, escaped for XML.
std::string text(const Constraint& c) {
    const std::string less = c.strict ? " &lt; " : " &lt;= ";
    const std::string greater = c.strict ? " &gt; " : " &gt;= ";
    if (c.j == 0) return clockName(c.i) + less + std::to_string(c.c);
    if (c.i == 0) return clockName(c.j) + greater + std::to_string(-c.c);
    return clockName(c.i) + " - " + clockName(c.j) + less + std::to_string(c.c);
}

std::string conjunction(const std::vector<Constraint>& constraints) {
    std::string out;
    for (const Constraint& c : constraints) out += (out.empty() ? "" : " &amp;&amp; ") + text(c);
    return out;
}

std::string document(const Model& model) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock ";
    for (int k = 1; k <= model.clocks; ++k) out << (k > 1 ? ", " : "") << clockName(k);
    out << ";</declaration>\n<template>\n<name>P</name>\n";
    for (int l = 0; l < 2; ++l) {
        out << "<location id=\"l" << l << "\"><name>L" << l << "</name>";
        if (!model.invariants[l].empty())
            out << "<label kind=\"invariant\">" << conjunction(model.invariants[l]) << "</label>";
        out << "</location>\n";
    }
    out << "<init ref=\"l0\"/>\n";
    for (const EdgeShape& e : model.edges) {
        out << "<transition><source ref=\"l" << e.source << "\"/><target ref=\"l" << e.target << "\"/>";
        if (!e.guard.empty()) out << "<label kind=\"guard\">" << conjunction(e.guard) << "</label>";
        if (!e.resets.empty()) {
            out << "<label kind=\"assignment\">";
            for (size_t r = 0; r < e.resets.size(); ++r) out << (r > 0 ? ", " : "") << clockName(e.resets[r]) << " = 0";
            out << "</label>";
        }
        out << "</transition>\n";
    }
    out << "</template>\n<system>system P;</system>\n</nta>\n";
    return out.str();
}

// The state in wire form: x_i - x_j <= c is b = 2c, < c is b = 2c + 1.
std::string wire(const State& state) {
    std::ostringstream out;
    out << state.location << "\n.\n";
    for (const Constraint& c : state.zone) out << c.i << "\n" << c.j << "\n" << 2 * c.c + (c.strict ? 1 : 0) << "\n.\n";
    out << ".\n.\n";
    return out.str();
}

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    Model model(int clocks) {
        Model m;
        m.clocks = clocks;
        for (int l = 0; l < 2; ++l)
            for (int k = 1; k <= clocks; ++k)
                if (chance(75)) m.invariants[l].push_back({k, 0, uniform(3, 15), chance(20)});
        for (int n = 0; n < 9; ++n) {
            EdgeShape e{uniform(0, 1), uniform(0, 1), {}, {}};
            for (int b = uniform(0, 3); b > 0; --b) {
                const int k = uniform(1, clocks);
                e.guard.push_back(chance(65) ? Constraint{0, k, -uniform(0, 12), chance(30)}
                                             : Constraint{k, 0, uniform(1, 12), chance(30)});
            }
            for (int d = uniform(0, 2); d > 0; --d) {
                const int i = uniform(1, clocks);
                int j = uniform(1, clocks - 1);
                if (j >= i) ++j;
                e.guard.push_back({i, j, uniform(-4, 4), chance(30)});
            }
            for (int k = 1; k <= clocks; ++k)
                if (chance(25)) e.resets.push_back(k);
            m.edges.push_back(e);
        }
        for (int l = 0; l < 2; ++l)
            for (const Constraint& c : m.invariants[l]) m.largest = std::max(m.largest, std::abs(c.c));
        for (const EdgeShape& e : m.edges)
            for (const Constraint& c : e.guard) m.largest = std::max(m.largest, std::abs(c.c));
        return m;
    }

    // A location and, mostly, a few constraints around a random valuation,
    // each holding there.
    State state(const Model& model, Valuation& around) {
        State s;
        s.location = uniform(0, 1);
        around.assign(static_cast<size_t>(model.clocks + 1), 0);
        for (int k = 1; k <= model.clocks; ++k) around[static_cast<size_t>(k)] = uniform(0, 14);
        if (chance(25)) return s;
        for (int n = uniform(1, 4); n > 0; --n) {
            const int i = uniform(0, model.clocks);
            int j = uniform(0, model.clocks - 1);
            if (j >= i) ++j;
            const long difference = around[static_cast<size_t>(i)] - around[static_cast<size_t>(j)];
            s.zone.push_back({i, j, static_cast<int>(difference) + uniform(0, 2), false});
        }
        return s;
    }

    // A valuation in quarters (in eighths), near `around` or anywhere.
    Valuation point(const Model& model, const Valuation& around) {
        Valuation v(around.size(), 0);
        const bool near = chance(70);
        for (size_t k = 1; k < v.size(); ++k)
            v[k] = near ? std::max(0L, kScale * around[k] + 2 * uniform(-8, 8)) : 2L * uniform(0, 4 * (model.largest + 2));
        return v;
    }

private:
    std::mt19937 rng_;
};

// A server binary on two pipes.
class Server {
public:
    explicit Server(std::string path) : path_(std::move(path)) { start(); }
    ~Server() { stop(); }

    void start() {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(2);
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execl(path_.c_str(), path_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
        buffer_.clear();
        std::string greeting;
        if (!readUntil("ok\n.\n", Clock::now() + std::chrono::seconds(10), greeting)) {
            std::cerr << "the server at " << path_ << " did not greet\n";
            std::exit(2);
        }
    }

    void stop() {
        if (pid_ <= 0) return;
        close(in_);
        close(out_);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    void send(const std::string& text) {
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(in_, text.data() + written, text.size() - written);
            if (n <= 0) {
                std::cerr << "the server stopped reading\n";
                std::exit(2);
            }
            written += static_cast<size_t>(n);
        }
    }

    // Reads up to and including `marker`; what came before it goes to
    // `reply`. False at the deadline or the end of the output.
    bool readUntil(const std::string& marker, Clock::time_point deadline, std::string& reply) {
        for (;;) {
            const size_t at = buffer_.find(marker);
            if (at != std::string::npos) {
                reply = buffer_.substr(0, at);
                buffer_.erase(0, at + marker.size());
                return true;
            }
            const long long wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (wait <= 0) return false;
            pollfd fd{out_, POLLIN, 0};
            const int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(wait, 1000)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char chunk[65536];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    std::string path_;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// The end of the reply of `version`, which follows every question.
const std::string kVersionMarker = "-- server...\n";

// Reads a getTransitions reply: its kind and its deadlocked parts.
struct Reply {
    std::string kind;  // "parts", "error", "failed" (tag 3), "refused" (bad state), "cut"
    std::string error;
    int transitions = 0;
    std::vector<std::vector<Constraint>> parts;
};

Reply parse(const std::string& text) {
    Reply reply;
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t at = 0;
    const auto next = [&]() -> const std::string& {
        static const std::string none;
        return at < lines.size() ? lines[at++] : none;
    };
    const std::string first = next();
    if (first == "error") {
        reply.error = next();
        reply.kind = reply.error.rfind("State inconsistent", 0) == 0 ? "refused" : "error";
        return reply;
    }
    reply.kind = "parts";
    const auto skipState = [&](std::vector<Constraint>* zone) {
        while (at < lines.size() && next() != ".") {
        }
        for (;;) {
            const std::string i = next();
            if (i == "." || at > lines.size()) break;
            const int j = std::stoi(next());
            const int b = std::stoi(next());
            next();
            const int c = b >= 0 ? b / 2 : -((-b + 1) / 2);
            if (zone != nullptr) zone->push_back({std::stoi(i), j, c, (b - 2 * c) == 1});
        }
        while (at < lines.size() && next() != ".") {
        }
    };
    const auto skipEdges = [&] {
        while (at < lines.size() && next() != ".") {
        }
    };
    for (;;) {
        const std::string tag = next();
        if (tag == "." || at > lines.size()) break;
        if (tag == "0") {
            skipState(nullptr);
            skipEdges();
            skipState(nullptr);
            ++reply.transitions;
        } else if (tag == "2") {
            skipState(nullptr);
            skipEdges();
            ++reply.transitions;
        } else if (tag == "1") {
            reply.parts.emplace_back();
            skipState(&reply.parts.back());
        } else if (tag == "3") {
            reply.kind = "failed";
        } else {
            reply.kind = "cut";
            break;
        }
    }
    return reply;
}

struct Settings {
    std::string server = ZELKOR_SERVER_PATH;
    unsigned seed = 48;
    int models = 200;
    int states = 10;
    int lowClocks = 5;
    int highClocks = 9;
    double capSeconds = 30;
    int points = 100;
    std::string csv;
    std::string dump;
    double slowSeconds = 1;
    int only = -1;  // the one model asked about (-1: all)
    // The models asked about run from first to last (-1: to the end), so
    // that a slow server can be asked in shards that together make a run.
    int first = 0;
    int last = -1;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

Settings parseArguments(int argc, char** argv) {
    Settings s;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const auto value = [&]() -> std::string {
            if (a + 1 >= argc) {
                std::cerr << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++a];
        };
        if (arg == "--server") s.server = value();
        else if (arg == "--seed") s.seed = static_cast<unsigned>(std::stoul(value()));
        else if (arg == "--models") s.models = std::stoi(value());
        else if (arg == "--states") s.states = std::stoi(value());
        else if (arg == "--clocks") {
            s.lowClocks = std::stoi(value());
            s.highClocks = std::stoi(value());
        } else if (arg == "--cap") s.capSeconds = std::stod(value());
        else if (arg == "--points") s.points = std::stoi(value());
        else if (arg == "--csv") s.csv = value();
        else if (arg == "--dump") s.dump = value();
        else if (arg == "--slow") s.slowSeconds = std::stod(value());
        else if (arg == "--only") s.only = std::stoi(value());
        else if (arg == "--first") s.first = std::stoi(value());
        else if (arg == "--last") s.last = std::stoi(value());
        else {
            std::cerr << "unknown argument " << arg << "\n";
            std::exit(2);
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parseArguments(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    Generator generator(settings.seed);
    Server server(settings.server);
    std::ofstream csv;
    if (!settings.csv.empty()) {
        csv.open(settings.csv);
        csv << "model,clocks,state,location,constraints,seconds,bytes,kind,transitions,parts,checked,wrong,error\n";
    }
    std::vector<double> times;
    std::vector<double> sizes;
    std::vector<double> partCounts;
    int errors = 0, cut = 0, refused = 0, failed = 0, wrongStates = 0;
    long checkedPoints = 0;
    std::string errorKinds;
    double total = 0;

    for (int m = 0; m < settings.models; ++m) {
        const Model model = generator.model(generator.uniform(settings.lowClocks, settings.highClocks));
        const bool asked = (settings.only < 0 || m == settings.only) && m >= settings.first &&
                           (settings.last < 0 || m <= settings.last);
        if (!asked) {
            // Its states are drawn all the same, so that the next model is
            // the one of a full run.
            for (int n = 0; n < settings.states; ++n) {
                Valuation around;
                generator.state(model, around);
            }
            continue;
        }
        const std::string load = "newXMLSystem2\n" + document(model) + ".\n";
        const auto loadModel = [&] {
            server.send(load + "version\n");
            std::string ignored;
            if (!server.readUntil(kVersionMarker, Clock::now() + std::chrono::seconds(60), ignored)) {
                std::cerr << "model " << m << " did not load\n";
                std::exit(2);
            }
        };
        loadModel();
        for (int n = 0; n < settings.states; ++n) {
            Valuation around;
            const State state = generator.state(model, around);
            const std::string question = "getTransitions\n" + wire(state);
            const Clock::time_point begin = Clock::now();
            server.send(question + "version\n");
            std::string text;
            const bool answered = server.readUntil(
                kVersionMarker, begin + std::chrono::milliseconds(static_cast<long>(settings.capSeconds * 1000)), text);
            const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            Reply reply;
            if (answered) {
                // The reply of version itself: "ok" and the start of its text.
                const size_t own = text.rfind("ok\nZELKOR version");
                if (own != std::string::npos) text.erase(own);
                reply = parse(text);
            } else {
                reply.kind = "cut";
                server.stop();
                server.start();
                loadModel();
            }
            int wrong = 0, checked = 0;
            if (reply.kind == "parts") {
                // Points of their own, so that the models and states drawn
                // do not depend on the replies.
                Generator points(settings.seed * 7919u + static_cast<unsigned>(m * 1000 + n));
                Valuation v;
                for (int tries = 0; checked < settings.points && tries < 50 * settings.points; ++tries) {
                    v = points.point(model, around);
                    if (!satisfiesAll(v, state.zone)) continue;
                    ++checked;
                    bool inPart = false;
                    for (const std::vector<Constraint>& part : reply.parts) inPart = inPart || satisfiesAll(v, part);
                    if (inPart != deadlocked(model, state.location, v)) ++wrong;
                }
            }
            checkedPoints += checked;
            if (wrong > 0) ++wrongStates;
            if (reply.kind == "refused") {
                ++refused;
            } else {
                times.push_back(seconds);
                total += seconds;
                sizes.push_back(static_cast<double>(text.size()));
                if (reply.kind == "parts") partCounts.push_back(static_cast<double>(reply.parts.size()));
                if (reply.kind == "error") {
                    ++errors;
                    if (errorKinds.find(reply.error) == std::string::npos) errorKinds += "  " + reply.error + "\n";
                }
                if (reply.kind == "cut") ++cut;
                if (reply.kind == "failed") ++failed;
            }
            if (csv.is_open())
                csv << m << "," << model.clocks << "," << n << "," << state.location << "," << state.zone.size() << ","
                    << seconds << "," << text.size() << "," << reply.kind << "," << reply.transitions << ","
                    << reply.parts.size() << "," << checked << "," << wrong << ",\"" << reply.error << "\"\n";
            const bool notable = reply.kind == "cut" || reply.kind == "error" || seconds >= settings.slowSeconds || wrong > 0;
            if (!settings.dump.empty() && notable) {
                std::ofstream out(settings.dump + "/model" + std::to_string(m) + "_state" + std::to_string(n) + ".in");
                out << load << question;
            }
            if (notable)
                std::cerr << "model " << m << " (" << model.clocks << " clocks) state " << n << ": " << reply.kind << ", "
                          << seconds << " s, " << text.size() << " bytes, " << reply.parts.size() << " parts"
                          << (wrong > 0 ? ", WRONG at " + std::to_string(wrong) + " points" : "") << "\n";
        }
    }

    std::cout << "states answered or cut: " << times.size() << " (refused as inconsistent: " << refused << ")\n";
    std::cout << "seconds: median " << percentile(times, 0.5) << ", p90 " << percentile(times, 0.9) << ", p99 "
              << percentile(times, 0.99) << ", max " << percentile(times, 1.0) << ", total " << total << "\n";
    std::cout << "over 1 s: " << std::count_if(times.begin(), times.end(), [](double t) { return t > 1; })
              << ", over 2 s: " << std::count_if(times.begin(), times.end(), [](double t) { return t > 2; }) << "\n";
    std::cout << "error replies: " << errors << ", cut at the cap (" << settings.capSeconds << " s): " << cut
              << ", evaluation failures: " << failed << "\n" << errorKinds;
    std::cout << "reply bytes: median " << percentile(sizes, 0.5) << ", p99 " << percentile(sizes, 0.99) << ", max "
              << percentile(sizes, 1.0) << ", total " << std::accumulate(sizes.begin(), sizes.end(), 0.0) << "\n";
    std::cout << "deadlocked parts per reply: median " << percentile(partCounts, 0.5) << ", p99 "
              << percentile(partCounts, 0.99) << ", max " << percentile(partCounts, 1.0) << ", total "
              << std::accumulate(partCounts.begin(), partCounts.end(), 0.0) << "\n";
    std::cout << "valuations checked: " << checkedPoints << ", states with a wrong part: " << wrongStates << "\n";
    return wrongStates > 0 ? 1 : 0;
}
