#include "server/StateInput.h"

#include <algorithm>
#include <string>

#include "model/GlobalTables.h"
#include "model/Process.h"
#include "server/Protocol.h"
#include "server/ProtocolError.h"
#include "zones/BoundOverflow.h"
#include "zones/Dbm.h"

using namespace model;

namespace server {

namespace {

int readNumber(FILE* in) { return readIntLine(readValueLine(in)); }

void expectEnd(FILE* in, const char* message) {
    if (readValueLine(in) != ".") throw ProtocolError("%s", message);
}

// A clock of the zone the client may name: not beyond the zone, and not the
// hidden clock, which the client never sees.
int clockNumber(const std::string& line, int dimension) {
    const int clock = readIntLine(line);
    if (clock < 0) throw ProtocolError("Bad constraint");
    if (clock >= dimension || clock == ClockInfo::hiddenClock())
        throw ProtocolError("State inconsistent with current system");
    return clock;
}

void readLocations(FILE* in, System& system, GlobalState& state) {
    for (int index = 0; index < system.processCount(); ++index) {
        const int local = readNumber(in);
        if (local < 0) throw ProtocolError("Bad control state");
        const Process& process = system.process(index);
        if (local >= process.locationCount()) throw ProtocolError("State inconsistent with current system");
        state.setLocation(index, process.location(local));
    }
    expectEnd(in, "No terminating . after control state");
}

void readZone(FILE* in, zones::region& zone) {
    const int dimension = zone.dimension();
    zones::raw_t* bounds = zone.bounds();
    zones::dbmInit(bounds, dimension);
    for (std::string line = readValueLine(in); line != "."; line = readValueLine(in)) {
        const int i = clockNumber(line, dimension);
        const int j = clockNumber(readValueLine(in), dimension);
        // A closed zone bounds every clock by itself with (<= 0); any other
        // diagonal entry breaks the zone library's rules.
        if (i == j) throw ProtocolError("Bad constraint");
        const zones::raw_t bound = readNumber(in) ^ 1;
        // Every bound a zone can hold in a word is taken, so that whatever
        // the server sent (derived bounds reach twice the largest constant
        // and more) comes back as it was; 2147483647 on the wire is "no
        // bound", infinity. Bounds that add up beyond the word along a chain
        // are refused by the closure below.
        if (bound != zones::kInfinity && !zones::boundFitsWord(bound))
            throw ProtocolError("Constraint bound out of range");
        bounds[i * dimension + j] = bound;
        expectEnd(in, "No terminating . after constraint");
    }
    // Clocks are never negative: a bound that lets a clock go below 0 says
    // nothing more than that the clock is at least 0. Every search and the
    // deadlock test rely on it.
    for (int clock = 1; clock < dimension; ++clock) bounds[clock] = std::min(bounds[clock], zones::kLeZero);
    bool nonEmpty = false;
    try {
        nonEmpty = zones::dbmClose(bounds, dimension);
    } catch (const zones::BoundOverflow&) {
        // Bounds in range can still add up beyond the word along a chain.
        throw ProtocolError("Constraint bound out of range");
    }
    // No valuation satisfies the constraints: there is no such state.
    if (!nonEmpty) throw ProtocolError("State inconsistent with current system");
}

// A value the variable's declared range holds: the server's own states never
// have another, and the searches derive clock bounds from the ranges.
int valueInRange(FILE* in, const VariableRecord& record) {
    const int value = readNumber(in);
    if (value < record.lower || value > record.upper) throw ProtocolError("State inconsistent with current system");
    return value;
}

void readValues(FILE* in, GlobalState& state) {
    const VariableInfo& integerTable = VariableInfo::integers();
    for (int index = 0; index < state.integerCount(); ++index)
        state.integers()[index] = valueInRange(in, integerTable.at(index));
    const VariableInfo& metaTable = VariableInfo::metas();
    for (int index = 0; index < state.metaCount(); ++index) {
        const VariableRecord& record = metaTable.at(index);
        const bool hidden = !record.name.empty() && record.name[0] == '#';
        state.metas()[index] = hidden ? record.initial : valueInRange(in, record);
    }
    expectEnd(in, "No terminating . after integer assignment");
}

}  // namespace

HeldState readState(FILE* in, System& system) {
    HeldState state(system.allocateState());
    readLocations(in, system, *state);
    readZone(in, state->zone());
    readValues(in, *state);
    state->setTraceIndex(-1);
    state->setStoreFlag(0);
    return state;
}

}  // namespace server
