// Liveness families for the families benchmark: each liveness check (E[],
// A<>, -->) of a model beside `A[] true` of the same model, which the
// family checks first, so that a check's seconds read as a multiple of the
// whole reachability search.
//
// - sampler-K: a sampler S that loops on clock y every 1 to 5 time units
//   (invariant y <= 5, guard y >= 1, y reset) beside K timers; timer Ti
//   waits in Idle for xi >= C (C = 10^n at size n), fires and comes back at
//   once, resetting xi both ways. The zone graph holds about C / 5 zones of
//   each discrete part, each one a round of the sampler further, and a
//   cycle test that refines round the sampler's loop shrinks its zone by a
//   period a round. Every Ti may idle for ever (E[] T1.Idle holds), so
//   neither A<> T1.Fired nor T1.Idle --> T1.Fired does.
// - the classic families at growing sizes, with a leads-to that holds and
//   one that does not, and E[] of a state formula; none of their liveness
//   checks meets a fast loop beside a slow timer. `false --> q` is the
//   leads-to's own search for its left side alone, which reaches every
//   state: what a leads-to costs beyond it is its searches for a run that
//   avoids q.

#include <string>
#include <vector>

#include "bench/families/FamilyModels.h"
#include "bench/families/ModelDocument.h"

namespace families {
namespace {

int plusOne(int n) { return n + 1; }

long powerOfTen(int n) {
    long value = 1;
    for (int k = 0; k < n; ++k) value *= 10;
    return value;
}

std::string samplerBesideTimers(int timers, int n) {
    const std::string c = std::to_string(powerOfTen(n));
    Template sampler{"S", "", "", {{"L0", "y <= 5"}}, {{"L0", "L0", "y >= 1", "", "y = 0"}}};
    std::vector<Template> templates{sampler};
    std::string clocks = "y";
    std::string system = "system S";
    for (int i = 1; i <= timers; ++i) {
        const std::string x = concat("x", std::to_string(i));
        const std::string name = concat("T", std::to_string(i));
        templates.push_back({name,
                             "",
                             "",
                             {{"Idle"}, {"Fired"}},
                             {{"Idle", "Fired", concat(x, " >= ", c), "", concat(x, " = 0")},
                              {"Fired", "Idle", "", "", concat(x, " = 0")}}});
        clocks += concat(", ", x);
        system += concat(", ", name);
    }
    return document(concat("clock ", clocks, ";"), templates, "", concat(system, ";"));
}

std::string samplerBesideOneTimer(int n) { return samplerBesideTimers(1, n); }
std::string samplerBesideTwoTimers(int n) { return samplerBesideTimers(2, n); }
std::string samplerBesideThreeTimers(int n) { return samplerBesideTimers(3, n); }

}  // namespace

const std::vector<Family>& livenessFamilies() {
    static const std::vector<std::pair<std::string, std::string>> kSamplerChecks{
        {"A[] true", "T"}, {"E[] T1.Idle", "T"}, {"A<> T1.Fired", "F"}, {"T1.Idle --> T1.Fired", "F"}};
    static const std::vector<Family> families = {
        {"sampler-1", samplerBesideOneTimer, kSamplerChecks, 3, plusOne, "", 6},
        {"sampler-2", samplerBesideTwoTimers, kSamplerChecks, 3, plusOne, "", 6},
        {"sampler-3", samplerBesideThreeTimers, kSamplerChecks, 3, plusOne, "", 6},
        // Nothing forces P1 out of A, nor past another's turn.
        {"fischer-liveness",
         fischer,
         {{"A[] true", "T"},
          {"false --> P1.wait", "T"},
          {"E[] not P1.cs", "T"},
          {"P1.req --> P1.wait", "T"},
          {"P1.wait --> P1.cs", "F"}},
         2,
         plusOne},
        // A collision ends before SIGMA (the broadcast never waits); a
        // waiting station may wait for ever.
        {"bus-liveness",
         collisionBus,
         {{"A[] true", "T"},
          {"false --> Bus.Idle", "T"},
          {"E[] not S1.Start", "T"},
          {"Bus.Collision --> Bus.Idle", "T"},
          {"S1.Wait --> S1.Start", "F"}},
         2,
         plusOne},
        // A near train is in within 5; a far one may stay far.
        {"traingate-liveness",
         trainGate,
         {{"A[] true", "T"},
          {"false --> T1.In", "T"},
          {"E[] not T1.In", "T"},
          {"T1.Near --> T1.In", "T"},
          {"T1.Far --> T1.Near", "F"}},
         2,
         plusOne},
        // A process leaves its critical region within 2; a waiting one may
        // let its turns pass.
        {"critical-liveness",
         criticalRegion,
         {{"A[] true", "T"},
          {"false --> P1.Idle", "T"},
          {"E[] not P1.CS", "T"},
          {"P1.CS --> P1.Idle", "T"},
          {"P1.Wait --> P1.CS", "F"}},
         2,
         plusOne},
        // A station with the token sends and passes it on; it goes on with
        // asynchronous traffic only when the token came early.
        {"fddi-liveness",
         tokenRingFddi,
         {{"A[] true", "T"},
          {"false --> S1.IdleZ", "T"},
          {"E[] not S1.AsyncY", "F"},
          {"S1.SyncY --> S1.IdleZ", "T"},
          {"S1.SyncY --> S1.AsyncY", "F"}},
         2,
         plusOne},
    };
    return families;
}

}  // namespace families
