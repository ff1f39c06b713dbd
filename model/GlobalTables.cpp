/*
 * Holds the process-wide clock, channel and variable tables and the cost function in static
 * storage, so callers reach them without passing a table around. Adding an entry derives its index
 * or id from the table's size at that moment, which keeps the numbers dense and in order of
 * addition. Nothing here takes a lock, so filling or clearing a table must not overlap with its
 * use on another thread.
 */
#include "model/GlobalTables.h"

#include <ostream>

#include "model/Edge.h"
#include "model/RuntimeError.h"
#include "model/StatePoolAudit.h"

namespace model {

namespace {

std::vector<ClockRecord> clocks;
int hiddenClockIndex = -1;

std::vector<ChannelRecord> channels;
int urgentChannels = 0;

CostFunction costFunction = nullptr;

}  // namespace

int ClockInfo::add(const std::string& name) {
    if (static_cast<int>(clocks.size()) >= kMaxClocks)
        throw RuntimeError("Cannot handle systems with more than %d clocks", kMaxClocks - 1);
    int index = static_cast<int>(clocks.size());
    clocks.push_back({index, name});
    return index;
}

int ClockInfo::indexOf(const std::string& name) {
    for (const ClockRecord& record : clocks)
        if (record.name == name) return record.index;
    return -1;
}

int ClockInfo::size() { return static_cast<int>(clocks.size()); }

const ClockRecord& ClockInfo::at(int index) { return clocks.at(index); }

// Leaves the hidden clock index as it is; clearGlobalTables resets that with a call of its own.
void ClockInfo::clear() { clocks.clear(); }

int ClockInfo::hiddenClock() { return hiddenClockIndex; }

void ClockInfo::setHiddenClock(int index) { hiddenClockIndex = index; }

void ClockInfo::print(std::ostream& out) {
    out << "ClockInfo:\n";
    for (size_t position = 0; position < clocks.size(); ++position)
        out << "  Clock #" << position << "  " << clocks[position].name << " ("
            << clocks[position].index << ")\n";
}

int ChannelInfo::add(bool urgent, bool broadcast, const std::string& name, int priority) {
    // The size is read before the append: the third channel gets id 3 and sits at position 2, and
    // no channel gets 0, the code for no synchronisation.
    int id = static_cast<int>(channels.size()) + 1;
    channels.push_back({id, urgent, broadcast, name, priority});
    if (urgent) ++urgentChannels;
    return id;
}

int ChannelInfo::size() { return static_cast<int>(channels.size()); }

// The access is range-checked: code 0 passed through ofCode asks for position -1, which turns into
// a huge unsigned index and throws std::out_of_range.
const ChannelRecord& ChannelInfo::at(int position) { return channels.at(position); }

int ChannelInfo::urgentCount() { return urgentChannels; }

void ChannelInfo::clear() {
    channels.clear();
    urgentChannels = 0;
}

void ChannelInfo::print(std::ostream& out) {
    out << "Number of channels: " << channels.size() << "\n  ";
    for (const ChannelRecord& channel : channels)
        out << channel.name << " (" << (channel.urgent ? "true" : "false") << ", " << channel.id
            << ")\n  ";
}

VariableInfo& VariableInfo::integers() {
    // Built on the first call and kept until the process ends, so a reference to the table stays
    // valid across clear().
    static VariableInfo table;
    return table;
}

VariableInfo& VariableInfo::metas() {
    static VariableInfo table;
    return table;
}

int VariableInfo::add(const std::string& name, int lower, int upper, int initial) {
    const int index = size();
    if (!indexByName_.emplace(name, index).second) throw RuntimeError("Duplicate variables added to VariableInfo.");
    try {
        records_.push_back({lower, upper, initial, index, name});
    } catch (...) {
        // Without this a failed append would leave a name whose index has no record, and a later
        // add of that name would be refused as a duplicate.
        indexByName_.erase(name);
        throw;
    }
    return index;
}

int VariableInfo::indexOf(const std::string& name) const {
    auto found = indexByName_.find(name);
    return found != indexByName_.end() ? found->second : -1;
}

void VariableInfo::writeInitialValues(int* block) const {
    // With two variables this fills words 1 and 2; word 0, the count, is not written here.
    for (const VariableRecord& record : records_) block[record.index + 1] = record.initial;
}

void VariableInfo::print(std::ostream& out, const VariableRecord& record) {
    out << "Variable " << record.name << " (" << record.index << ")\n"
        << "  Domain: [" << record.lower << ", " << record.upper << "] = " << record.initial
        << "\n";
}

CostFunction stateCostFunction() { return costFunction; }

void setStateCostFunction(CostFunction function) { costFunction = function; }

void clearGlobalTables() {
    ClockInfo::setHiddenClock(-1);
    ChannelInfo::clear();
    ClockInfo::clear();
    VariableInfo::integers().clear();
    VariableInfo::metas().clear();
    setStateCostFunction(nullptr);
}

void resetProcessState() {
    clearGlobalTables();
    releaseInternedEdgeArrays();
}

}  // namespace model
