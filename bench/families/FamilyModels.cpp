/*
 * Writes timed-automata models as document text, one generator per shape, each taking a size n and
 * growing with it. A generator fills in templates, asks `instances` for the numbered processes
 * where it has several, and hands the declarations, templates and system line to `document`. Two
 * tables tie the generators to their sizes and proved verdicts: `searchFamilies` for models to
 * check and `loadShapes` for documents that are only loaded. The driver looks a row up with
 * `findByName`, then alternates between the row's generator and its step function until a limit
 * stops it. Both tables are built on first use and live until the program ends, so references and
 * pointers into them stay valid.
 */
#include "bench/families/FamilyModels.h"

#include <algorithm>

#include "bench/families/ModelDocument.h"

namespace families {
namespace {

// The load shapes put their whole weight in the declaration, so the process beside it is as small
// as can be: one location, no clock and no edge.
std::string oneProcess(const std::string& declaration) {
    Template p{"P", "", "", {{"A", "", false}}, {}};
    return document(declaration, {p}, "", "system P;");
}

// `first` with `last` after it.
std::vector<Family> followedBy(const std::vector<Family>& last, std::vector<Family> first) {
    // `first` is the function's own copy and can grow in place. The order matters to the driver,
    // which without names on its command line runs the rows as they stand in the table.
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

// The steps from one size to the next. The doubling and tenfold ones need a first size above 0, as
// 0 would repeat itself and the size would never grow.
int plusOne(int n) { return n + 1; }
int plusTwo(int n) { return n + 2; }
int twice(int n) { return 2 * n; }
int tenTimes(int n) { return 10 * n; }

// The mutual exclusion protocol of N processes P1 … PN over the shared `id`
// under `declaration`; `entering` and `leaving` are the updates of the edges
// into and out of cs.
std::string mutualExclusion(int n, const std::string& declaration, const std::string& entering,
                            const std::string& leaving) {
    // Exclusion rests on the two bounds on x: a process writes `id` at most K after seeing it 0,
    // and enters cs only when more than K has passed since its own write, so every rival that saw
    // 0 has written by then. The strict `x > K` is needed. With K = 2, let P1 and P2 both see 0 at
    // time 0 and P1 write at once: under `x >= K` P1 could enter at time 2 just before P2 writes,
    // and P2 would follow it in later.
    Template p{"P",
               "const int pid",
               "clock x;",
               {{"A", "", false}, {"req", "x <= K", false}, {"wait", "", false}, {"cs", "", false}},
               {{"A", "req", "id == 0", "", "x = 0"},
                {"req", "wait", "x <= K", "", "x = 0, id = pid"},
                {"wait", "req", "id == 0", "", "x = 0"},
                {"wait", "cs", "x > K && id == pid", "", entering},
                {"cs", "A", "", "", leaving}}};
    // Numbers run from 1 because `id == 0` means that nobody has claimed the section; a process
    // with pid 0 could not make its claim visible.
    const auto [instantiation, names] = instances("P", "P", n);
    return document(concat("const int N = ", std::to_string(n), "; ", declaration), {p}, instantiation,
                    concat("system ", names, ";"));
}

}  // namespace

// `incs` counts the processes in cs, so one property, `incs <= 1`, covers every pair at any n. Its
// range goes up to N, so that a second entry would break the property and not the range.
std::string timedMutex(int n) {
    return mutualExclusion(n, "const int K = 2; int[0,N] id; int[0,N] incs;", "incs = incs + 1",
                           "id = 0, incs = incs - 1");
}

std::string fischer(int n) { return mutualExclusion(n, "const int K = 10; int[0,N] id = 0;", "", "id = 0"); }

std::string collisionBus(int n) {
    // y is the time since the last begin or end on the bus. The guards split it at SIGMA = 26: a
    // second station beginning at y = 25 collides, while one that tries at y = 26 can only hear
    // `busy`. The two must stay complementary.
    Template bus{"Bus",
                 "",
                 "clock y;",
                 {{"Idle", "", false}, {"Active", "", false}, {"Collision", "y < SIGMA", false}},
                 {{"Idle", "Active", "", "begin_tx?", "y = 0"},
                  {"Active", "Idle", "", "end_tx?", "y = 0"},
                  {"Active", "Active", "y >= SIGMA", "busy!", ""},
                  {"Active", "Collision", "y < SIGMA", "begin_tx?", "y = 0"},
                  {"Collision", "Idle", "y < SIGMA", "collide!", "y = 0"}}};
    // A sender holds the bus for exactly LEN = 808. A collision is announced less than 2 * 26 = 52
    // after the first sender began, so that sender is still in Start to hear it. Every location
    // takes `collide?`, so no station misses it, and each `busy?` or `collide?` restarts the time
    // allowed in Retry.
    Template station{"Station",
                     "const int sid",
                     "clock x;",
                     {{"Wait", "", false}, {"Start", "x <= LEN", false}, {"Retry", "x < 2 * SIGMA", false}},
                     {{"Wait", "Start", "", "begin_tx!", "x = 0"},
                      {"Wait", "Retry", "", "busy?", "x = 0"},
                      {"Wait", "Retry", "", "collide?", "x = 0"},
                      {"Start", "Wait", "x == LEN", "end_tx!", "x = 0"},
                      {"Start", "Retry", "", "collide?", "x = 0"},
                      {"Retry", "Start", "x < 2 * SIGMA", "begin_tx!", "x = 0"},
                      {"Retry", "Retry", "", "collide?", "x = 0"},
                      {"Retry", "Retry", "", "busy?", "x = 0"}}};
    const auto [instantiation, names] = instances("S", "Station", n);
    // `collide` has to be a broadcast: the bus sends it once per collision, and with a plain
    // channel a single station would hear it while the other sender went on in Start.
    return document(concat("const int N = ", std::to_string(n),
                           "; const int SIGMA = 26; const int LEN = 808; chan begin_tx, end_tx, busy; broadcast chan "
                           "collide;"),
                    {bus, station}, instantiation, concat("system Bus, ", names, ";"));
}

std::string trainGate(int n) {
    // x is not reset on entering In, so both bounds count from the approach: a train enters later
    // than 2 after it and is gone by 5.
    Template train{"Train",
                   "const int tid",
                   "clock x;",
                   {{"Far", "", false}, {"Near", "x <= 5", false}, {"In", "x <= 5", false}},
                   {{"Far", "Near", "", "appr!", "x = 0"}, {"Near", "In", "x > 2", "", ""}, {"In", "Far", "", "leave!", ""}}};
    Template gate{"Gate",
                  "",
                  "clock y;",
                  {{"Up", "", false}, {"Coming", "y <= 1", false}, {"Down", "", false}, {"Going", "y <= 2", false}},
                  {{"Up", "Coming", "", "lower?", "y = 0"},
                   {"Coming", "Down", "", "", ""},
                   {"Down", "Going", "", "raise?", "y = 0"},
                   {"Going", "Up", "y >= 1", "", ""},
                   {"Going", "Coming", "", "lower?", "y = 0"}}};
    // `n` counts the trains between `appr` and `leave`, and the guards on `leave?` raise the gate
    // only behind the last one. Trains that come during Lowering leave z alone, so the deadline
    // stays that of the first. `lower` goes out at z == 1 and the gate needs at most 1 more, so it
    // is down by 2, before a train may enter at x > 2. Loosening either bound breaks the family's
    // proved verdict.
    Template controller{"Controller",
                        "",
                        "clock z;",
                        {{"Idle", "", false}, {"Lowering", "z <= 1", false}, {"Occupied", "", false}, {"Raising", "", true}},
                        {{"Idle", "Lowering", "", "appr?", "n = n + 1, z = 0"},
                         {"Lowering", "Lowering", "", "appr?", "n = n + 1"},
                         {"Lowering", "Occupied", "z == 1", "lower!", ""},
                         {"Occupied", "Occupied", "", "appr?", "n = n + 1"},
                         {"Occupied", "Occupied", "n > 1", "leave?", "n = n - 1"},
                         {"Occupied", "Raising", "n == 1", "leave?", "n = 0"},
                         {"Raising", "Idle", "", "raise!", ""}}};
    const auto [instantiation, names] = instances("T", "Train", n);
    return document(concat("const int N = ", std::to_string(n), "; chan appr, leave, lower, raise; int[0,N] n;"),
                    {train, gate, controller}, instantiation, concat("system Gate, Controller, ", names, ";"));
}

std::string sweepLayers(int n) {
    // Invariant and guard together let an edge fire only at x == 1, so each step takes one time
    // unit and raises one counter.
    Template g{"G",
               "",
               "clock x;",
               {{"L", "x <= 1", false}},
               {{"L", "L", "x >= 1 && a < N", "", "x = 0, a = a + 1"}, {"L", "L", "x >= 1 && b < N", "", "x = 0, b = b + 1"}}};
    // The measure must never fall along an edge. Raising b adds 1 and raising a adds N + 1, and
    // since b stays at most N each pair gets a value of its own: with N = 2, (0,2) gives 2 and
    // (1,0) gives 3.
    return document(concat("const int N = ", std::to_string(n), "; int[0,N] a; int[0,N] b;"), {g}, "",
                    "system G; progress { a * (N + 1) + b; }");
}

const std::vector<Family>& searchFamilies() {
    // The second goal asks for x1 above x0 and x0 above x1 at once, which no state meets, so its
    // verdict comes only after the whole state space is searched.
    static const std::vector<std::pair<std::string, std::string>> kWideningProperties{
        {"E<> x1 - x0 > 2 * C", "T"}, {"E<> x1 - x0 > 2 * C && x0 - x1 > 0", "F"}};
    // A row gives name, generator, properties with verdicts, first size and step, then as needed
    // the deadlock verdict, the last size (0 for none), whether sizes are models apart, and the
    // generator of the exact document. `mutex` has no deadlock verdict here because it already
    // lists that check among its properties.
    static const std::vector<Family> families = followedBy(livenessFamilies(), {
        {"mutex", timedMutex, {{"A[] incs <= 1", "T"}, {"A[] not deadlock", "T"}}, 2, plusOne},
        {"bus", collisionBus, {{"A[] true", "T"}}, 2, plusOne, "T"},
        {"traingate", trainGate, {{"A[] T1.In imply Gate.Down", "T"}}, 2, plusOne, "T"},
        // Once both counters are full, time stops at x == 1 with no edge.
        {"sweep", sweepLayers, {{"A[] a + b <= 2 * N", "T"}}, 2, twice, "F"},
        {"fischer", fischer, {{"A[] not (P1.cs && P2.cs)", "T"}}, 2, plusOne, "T"},
        {"philosophers", diningPhilosophers, {{"A[] not (P0.Eat and P1.Eat)", "T"}}, 2, plusOne, "T"},
        {"parallel", parallelTasks, {{"A[] not (T1.Hold and T2.Hold)", "T"}}, 2, plusOne, "T"},
        {"corsso", corsso, {{"A[] C1.Waiting or C1.have == 0", "T"}}, 2, plusOne, "T"},
        {"critical", criticalRegion, {{"A[] not (P1.CS and P2.CS)", "T"}}, 2, plusOne, "T"},
        {"fddi",
         tokenRingFddi,
         {{"A[] not ((S1.SyncY or S1.SyncZ or S1.AsyncY or S1.AsyncZ) and (S2.SyncY or S2.SyncZ or S2.AsyncY or "
           "S2.AsyncZ))",
           "T"}},
         2,
         plusOne,
         "T"},
        {"fddi-trt",
         tokenRingFddiTrt,
         {{"A[] not ((S1.SyncA or S1.DecideA or S1.AsyncA or S1.SyncB or S1.DecideB or S1.AsyncB) and "
           "(S2.SyncA or S2.DecideA or S2.AsyncA or S2.SyncB or S2.DecideB or S2.AsyncB))",
           "T"}},
         2,
         plusOne,
         "T"},
        // The ring of the other checkers' benchmark sets, whose plain zones
        // invent a deadlock in every station.
        {"fddi-ring",
         tokenRingFddiRing,
         {{"A[] not (P1.q3 && P2.q3)", "T"}},
         2,
         plusTwo,
         "T",
         0,
         false,
         tokenRingFddiRingExact},
        // Processes in turn, each inventing a deadlock no run reaches; with
        // the closer's loop (free of deadlock), without it (the one deadlock
        // after all are through), and with a template per process.
        {"turns", turnsClosed, {{"E<> P0.A2 && P0.W", "F"}}, 4, twice, "T", 0, false, turnsClosedExact},
        {"turns-open", turnsOpen, {{"E<> P0.A2 && P0.W", "F"}}, 4, twice, "F", 0, false, turnsOpenExact},
        {"turns-apart", turnsApart, {{"E<> P0.A2 && P0.W", "F"}}, 4, twice, "T", 0, false, turnsApartExact},
        // Each process with constants of its own: a template per process,
        // and one template whose parameter sets them.
        {"turns-own-constants",
         turnsOwnConstants,
         {{"E<> P0.A2 && P0.W", "F"}},
         4,
         twice,
         "T",
         0,
         false,
         turnsOwnConstantsExact},
        {"turns-parameter-constants",
         turnsParameterConstants,
         {{"E<> P0.A2 && P0.W", "F"}},
         4,
         twice,
         "T",
         0,
         false,
         turnsParameterConstantsExact},
        {"traingate-classic", classicTrainGate, {{"A[] not (T0.Cross and T1.Cross)", "T"}}, 2, plusOne, "T"},
        // Once the leader knows, every node waits for mail that never comes.
        {"leader", leaderElection, {{"A[] not N1.Leader", "T"}}, 2, plusOne, "F"},
        {"parallel-join", parallelJoin, {{"A[] P0.C imply nb == N", "T"}}, 2, plusOne, "F"},
        {"firealarm", fireAlarm, {{"A[] not (Fire.Late or Failure.Late)", "T"}}, 2, plusOne, "T"},
        {"random",
         randomNetwork,
         {{"A[] (P0.L0 and phase == 0) or (P0.L1 and phase == 1) or (P0.L2 and phase == 2)", "T"}},
         20,
         plusOne,
         "T",
         40},
        // Widening pairs with constants 10^3 to 10^6: a check that finds its
        // state within a few steps, and a whole search.
        {"widening-1", wideningOnePair, kWideningProperties, 3, plusOne, "T", 6, true},
        {"widening-2", wideningTwoPairs, kWideningProperties, 3, plusOne, "T", 6, true},
        {"widening-3", wideningThreePairs, kWideningProperties, 3, plusOne, "T", 6, true},
        // The pairs beside toggles, a chain and a process, and a goal deep
        // along one branch (WideningShapes.cpp).
        {"widening-1-toggles", wideningBesideToggles<1>, wideningShapeProperties(1), 3, plusOne, "T", 5, true},
        {"widening-2-toggles", wideningBesideToggles<2>, wideningShapeProperties(2), 3, plusOne, "T", 5, true},
        {"widening-3-toggles", wideningBesideToggles<3>, wideningShapeProperties(3), 3, plusOne, "T", 5, true},
        {"widening-1-chain", wideningBesideChain<1>, wideningShapeProperties(1), 3, plusOne, "T", 5, true},
        {"widening-2-chain", wideningBesideChain<2>, wideningShapeProperties(2), 3, plusOne, "T", 5, true},
        {"widening-3-chain", wideningBesideChain<3>, wideningShapeProperties(3), 3, plusOne, "T", 5, true},
        {"widening-1-process", wideningBesideProcess<1>, wideningShapeProperties(1), 3, plusOne, "T", 5, true},
        {"widening-2-process", wideningBesideProcess<2>, wideningShapeProperties(2), 3, plusOne, "T", 5, true},
        {"widening-3-process", wideningBesideProcess<3>, wideningShapeProperties(3), 3, plusOne, "T", 5, true},
        {"deep-chain", deepChain, {{"E<> R.End", "T"}}, 16, twice, "T", 1024},
        // Whether each network can reach a deadlock, by the exact search.
        {"random-wide",
         randomWideNetwork,
         {{"E<> P0.L0 and P0.L1", "F"}},
         1,
         plusOne,
         "TTTTTFTTTTTTFTTTTTTFTTTFTTTFTFFFTTTTTTTTTTTTTTTTFTTTTTTTTTFTTTTTFTTFTTTTTTTTTTTTTFTFTTTTTTFFFTTFTTTT",
         100,
         true},
        // The shared network of six processes over 21 clocks, one size.
        {"six-processes-21-clocks", sixProcesses21Clocks, {{"E<> P0.L0 && P0.L1", "F"}}, 1, plusOne, "T", 1},
    });
    return families;
}

// The pointer leads into `list`, so the list must outlive it. Names are compared exactly and the
// first match wins; the driver turns nullptr into a usage error while parsing, and later
// dereferences the result unchecked.
const Family* findByName(const std::vector<Family>& list, const std::string& name) {
    for (const Family& family : list)
        if (family.name == name) return &family;
    return nullptr;
}

std::string constantTable(int m) {
    // A constant array cannot carry a range of its own, so the cells are
    // plain constants.
    std::string declaration = concat("const int M = ", std::to_string(m), ";\n");
    // The last constant is written as M itself: m = 3 gives c1 = 1, c2 = 2, c3 = M.
    for (int i = 1; i <= m; ++i) declaration += concat("const int c", std::to_string(i), " = ", i == m ? "M" : std::to_string(i), ";\n");
    declaration += "const int T[M] = {\n";
    // The table needs exactly M cells, and the last goes without a comma.
    for (int i = 1; i <= m; ++i) declaration += concat("c", std::to_string(i), i < m ? ",\n" : "\n");
    declaration += "};";
    return oneProcess(declaration);
}

std::string manyGlobals(int n) {
    std::string declaration = "const int K = 7;\n";
    for (int i = 1; i <= n; ++i) declaration += concat("int v", std::to_string(i), " = K;\n");
    return oneProcess(declaration);
}

// The variables sit in the body of one function, so a single scope holds all n of them. No process
// calls f.
std::string manyLocals(int n) {
    std::string declaration = "const int K = 7;\nvoid f() {\n";
    for (int i = 1; i <= n; ++i) declaration += concat("int[0,K] l", std::to_string(i), ";\n");
    declaration += "}";
    return oneProcess(declaration);
}

// Each statement is one line of 2998 characters, nested 997 deep, so the depth stays fixed and n
// only repeats it.
std::string nestedIndexes(int n) {
    constexpr int kDepth = 997;
    std::string index;
    for (int i = 0; i < kDepth; ++i) index += "a[";
    index += "0";
    index += std::string(kDepth, ']');
    std::string declaration = "int a[2];\nint i;\nvoid f() {\n";
    for (int s = 0; s < n; ++s) declaration += "i = " + index + ";\n";
    declaration += "}";
    return oneProcess(declaration);
}

const std::vector<Family>& loadShapes() {
    // No properties, as these are never checked. Without `--size` the driver's limit of 10,000,000
    // bytes ends each row: `constants` takes about 37 bytes per constant at 1,000,000, some 37 MB,
    // so 100,000 is the largest it runs.
    static const std::vector<Family> shapes = {
        {"constants", constantTable, {}, 1000, tenTimes},
        {"globals", manyGlobals, {}, 25000, twice},
        {"locals", manyLocals, {}, 20000, twice},
        {"indexes", nestedIndexes, {}, 16, twice},
    };
    return shapes;
}

// Counts newline characters, so text after the last one is not counted. The driver divides load
// times by this number, which therefore has to be above 0.
int lineCount(const std::string& document) {
    return static_cast<int>(std::count(document.begin(), document.end(), '\n'));
}

}  // namespace families
