// The families of the literature on timed-automata checkers, each written
// from the protocol's description, with constants small enough for the
// whole state space to be searched at the sizes the driver runs.

#include <string>
#include <tuple>

#include "bench/families/FamilyModels.h"
#include "bench/families/ModelDocument.h"

namespace families {
namespace {

std::string number(int n) { return std::to_string(n); }

std::string sizeDeclaration(int n) { return concat("const int N = ", number(n), ";\n"); }

// The ring of N stations of the template `station` (parameter i): the ring
// hands the token to station i on TT[i] at once, and takes it back on
// RT[i], for station i + 1.
std::string tokenRing(const Template& station, int n) {
    Template ring{"Ring", "", "", {}, {}};
    for (int i = 1; i <= n; ++i) {
        const std::string at = concat("At", number(i)), wait = concat("Wait", number(i));
        ring.locations.push_back({at, "", true});
        ring.locations.push_back({wait, ""});
        ring.edges.push_back({at, wait, "", concat("TT[", number(i), "]!"), ""});
        ring.edges.push_back({wait, concat("At", number(i % n + 1)), "", concat("RT[", number(i), "]?"), ""});
    }
    const auto [stations, names] = instances("S", "Station", n);
    return document(
        concat(sizeDeclaration(n), "const int SA = 20; const int TTRT = 50 * N;\nchan TT[N + 1], RT[N + 1];"),
        {station, ring}, stations, concat("system Ring, ", names, ";"));
}

}  // namespace

std::string diningPhilosophers(int n) {
    // Philosopher i eats with forks i and i + 1 (mod N). Holding the left
    // fork, it waits at most TIMEOUT for the right one and otherwise puts
    // the left one back; it eats for exactly EAT.
    Template philosopher{"Philosopher",
                         "const int[0,N-1] i",
                         "clock x;",
                         {{"Think", ""}, {"HasLeft", "x <= TIMEOUT"}, {"Eat", "x <= EAT"}, {"Drop", "", true}},
                         {{"Think", "HasLeft", "", "take[i]!", "x = 0"},
                          {"HasLeft", "Eat", "", "take[(i + 1) % N]!", "x = 0"},
                          {"HasLeft", "Think", "x >= TIMEOUT", "release[i]!", ""},
                          {"Eat", "Drop", "x >= EAT", "release[i]!", ""},
                          {"Drop", "Think", "", "release[(i + 1) % N]!", ""}}};
    Template fork{"Fork",
                  "const int[0,N-1] j",
                  "",
                  {{"Free", ""}, {"Taken", ""}},
                  {{"Free", "Taken", "", "take[j]?", ""}, {"Taken", "Free", "", "release[j]?", ""}}};
    const auto [philosophers, philosopherNames] = instances("P", "Philosopher", n, 0);
    const auto [forks, forkNames] = instances("F", "Fork", n, 0);
    return document(concat(sizeDeclaration(n), "const int TIMEOUT = 5; const int EAT = 10;\nchan take[N], release[N];"),
                    {philosopher, fork}, philosophers + forks,
                    concat("system ", philosopherNames, ", ", forkNames, ";"));
}

std::string parallelTasks(int n) {
    // Task i computes for between 1 and i + 1 time units, then waits for the
    // lock, which it holds for between 1 and 2.
    Template task{"Task",
                  "const int[1,N] i",
                  "clock x;",
                  {{"Compute", "x <= i + 1"}, {"Ready", ""}, {"Hold", "x <= 2"}},
                  {{"Compute", "Ready", "x >= 1", "", ""},
                   {"Ready", "Hold", "lock == 0", "", "lock = i, x = 0"},
                   {"Hold", "Compute", "x >= 1", "", "lock = 0, x = 0"}}};
    const auto [tasks, names] = instances("T", "Task", n);
    return document(concat(sizeDeclaration(n), "int[0,N] lock;"), {task}, tasks, concat("system ", names, ";"));
}

std::string corsso(int n) {
    // Single sign-on: a client broadcasts a request to the authentication
    // servers and logs in once K of them have granted it within TIMEOUT; a
    // server busy with another client misses the request. Grants that come
    // late are dropped. A server answers after between 1 and 2 time units.
    Template client{"Client",
                    "const int[1,N] c",
                    "clock t; int[0,K] have;",
                    {{"Idle", ""}, {"Waiting", "t <= TIMEOUT"}, {"Session", "t <= SESSION"}},
                    {{"Idle", "Waiting", "", "request[c]!", "t = 0, have = 0"},
                     {"Waiting", "Waiting", "have < K - 1", "grant[c]?", "have = have + 1"},
                     {"Waiting", "Session", "have == K - 1", "grant[c]?", "have = 0, t = 0"},
                     {"Waiting", "Idle", "t >= TIMEOUT", "", "have = 0"},
                     {"Session", "Idle", "t >= 1", "", ""},
                     {"Idle", "Idle", "", "grant[c]?", ""},
                     {"Session", "Session", "", "grant[c]?", ""}}};
    Template server{"Server",
                    "const int[1,S] s",
                    "clock z; int[0,N] serving;",
                    {{"Free", ""}, {"Busy", "z <= 2"}},
                    {{"Free", "Busy", "", "request[e]?", "serving = e, z = 0", "e : int[1,N]"},
                     {"Busy", "Free", "z >= 1", "grant[serving]!", "serving = 0"}}};
    const auto [clients, clientNames] = instances("C", "Client", n);
    const auto [servers, serverNames] = instances("A", "Server", 3);
    return document(concat(sizeDeclaration(n),
                           "const int S = 3; const int K = 2; const int TIMEOUT = 4; const int SESSION = 6;\n"
                           "broadcast chan request[N + 1]; chan grant[N + 1];"),
                    {client, server}, clients + servers, concat("system ", clientNames, ", ", serverNames, ";"));
}

std::string criticalRegion(int n) {
    // An arbiter passes the turn on every PERIOD time units; process i
    // enters its critical region only in the first time unit of its turn
    // and leaves it within 2, so that timing alone keeps the regions apart.
    Template arbiter{"Arbiter",
                     "",
                     "",
                     {{"Run", "z <= PERIOD"}},
                     {{"Run", "Run", "z >= PERIOD", "", "turn = turn % N + 1, z = 0"}}};
    Template process{"Process",
                     "const int[1,N] i",
                     "clock x;",
                     {{"Idle", ""}, {"Wait", ""}, {"CS", "x <= 2"}},
                     {{"Idle", "Wait", "x >= 1", "", "x = 0"},
                      {"Wait", "CS", "turn == i && z < 1", "", "x = 0"},
                      {"CS", "Idle", "x >= 1", "", "x = 0"}}};
    const auto [processes, names] = instances("P", "Process", n);
    return document(concat(sizeDeclaration(n), "const int PERIOD = 4; int[1,N] turn = 1; clock z;"),
                    {arbiter, process}, processes, concat("system Arbiter, ", names, ";"));
}

std::string tokenRingFddi(int n) {
    // A station that gets the token transmits synchronous traffic for
    // exactly SA, then asynchronous traffic while its token rotation timer
    // (the time since the token last came) is below TTRT, and passes the
    // token on. Two clocks take turns as that timer: the one reset at this
    // arrival is the next round's; x measures the synchronous part. The
    // ring hands the token to the stations in order at once.
    Template station{"Station",
                     "const int[1,N] i",
                     "clock x, y, z;",
                     {{"IdleY", ""},
                      {"SyncY", "x <= SA"},
                      {"AsyncY", "y <= TTRT"},
                      {"IdleZ", ""},
                      {"SyncZ", "x <= SA"},
                      {"AsyncZ", "z <= TTRT"}},
                     {{"IdleY", "SyncY", "", "TT[i]?", "z = 0, x = 0"},
                      {"SyncY", "IdleZ", "x >= SA && y >= TTRT", "RT[i]!", ""},
                      {"SyncY", "AsyncY", "x >= SA && y < TTRT", "", ""},
                      {"AsyncY", "IdleZ", "", "RT[i]!", ""},
                      {"IdleZ", "SyncZ", "", "TT[i]?", "y = 0, x = 0"},
                      {"SyncZ", "IdleY", "x >= SA && z >= TTRT", "RT[i]!", ""},
                      {"SyncZ", "AsyncZ", "x >= SA && z < TTRT", "", ""},
                      {"AsyncZ", "IdleY", "", "RT[i]!", ""}}};
    return tokenRing(station, n);
}

std::string tokenRingFddiTrt(int n) {
    // The same protocol as tokenRingFddi, in the form of eight locations a
    // station: trt measures the time the station holds the token, xA and xB
    // take turns as its token rotation timer. The token's arrival in phase
    // A starts xB, the next round's timer, and leaves xA with the time
    // since the token last came. After exactly SA of synchronous traffic the
    // station decides, in no time: asynchronous traffic while that time is
    // below TTRT, else the token goes on at once. Asynchronous traffic ends,
    // and the token goes on, by the time xA reaches TTRT. Phase B is phase A
    // with the timers swapped.
    Template station{"Station", "const int[1,N] i", "clock trt, xA, xB;", {}, {}};
    for (const auto& [phase, timer, next, nextTimer] :
         {std::tuple{"A", "xA", "B", "xB"}, std::tuple{"B", "xB", "A", "xA"}}) {
        const std::string idle = concat("Idle", phase), sync = concat("Sync", phase),
                          decide = concat("Decide", phase), async = concat("Async", phase);
        station.locations.push_back({idle, ""});
        station.locations.push_back({sync, "trt <= SA"});
        station.locations.push_back({decide, "trt <= SA"});
        station.locations.push_back({async, concat(timer, " <= TTRT")});
        station.edges.push_back({idle, sync, "", "TT[i]?", concat("trt = 0, ", nextTimer, " = 0")});
        station.edges.push_back({sync, decide, "trt == SA", "", ""});
        station.edges.push_back({decide, async, concat(timer, " < TTRT"), "", ""});
        station.edges.push_back({decide, concat("Idle", next), concat(timer, " >= TTRT"), "RT[i]!", ""});
        station.edges.push_back({async, concat("Idle", next), "", "RT[i]!", ""});
    }
    return tokenRing(station, n);
}

namespace {

// The ring of the other checkers' benchmark sets (see tokenRingFddiRing);
// `comparesClocks` gives R an edge whose guard compares t with a clock w
// that nothing resets and is never enabled, which sends a deadlock check to
// the exact search.
std::string fddiRing(int n, bool comparesClocks) {
    // A station decides by trt, the time since the token last came, when
    // the token arrives: past TTRT it sends SA of synchronous traffic and
    // passes the token on; before, it sends SA of synchronous traffic, then
    // asynchronous traffic until xA (xB in the second half) passes
    // TTRT + SA. The ring R hands the token to station i on TT[i] at once
    // and takes it back on RT[i].
    Template station{"Station",
                     "const int pid",
                     "clock trt, xA, xB;",
                     {{"q0", ""},
                      {"q1", "trt <= SA"},
                      {"q2", "trt <= SA"},
                      {"q3", "xA <= TTRT + SA"},
                      {"q4", ""},
                      {"q5", "trt <= SA"},
                      {"q6", "trt <= SA"},
                      {"q7", "xB <= TTRT + SA"}},
                     {{"q0", "q1", "trt >= TTRT", "TT[pid]?", "trt = 0, xB = 0"},
                      {"q0", "q2", "trt < TTRT", "TT[pid]?", "trt = 0, xB = 0"},
                      {"q1", "q4", "trt == SA", "RT[pid]!", ""},
                      {"q2", "q3", "trt == SA", "", ""},
                      {"q3", "q4", "", "RT[pid]!", ""},
                      {"q4", "q5", "trt >= TTRT", "TT[pid]?", "trt = 0, xA = 0"},
                      {"q4", "q6", "trt < TTRT", "TT[pid]?", "trt = 0, xA = 0"},
                      {"q5", "q0", "trt == SA", "RT[pid]!", ""},
                      {"q6", "q7", "trt == SA", "", ""},
                      {"q7", "q0", "", "RT[pid]!", ""}}};
    Template ring{"R", "", "clock t;", {}, {}};
    for (int i = 1; i <= n; ++i) {
        const std::string q = concat("q", number(i)), r = concat("r", number(i));
        ring.locations.push_back({q, "t <= 0"});
        ring.locations.push_back({r, ""});
        ring.edges.push_back({q, r, "t == 0", concat("TT[", number(i), "]!"), ""});
        ring.edges.push_back({r, concat("q", number(i % n + 1)), "", concat("RT[", number(i), "]?"), "t = 0"});
    }
    if (comparesClocks) ring.edges.push_back({"r1", "r1", "t - w > 0 && t < 0", "", ""});
    const auto [stations, names] = instances("P", "Station", n);
    return document(concat(sizeDeclaration(n), "const int TTRT = 50 * N; const int SA = 20;\nchan TT[N + 1], RT[N + 1];",
                           comparesClocks ? "\nclock w;" : ""),
                    {station, ring}, stations, concat("system ", names, ", R;"));
}

}  // namespace

std::string tokenRingFddiRing(int n) { return fddiRing(n, false); }
std::string tokenRingFddiRingExact(int n) { return fddiRing(n, true); }

std::string classicTrainGate(int n) {
    // Trains announce themselves; the gate keeps a queue, stops a train
    // that approaches while the crossing is taken and lets the first one
    // of the queue go when it is free again.
    Template train{"Train",
                   "const id_t id",
                   "clock x;",
                   {{"Safe", ""}, {"Appr", "x <= 20"}, {"Stop", ""}, {"Start", "x <= 15"}, {"Cross", "x <= 5"}},
                   {{"Safe", "Appr", "", "appr[id]!", "x = 0"},
                    {"Appr", "Stop", "x <= 10", "stop[id]?", ""},
                    {"Appr", "Cross", "x >= 10", "", "x = 0"},
                    {"Stop", "Start", "", "go[id]?", "x = 0"},
                    {"Start", "Cross", "x >= 7", "", "x = 0"},
                    {"Cross", "Safe", "x >= 3", "leave[id]!", ""}}};
    Template gate{"Gate",
                  "",
                  "id_t list[N + 1];\n"
                  "int[0,N] len;\n"
                  "void enqueue(id_t element) { list[len++] = element; }\n"
                  "void dequeue() { int i = 0; len -= 1; while (i < len) { list[i] = list[i + 1]; i++; } list[i] = 0; }\n"
                  "id_t front() { return list[0]; }\n"
                  "id_t tail() { return list[len - 1]; }",
                  {{"Free", ""}, {"Occ", ""}, {"Stopping", "", true}},
                  {{"Free", "Occ", "len > 0", "go[front()]!", ""},
                   {"Free", "Occ", "len == 0", "appr[e]?", "enqueue(e)", "e : id_t"},
                   {"Occ", "Stopping", "", "appr[e]?", "enqueue(e)", "e : id_t"},
                   {"Stopping", "Occ", "", "stop[tail()]!", ""},
                   {"Occ", "Free", "e == front()", "leave[e]?", "dequeue()", "e : id_t"}}};
    const auto [trains, names] = instances("T", "Train", n, 0);
    return document(concat(sizeDeclaration(n), "typedef int[0,N-1] id_t;\nchan appr[N], stop[N], leave[N];\nurgent chan go[N];"),
                    {train, gate}, trains, concat("system ", names, ", Gate;"));
}

std::string leaderElection(int n) {
    // Nodes 1..N on a one-way ring each send their number to the next node
    // and pass on every number above their own that reaches them; the node
    // whose own number comes back is the leader. A node passes a number on
    // between 1 and 2 time units after it took it from its mailbox; a
    // mailbox keeps the largest number put in it, since a smaller one could
    // never come back to its sender.
    Template node{"Node",
                  "const int[1,N] id",
                  "clock x; int[0,N] pending;\n"
                  "void post(int[0,N] value) { const int next = id % N + 1; if (value > mailbox[next]) mailbox[next] = value; }",
                  {{"Start", "x <= 2"}, {"Idle", ""}, {"Forward", "x <= 2"}, {"Leader", ""}},
                  {{"Start", "Idle", "x >= 1", "", "post(id)"},
                   {"Idle", "Forward", "mailbox[id] > id", "", "pending = mailbox[id], mailbox[id] = 0, x = 0"},
                   {"Idle", "Idle", "mailbox[id] > 0 && mailbox[id] < id", "", "mailbox[id] = 0"},
                   {"Idle", "Leader", "mailbox[id] == id", "", "mailbox[id] = 0"},
                   {"Forward", "Idle", "x >= 1", "", "post(pending), pending = 0"}}};
    const auto [nodes, names] = instances("N", "Node", n);
    return document(concat(sizeDeclaration(n), "int[0,N] mailbox[N + 1];"), {node}, nodes,
                    concat("system ", names, ";"));
}

std::string parallelJoin(int n) {
    // N processes each pass from A to B, starting their own clock there and
    // counting themselves in nb; a joiner then sends all of them on to C at
    // once, when every one has arrived and no clock has passed 1. Once all
    // are in C nothing moves any more, and a process that stays in A too
    // long leaves the others waiting in B for ever: both are deadlocks.
    Template process{"Process",
                     "const int[0,N-1] i",
                     "",
                     {{"A", ""}, {"B", ""}, {"C", ""}},
                     {{"A", "B", "", "", "x[i] = 0, nb = nb + 1"}, {"B", "C", "", "go?", ""}}};
    const std::string allWithin =
        joined(0, n, " && ", [](int i) { return concat("x[", number(i), "] <= 1"); });
    Template joiner{"Joiner",
                    "",
                    "",
                    {{"Wait", ""}, {"Done", ""}},
                    {{"Wait", "Done", concat("nb == N && ", allWithin), "go!", ""}}};
    const auto [processes, names] = instances("P", "Process", n, 0);
    return document(concat(sizeDeclaration(n), "clock x[N]; int[0,N] nb; broadcast chan go;"), {process, joiner},
                    processes, concat("system Joiner, ", names, ";"));
}

std::string fireAlarm(int n) {
    // A central unit polls N sensors in turn, one slot of SLOT time units
    // each: the sensor whose slot begins answers within a time unit, all
    // well or fire, unless it is out of order and stays silent. The unit
    // raises the fire alarm on a fire report, and the fault alarm at the end
    // of a slot that brought no report. Two hazards, a fire and a failure,
    // each strike one sensor at a time (never the same one), and each is
    // put right once its alarm is raised, which must be within DEADLINE:
    // at worst it strikes just after its sensor's report and is found at
    // the end of that sensor's next slot, a frame and a slot later.
    Template unit{"Unit",
                  "",
                  "clock c;",
                  {{"Poll", "", true},
                   {"Listen", "c <= SLOT"},
                   {"Heard", "c <= SLOT"},
                   {"FireAlarm", "", true},
                   {"FaultAlarm", "", true}},
                  {{"Poll", "Listen", "", "slot[cur]!", "c = 0"},
                   {"Listen", "Heard", "", "well[cur]?", ""},
                   {"Listen", "FireAlarm", "", "burning[cur]?", ""},
                   {"Listen", "FaultAlarm", "c == SLOT", "", ""},
                   {"Heard", "Poll", "c == SLOT", "", "cur = cur % N + 1"},
                   {"FireAlarm", "Poll", "", "raised[FIRE]!", "cur = cur % N + 1"},
                   {"FaultAlarm", "Poll", "", "raised[FAILURE]!", "cur = cur % N + 1"}}};
    Template sensor{"Sensor",
                    "const int[1,N] i",
                    "clock x;",
                    {{"Idle", ""}, {"Answer", "x <= 1"}},
                    {{"Idle", "Answer", "", "slot[i]?", "x = 0"},
                     {"Answer", "Idle", "struck[FIRE] != i && struck[FAILURE] != i", "well[i]!", ""},
                     {"Answer", "Idle", "struck[FIRE] == i", "burning[i]!", ""},
                     {"Answer", "Idle", "struck[FAILURE] == i", "", ""}}};
    Template hazard{"Hazard",
                    "const int[0,1] kind",
                    "clock h;",
                    {{"Quiet", ""}, {"Pending", ""}, {"Late", ""}},
                    {{"Quiet", "Pending", "k != struck[1 - kind]", "", "struck[kind] = k, h = 0", "k : int[1,N]"},
                     {"Pending", "Quiet", "", "raised[kind]?", "struck[kind] = 0"},
                     {"Pending", "Late", "h > DEADLINE", "", ""}}};
    const auto [sensors, names] = instances("S", "Sensor", n);
    return document(concat(sizeDeclaration(n),
                           "const int SLOT = 2; const int DEADLINE = (N + 1) * SLOT;\n"
                           "const int FIRE = 0; const int FAILURE = 1;\n"
                           "int[1,N] cur = 1; int[0,N] struck[2];\n"
                           "chan slot[N + 1], well[N + 1], burning[N + 1], raised[2];"),
                    {unit, sensor, hazard}, concat("Fire = Hazard(FIRE); Failure = Hazard(FAILURE);\n", sensors),
                    concat("system Unit, Fire, Failure, ", names, ";"));
}

}  // namespace families
