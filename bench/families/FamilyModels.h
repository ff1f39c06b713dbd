#pragma once

// Model documents of growing size for the families benchmark: protocols
// and a model with many live sweep-line layers, whose whole state space a
// property makes the checker search, and large declarations that measure
// loading alone.

#include <string>
#include <utility>
#include <vector>

namespace families {

// Models of one shape at growing sizes: a family whose size N scales the
// state space, with the properties its run checks, or a load shape whose
// size scales only the text to load (no properties).
struct Family {
    std::string name;
    // The document for size N.
    std::string (*document)(int n);
    // The properties checked, each with its proved verdict.
    std::vector<std::pair<std::string, std::string>> properties;
    // The sizes tried, from the first on, while runs stay within the budget.
    int firstSize;
    int (*nextSize)(int n);
    // The proved verdict of `A[] not deadlock`, which the driver checks
    // beside the properties when asked; empty where the properties hold
    // that check already, and for load shapes. A family whose sizes are
    // models apart may give one letter per size instead, from the first
    // size on.
    std::string deadlockVerdict = {};
    // The last size tried; 0 for none but the budget (a family whose state
    // space does not grow with its size needs one).
    int lastSize = 0;
    // Whether each size is a model of its own rather than a larger one of
    // the same shape: a size over the budget then stops none after it.
    bool sizesApart = false;
    // The same model with a guard that compares two clocks and is never
    // enabled, whose deadlock check searches exact zones at once; null for
    // none.
    std::string (*exactDocument)(int n) = nullptr;

    // The proved verdict of `A[] not deadlock` at size n; empty for none.
    std::string deadlockVerdictAt(int n) const {
        if (!sizesApart || deadlockVerdict.size() <= 1) return deadlockVerdict;
        return deadlockVerdict.substr(static_cast<size_t>(n - firstSize), 1);
    }
};

// The family of that name in `list`, or null.
const Family* findByName(const std::vector<Family>& list, const std::string& name);

// Timed mutual exclusion of N processes through a shared variable.
std::string timedMutex(int n);
// The classic timed mutual exclusion protocol with K = 10: the reference
// model whose figures are compared with other checkers'.
std::string fischer(int n);
// A bus with collision detection and N stations.
std::string collisionBus(int n);
// A gate controller and N trains.
std::string trainGate(int n);
// Two counters up to N under a progress measure: about N + 1 sweep-line
// layers of one discrete state each are live at once.
std::string sweepLayers(int n);

// The families of the literature on timed-automata checkers
// (ClassicFamilies.cpp), N the number of processes of the kind named.

// N dining philosophers, each with a clock, and N forks.
std::string diningPhilosophers(int n);
// N tasks that share one lock.
std::string parallelTasks(int n);
// A single sign-on protocol of N clients and 3 authentication servers.
std::string corsso(int n);
// N processes whose critical regions an arbiter's turns keep apart by
// timing.
std::string criticalRegion(int n);
// The FDDI token ring of N stations.
std::string tokenRingFddi(int n);
// The same ring with the stations in the form other checkers' benchmark
// sets give them: clocks trt, xA and xB, and eight locations.
std::string tokenRingFddiTrt(int n);
// The ring of the other checkers' benchmark sets: stations that decide by
// guards on trt when the token arrives, and whose asynchronous locations
// bound xA or xB by TTRT + SA; the ring hands the token on in no time.
std::string tokenRingFddiRing(int n);
// The same with a never-enabled guard that compares two clocks.
std::string tokenRingFddiRingExact(int n);
// K processes in turn (Turns.cpp), each inventing a deadlock in the plain
// zones that no run reaches, a noise process, and a closer that loops once
// all are through (turnsClosed, free of deadlock) or does not
// (turnsOpen, which deadlocks there); turnsApart is turnsClosed with each
// process an instance of a template of its own. The ...Exact forms add a
// never-enabled guard that compares two clocks.
std::string turnsClosed(int k);
std::string turnsClosedExact(int k);
std::string turnsOpen(int k);
std::string turnsOpenExact(int k);
std::string turnsApart(int k);
std::string turnsApartExact(int k);
// turnsApart with constants of each process's own (2 + i, 4 + i and
// 6 + 2i for process i, in place of 2, 4 and 6), so that no crossing chosen
// in one process applies to another; turnsParameterConstants is the same
// with one template whose parameter sets the constants.
std::string turnsOwnConstants(int k);
std::string turnsOwnConstantsExact(int k);
std::string turnsParameterConstants(int k);
std::string turnsParameterConstantsExact(int k);
// The train gate with a queue in the gate, and N trains.
std::string classicTrainGate(int n);
// Leader election on a one-way ring of N nodes.
std::string leaderElection(int n);
// N processes that arrive one by one and leave together, each with a
// clock of its own, and end where nothing moves.
std::string parallelJoin(int n);
// A fire alarm system of N sensors that a central unit polls in time
// slots, raising the alarm on a fire report or a missing one.
std::string fireAlarm(int n);

// A random network of timed automata with `clocks` clocks, the same for
// every run (RandomNetwork.cpp): two processes, each a ring of locations
// whose invariants and exits keep it from deadlock, with further edges
// that guard, reset and synchronise.
std::string randomNetwork(int clocks);
// Random network number `n` of 6 to 8 small processes and 20 to 40 clocks
// (RandomWideNetwork.cpp), the same for every run.
std::string randomWideNetwork(int n);

// The shared network of six processes over 21 clocks (SharedNetwork.cpp),
// the same whatever the size.
std::string sixProcesses21Clocks(int);

// K widening pairs (WideningPairs.cpp) with constants near C = 10^n: in each
// pair one loop resets its clock at a bound one above the other's, so that
// a branch that follows the loops widens a clock difference by one a round;
// the global constant C is what the properties compare with.
std::string wideningPairs(int pairs, int n);
std::string wideningOnePair(int n);
std::string wideningTwoPairs(int n);
std::string wideningThreePairs(int n);

// K widening pairs beside other processes (WideningShapes.cpp): four toggles
// of two locations without clocks, a chain of eight locations that takes a
// time unit a step, or a process that alternates two locations; and the
// properties of K pairs, every pair's difference past 2 C, found (T) and
// together with x0 - x1 > 0 (F).
template <int Pairs>
std::string wideningBesideToggles(int n);
template <int Pairs>
std::string wideningBesideChain(int n);
template <int Pairs>
std::string wideningBesideProcess(int n);
std::vector<std::pair<std::string, std::string>> wideningShapeProperties(int pairs);
// A chain of N locations, the last End, beside eight toggles: a goal
// breadth first meets after every state of fewer steps, and depth first
// along its first branch.
std::string deepChain(int length);

// The liveness families (LivenessFamilies.cpp): a sampler that loops
// every 1 to 5 time units beside one, two or three slow timers (C = 10^n),
// and the classic families with liveness checks, each family's checks after
// `A[] true` of the same model.
const std::vector<Family>& livenessFamilies();

// The search families, in the order the driver runs them, the liveness
// families last.
const std::vector<Family>& searchFamilies();

// Models whose loading is the work: a large constant table and the shapes
// that once made the type checker quadratic.

// M constants, one per line, and a constant array of M cells, one per line.
std::string constantTable(int m);
// n global lines `int vK = K;`.
std::string manyGlobals(int n);
// One function with n locals `int[0,K] lK;`.
std::string manyLocals(int n);
// n statements of 997 nested indexes into a variable array.
std::string nestedIndexes(int n);

const std::vector<Family>& loadShapes();

// The number of lines of a document.
int lineCount(const std::string& document);

}  // namespace families
