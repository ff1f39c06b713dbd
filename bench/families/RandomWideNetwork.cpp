// Random networks of many small processes for the families benchmark, the
// shape engineers build when they compose small components: 6 to 8
// processes of 2 or 3 locations, each with 2 to 4 clocks of its own, 1 to 3
// clocks all of them share, 20 to 40 clocks in all, constants 0 to 6,
// invariants on most locations and a few binary channels. The size is the
// number of the network, 1 to 100: each is drawn from a seed of its own,
// the same for every run on every machine. The family's property asks for
// P0 in two locations at once, which no state holds, so that its search
// visits every state.
//
// Nothing keeps a network from deadlock: a location whose exits ask for
// more than its invariant allows, or wait for a partner that never comes,
// stops its process, and where every process is stopped so is the network.
// Which networks deadlock is what the search finds out; the family's
// records hold each network's verdict as the search over exact zones alone
// gave it.

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/families/FamilyModels.h"
#include "bench/families/ModelDocument.h"
#include "bench/families/RandomDraw.h"

namespace families {
namespace {

constexpr unsigned kSeed = 20270158;
constexpr int kLargestConstant = 6;

// Network n is drawn from kSeed plus the n-th of these: the first hundred
// draws whose plain search (the family's property) visits at least 100
// states and ends within 10 seconds on the machine of the records. Of the
// draws up to the last, 121 ran past 20 seconds, 13 took between 10 and 20
// and 7 visit fewer states; the family keeps a run of every network within
// minutes.
constexpr int kDraws[] = {
    1,   2,   6,   7,   9,   17,  22,  26,  29,  35,  37,  38,  47,  49,  50,  51,  53,  55,  57,  58,
    59,  61,  63,  64,  65,  69,  70,  72,  77,  82,  85,  87,  88,  92,  96,  97,  98,  101, 104, 105,
    107, 109, 111, 112, 116, 117, 118, 120, 121, 122, 125, 128, 129, 131, 134, 136, 138, 142, 145, 147,
    148, 151, 157, 158, 159, 160, 161, 162, 164, 166, 172, 174, 175, 177, 178, 181, 196, 199, 200, 201,
    203, 205, 209, 211, 212, 213, 214, 218, 219, 221, 222, 223, 225, 229, 230, 232, 236, 238, 239, 241,
};

std::string location(int j) { return concat("L", std::to_string(j)); }

// The first `count` names, joined by ", ".
std::string commaList(const std::vector<std::string>& names, int count) {
    return joined(0, count, ", ", [&](int k) { return names[static_cast<size_t>(k)]; });
}

struct Process {
    // The clocks it may read: its own, then the shared ones.
    std::vector<std::string> clocks;
    int ownClocks = 0;
    int locations = 0;
};

// Any of the process's clocks, its own three times as often as a shared one.
const std::string& anyClock(const Process& process, Draw& draw) {
    const int shared = static_cast<int>(process.clocks.size()) - process.ownClocks;
    if (shared > 0 && draw.oneIn(4))
        return process.clocks[static_cast<size_t>(process.ownClocks + draw.between(0, shared - 1))];
    return process.clocks[static_cast<size_t>(draw.between(0, process.ownClocks - 1))];
}

// One or two bounds on the process's clocks, lower bounds twice as often as
// upper ones; sometimes none.
std::string randomGuard(const Process& process, Draw& draw) {
    static const char* const kLower[] = {" >= ", " > "};
    static const char* const kUpper[] = {" <= ", " < "};
    std::string guard;
    for (int atoms = draw.oneIn(5) ? 0 : draw.between(1, 2); atoms > 0; --atoms) {
        const std::string& clock = anyClock(process, draw);
        const char* relation = draw.between(0, 2) == 0 ? kUpper[draw.between(0, 1)] : kLower[draw.between(0, 1)];
        guard +=
            concat(guard.empty() ? "" : " && ", clock, relation, std::to_string(draw.between(0, kLargestConstant)));
    }
    return guard;
}

// Resets of some of the process's own clocks, and now and then of a shared
// one.
std::string randomResets(const Process& process, Draw& draw) {
    std::string resets;
    for (int k = 0; k < static_cast<int>(process.clocks.size()); ++k) {
        const bool own = k < process.ownClocks;
        if (own ? draw.oneIn(2) : draw.oneIn(6))
            resets += concat(resets.empty() ? "" : ", ", process.clocks[static_cast<size_t>(k)], " = 0");
    }
    return resets;
}

bool resetsClock(const std::string& resets, const std::string& clock) {
    return (", " + resets + ",").find(concat(" ", clock, " = 0,")) != std::string::npos;
}

Edge randomEdge(const Process& process, int source, const std::string& synchronisation, Draw& draw) {
    return {location(source), location(draw.between(0, process.locations - 1)), randomGuard(process, draw),
            synchronisation, randomResets(process, draw)};
}

// The exit that a location's invariant x <= k makes the process take: after
// x >= k' for some k' up to k, maybe while another clock stays below a
// bound, into a location whose timer it mostly starts.
Edge timeoutEdge(const Process& process, int source, const std::string& clock, int limit,
                 const std::vector<std::string>& timers, Draw& draw) {
    const int target = draw.between(0, process.locations - 1);
    std::string guard = concat(clock, " >= ", std::to_string(draw.between(0, limit)));
    // Now and then within a window that another clock closes.
    if (draw.oneIn(3))
        guard += concat(" && ", anyClock(process, draw), " <= ", std::to_string(draw.between(limit, kLargestConstant)));
    std::string resets = randomResets(process, draw);
    const std::string& timer = timers[static_cast<size_t>(target)];
    if (!timer.empty() && !draw.oneIn(8) && !resetsClock(resets, timer))
        resets += concat(resets.empty() ? "" : ", ", timer, " = 0");
    return {location(source), location(target), guard, "", resets};
}

}  // namespace

std::string randomWideNetwork(int n) {
    if (n < 1 || n > static_cast<int>(std::size(kDraws))) throw std::out_of_range("random-wide has networks 1 to 100");
    Draw draw(kSeed + static_cast<unsigned>(kDraws[n - 1]));
    const int processCount = draw.between(6, 8);
    const int sharedCount = draw.between(1, 3);
    std::vector<int> own(static_cast<size_t>(processCount));
    for (int total = 0; total < 20;) {
        total = sharedCount;
        for (int& count : own) total += count = draw.between(2, 4);
    }
    std::vector<std::string> shared;
    for (int k = 0; k < sharedCount; ++k) shared.push_back(concat("g", std::to_string(k)));

    std::vector<Process> processes(static_cast<size_t>(processCount));
    std::vector<Template> templates;
    for (int p = 0; p < processCount; ++p) {
        Process& process = processes[static_cast<size_t>(p)];
        process.ownClocks = own[static_cast<size_t>(p)];
        for (int k = 0; k < process.ownClocks; ++k) process.clocks.push_back(concat("c", std::to_string(k)));
        process.clocks.insert(process.clocks.end(), shared.begin(), shared.end());
        process.locations = draw.between(2, 3);
        const std::string clocks = concat("clock ", commaList(process.clocks, process.ownClocks), ";");
        Template t{concat("P", std::to_string(p)), "", clocks, {}, {}};
        // Location j's invariant timer (empty for none) and bound.
        std::vector<std::string> timers(static_cast<size_t>(process.locations));
        std::vector<int> limits(static_cast<size_t>(process.locations));
        for (int j = 0; j < process.locations; ++j) {
            if (draw.oneIn(5)) continue;
            timers[static_cast<size_t>(j)] = anyClock(process, draw);
            limits[static_cast<size_t>(j)] = draw.between(1, kLargestConstant);
        }
        for (int j = 0; j < process.locations; ++j) {
            const std::string& timer = timers[static_cast<size_t>(j)];
            const int limit = limits[static_cast<size_t>(j)];
            t.locations.push_back({location(j), timer.empty() ? "" : concat(timer, " <= ", std::to_string(limit))});
            if (!timer.empty()) t.edges.push_back(timeoutEdge(process, j, timer, limit, timers, draw));
            for (int e = draw.between(timer.empty() ? 1 : 0, 1); e > 0; --e)
                t.edges.push_back(randomEdge(process, j, "", draw));
        }
        templates.push_back(t);
    }
    // A few binary channels, each with one sender and one receiver in two
    // different processes.
    const int channels = draw.between(1, 3);
    for (int c = 0; c < channels; ++c) {
        const int sender = draw.between(0, processCount - 1);
        const int receiver = (sender + draw.between(1, processCount - 1)) % processCount;
        const std::string channel = concat("a", std::to_string(c));
        for (const auto& [p, mark] : {std::pair{sender, "!"}, std::pair{receiver, "?"}}) {
            const Process& process = processes[static_cast<size_t>(p)];
            templates[static_cast<size_t>(p)].edges.push_back(
                randomEdge(process, draw.between(0, process.locations - 1), channel + mark, draw));
        }
    }
    const auto numbered = [](const char* prefix) {
        return [prefix](int k) { return concat(prefix, std::to_string(k)); };
    };
    const std::string declaration =
        concat("clock ", commaList(shared, sharedCount), ";\nchan ", joined(0, channels, ", ", numbered("a")), ";");
    return document(declaration, templates, "", concat("system ", joined(0, processCount, ", ", numbered("P")), ";"));
}

}  // namespace families
