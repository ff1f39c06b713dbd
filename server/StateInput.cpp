#include "server/StateInput.h"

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
    const int hidden = ClockInfo::hiddenClock();
    try {
        if (zones::dbmClose(bounds, dimension) && hidden > 0 && hidden < dimension)
            zones::dbmResetClock(bounds, dimension, hidden, 0);
    } catch (const zones::BoundOverflow&) {
        // Bounds in range can still add up beyond the word along a chain.
        throw ProtocolError("Constraint bound out of range");
    }
}

void readValues(FILE* in, GlobalState& state) {
    for (int index = 0; index < state.integerCount(); ++index) state.integers()[index] = readNumber(in);
    const VariableInfo& metaTable = VariableInfo::metas();
    for (int index = 0; index < state.metaCount(); ++index) {
        const VariableRecord& record = metaTable.at(index);
        const bool hidden = !record.name.empty() && record.name[0] == '#';
        state.metas()[index] = hidden ? record.initial : readNumber(in);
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
