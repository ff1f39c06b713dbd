#pragma once

#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "zones/Bound.h"

namespace model {

// The process-wide tables of the compiled model: clocks, channels, integer and
// meta variables. The compiler fills them while it lays out the declarations;
// every state layout and every printed name reads them. At most one compiled
// model exists at a time, and `clearGlobalTables` empties them all when it goes
// (or when its compilation failed), so that the next model starts afresh.

struct ClockRecord {
    int index;
    std::string name;
};

// The clock table. A clock's index is its row and column in every zone; the
// reference clock is added first and gets index 0, so the zone dimension of a
// state is the size of this table.
class ClockInfo {
public:
    // The longest table the zone library can handle, reference clock
    // included (as the 65535 locations of ControlStateVector, a limit a
    // client's model can hit).
    static constexpr int kMaxClocks = zones::kMaxDimension;

    // Appends a clock and returns its index. Duplicate names are accepted.
    // Throws RuntimeError "Cannot handle systems with more than %d clocks"
    // (the clocks besides the reference clock) and adds nothing when the table
    // would become longer than kMaxClocks.
    static int add(const std::string& name);

    // Position of the first clock of that name, -1 when there is none.
    static int indexOf(const std::string& name);

    static int size();
    static const ClockRecord& at(int index);
    static void clear();

    // The clock the wire form and the name lists leave out (the verifier's
    // "#tau"), -1 when the model has none.
    static int hiddenClock();
    static void setHiddenClock(int index);

    // Debug listing, one line per clock.
    static void print(std::ostream& out);
};

struct ChannelRecord {
    int id;
    bool urgent;
    bool broadcast;
    std::string name;
    int priority;
};

// The channel table. Ids start at 1: a synchronisation evaluates to +id for a
// send, -id for a receive and 0 for none, and the record of code v sits at
// position |v| - 1.
class ChannelInfo {
public:
    // Appends a channel and returns its id (the table size after adding it);
    // counts it among the urgent channels when urgent is set.
    static int add(bool urgent, bool broadcast, const std::string& name, int priority);

    static int size();
    static const ChannelRecord& at(int position);
    // The channel a synchronisation code names (code != 0).
    static const ChannelRecord& ofCode(int code) { return at((code < 0 ? -code : code) - 1); }
    static int urgentCount();
    static void clear();

    static void print(std::ostream& out);
};

struct VariableRecord {
    int lower;
    int upper;
    int initial;
    int index;
    std::string name;
};

// A table of variables: one for the integers, one for the metas. A record's
// index is its position here and the position of its value in the integer or
// meta block of every state.
class VariableInfo {
public:
    static VariableInfo& integers();
    static VariableInfo& metas();

    // Appends a variable and returns its index. Throws RuntimeError
    // "Duplicate variables added to VariableInfo." and adds nothing when the
    // name is already in this table.
    int add(const std::string& name, int lower, int upper, int initial);

    // Position of the variable of that name, -1 when there is none.
    int indexOf(const std::string& name) const;

    int size() const { return static_cast<int>(records_.size()); }
    const VariableRecord& at(int index) const { return records_[index]; }
    void clear() {
        records_.clear();
        indexByName_.clear();
    }

    // Writes the initial values into a state's value block, whose first word
    // is the count: the value of index k goes to block[k + 1].
    void writeInitialValues(int* block) const;

    static void print(std::ostream& out, const VariableRecord& record);

private:
    std::vector<VariableRecord> records_;
    // Names to indices, so that laying out a model of many variables costs
    // no scan of the table per variable.
    std::unordered_map<std::string, int> indexByName_;
};

// The cost of a state, installed by the verifier for the shortest trace;
// states that compare by cost call it (GlobalState::setCostFunction and
// GlobalState::getCost are the interface; the value lives here with the
// other process-wide values so that clearing them all is one function).
class GlobalState;
using CostFunction = int (*)(const GlobalState*);
CostFunction stateCostFunction();
void setStateCostFunction(CostFunction function);

// Empties every process-wide table of the runtime model, in this order: the
// hidden clock becomes -1, then the channels, the clocks, the integer and the
// meta variables are removed, and the cost function of states is removed.
void clearGlobalTables();

// Returns the runtime model's process-wide values that belong to a model to
// their state at process start: the tables as clearGlobalTables leaves them,
// and no interned edge array (releaseInternedEdgeArrays). The error stream
// and the state pool audit are the process's, chosen by whoever runs the
// models, and stay. No System may be alive, nor anything of its searches.
void resetProcessState();

}  // namespace model
