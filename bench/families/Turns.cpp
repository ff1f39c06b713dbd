// Processes in turn: a network whose plain zones invent a deadlock in every
// process, one after the other. Process P(id) waits for its turn in A,
// spends exactly 2 in A2 (x reset on entry), then enters W with y reset, so
// x - y == 2 there, under the invariant y <= 4, and leaves it by
// `y >= 4 && x <= 6`, handing the turn on: every run leaves W at y == 4,
// x == 6. No guard of W compares x with a lower bound, so the lower/upper
// abstraction lets x pass 6 at y == 4, where nothing can move: a deadlock
// no run reaches, in each process in its turn. A closer loops once all are
// through; a noise process with a counter mod M multiplies the states
// until then.

#include <string>
#include <tuple>
#include <vector>

#include "bench/families/FamilyModels.h"
#include "bench/families/ModelDocument.h"

namespace families {
namespace {

constexpr int kNoise = 300;

struct TurnsShape {
    // Whether the closer loops once all are through; without it, the
    // network's one deadlock is there.
    bool closerLoops = true;
    // Whether every process is an instance of a template of its own.
    bool templatesApart = false;
    // Whether the noise process has an edge whose guard compares z with a
    // clock w that nothing resets, never enabled, which sends a deadlock
    // check to the exact search.
    bool comparesClocks = false;
    // Whether process i has constants of its own: 2 + i where the others
    // have 2, 4 + i for 4 and 6 + 2i for 6, so that what keeps one
    // process's invented deadlock apart keeps no other's.
    bool constantsApart = false;
};

// The constants of a process: those all share, or those of the process
// numbered `id` (a number, or the template's parameter).
struct TurnConstants {
    std::string a2;
    std::string w;
    std::string exitX;
};

TurnConstants constantsOf(const TurnsShape& shape, const std::string& id) {
    if (!shape.constantsApart) return {"2", "4", "6"};
    return {concat("2 + ", id), concat("4 + ", id), concat("6 + 2 * ", id)};
}

Template process(const std::string& name, const std::string& parameter, const std::string& id,
                 const TurnConstants& c) {
    Template p{name,
               parameter,
               "clock x, y;",
               {{"A", ""}, {"A2", concat("x <= ", c.a2)}, {"W", concat("y <= ", c.w)}, {"B", ""}},
               {{"A", "A2", concat("turn == ", id), "", "x = 0"},
                {"A2", "W", concat("x >= ", c.a2), "", "y = 0"},
                {"W", "B", concat("y >= ", c.w, " && x <= ", c.exitX), "", concat("turn = ", id, " + 1")}}};
    return p;
}

std::string turns(int k, const TurnsShape& shape) {
    std::vector<Template> templates;
    std::string instantiation;
    std::string names;
    if (shape.templatesApart) {
        for (int i = 0; i < k; ++i) {
            const std::string id = std::to_string(i);
            // Constants of its own written out, as a template per process
            // would have them.
            const TurnConstants c = shape.constantsApart
                                        ? TurnConstants{std::to_string(2 + i), std::to_string(4 + i),
                                                        std::to_string(6 + 2 * i)}
                                        : constantsOf(shape, id);
            templates.push_back(process(concat("T", id), "", id, c));
            instantiation += concat("P", id, " = T", id, "();\n");
            names += concat(i > 0 ? ", " : "", "P", id);
        }
    } else {
        templates.push_back(process("P", "const int id", "id", constantsOf(shape, "id")));
        std::tie(instantiation, names) = instances("P", "P", k, 0);
    }
    Template closer{"C", "", "", {{"E", ""}}, {}};
    if (shape.closerLoops) closer.edges.push_back({"E", "E", "turn == K", "", ""});
    templates.push_back(closer);
    Template noise{"N",
                   "",
                   "",
                   {{"N0", "z <= 1"}},
                   {{"N0", "N0", "z >= 1 && c < M - 1 && turn < K", "", "z = 0, c = c + 1"},
                    {"N0", "N0", "z >= 1 && c == M - 1 && turn < K", "", "z = 0, c = 0"},
                    {"N0", "N0", "c < M - 2 && turn < K", "", "c = c + 2"}}};
    if (shape.comparesClocks) noise.edges.push_back({"N0", "N0", "z - w > 0 && turn < 0", "", ""});
    templates.push_back(noise);
    return document(concat("const int K = ", std::to_string(k), "; const int M = ", std::to_string(kNoise),
                           ";\nint turn;\nclock z", shape.comparesClocks ? ", w" : "", "; int c;"),
                    templates, instantiation + "Cl = C();\nNz = N();\n", concat("system ", names, ", Cl, Nz;"));
}

}  // namespace

std::string turnsClosed(int k) { return turns(k, {}); }
std::string turnsClosedExact(int k) { return turns(k, {true, false, true}); }
std::string turnsOpen(int k) { return turns(k, {false, false, false}); }
std::string turnsOpenExact(int k) { return turns(k, {false, false, true}); }
std::string turnsApart(int k) { return turns(k, {true, true, false}); }
std::string turnsApartExact(int k) { return turns(k, {true, true, true}); }
std::string turnsOwnConstants(int k) { return turns(k, {true, true, false, true}); }
std::string turnsOwnConstantsExact(int k) { return turns(k, {true, true, true, true}); }
std::string turnsParameterConstants(int k) { return turns(k, {true, false, false, true}); }
std::string turnsParameterConstantsExact(int k) { return turns(k, {true, false, true, true}); }

}  // namespace families
