#include "model/Process.h"

#include <ostream>

#include "base/Bug.h"
#include "model/GlobalTables.h"

namespace model {

using base::Bug;

Process::Process(int numberOfLocations, std::string name)
    : locations_(static_cast<size_t>(numberOfLocations), nullptr),
      outgoing_(static_cast<size_t>(numberOfLocations)),
      incoming_(static_cast<size_t>(numberOfLocations)),
      name_(std::move(name)) {}

void Process::accept(ModelVisitor* visitor) {
    for (ControlState* location : locations_)
        if (location != nullptr) location->accept(visitor);
    for (const base::Handle<Edge>& edge : edges_) edge->accept(visitor);
    visitor->visitProcess(this);
}

void Process::setLocation(int localIndex, ControlState* location) {
    locations_.at(static_cast<size_t>(localIndex)) = location;
}

void Process::prepare() {
    for (ControlState* location : locations_)
        if (location != nullptr) location->resetChannelSets();
    for (auto& list : outgoing_) list.clear();
    for (auto& list : incoming_) list.clear();
    for (const base::Handle<Edge>& edge : edges_) {
        if (edge->source() == nullptr || edge->target() == nullptr)
            throw Bug("Edge %d of process %s has no source or target", edge->number(),
                      name_.c_str());
        edge->setProcess(this);
        outgoing_.at(static_cast<size_t>(edge->source()->localIndex())).push_back(edge);
        incoming_.at(static_cast<size_t>(edge->target()->localIndex())).push_back(edge);
        classifyChannels(edge.get());
    }
    markLoopEntries();
}

void Process::classifyChannels(Edge* edge) {
    ControlState* source = edge->source();
    bool usesBroadcast = false;
    bool usesUrgent = false;
    for (int code : edge->channels()) {
        int bit = (code < 0 ? -code : code) - 1;
        if (code == 0 || bit >= ChannelInfo::size())
            throw Bug("Channel code %d of an edge of process %s is not in the channel table", code,
                      name_.c_str());
        const ChannelRecord& channel = ChannelInfo::at(bit);
        usesBroadcast |= channel.broadcast;
        usesUrgent |= channel.urgent;
        if (channel.broadcast) continue;
        if (channel.urgent) {
            if (code < 0)
                source->urgentChannels().addReceive(bit);
            else
                source->urgentChannels().addSend(bit);
        }
        if (code < 0)
            source->channels().addReceive(bit);
        else
            source->channels().addSend(bit);
    }
    if (!usesUrgent) return;
    if (!usesBroadcast)
        source->urgentHandshakeEdges().push_back(edge);
    else if (!edge->channels().empty() && *edge->channels().begin() > 0)
        source->urgentBroadcastSendEdges().push_back(edge);
}

void Process::markLoopEntries() {
    // Depth-first walks; the target of an edge back to a location on the
    // current path is a loop entry. The first walk starts at the initial
    // location; then one starts at every location no walk has reached yet,
    // so that a cycle no run from the initial location enters has a loop
    // entry too: a client may start a search on it, and a cycle without one
    // would never be stored and never end. Locations the first walk reached
    // are never walked again, so their flags are those of the first walk
    // alone. The path is kept on an explicit stack: a process may have tens
    // of thousands of locations in a row.
    std::vector<WalkMark> marks(locations_.size(), WalkMark::kUnseen);
    if (initial_ != nullptr) markLoopEntriesFrom(initial_->localIndex(), marks);
    for (size_t local = 0; local < locations_.size(); ++local)
        if (locations_[local] != nullptr && marks[local] == WalkMark::kUnseen)
            markLoopEntriesFrom(static_cast<int>(local), marks);
}

void Process::markLoopEntriesFrom(int root, std::vector<WalkMark>& marks) {
    struct Frame {
        int location;
        size_t nextEdge;
    };
    std::vector<Frame> path;
    marks[static_cast<size_t>(root)] = WalkMark::kOnPath;
    path.push_back({root, 0});
    while (!path.empty()) {
        Frame& frame = path.back();
        const auto& leaving = outgoing_[static_cast<size_t>(frame.location)];
        if (frame.nextEdge == leaving.size()) {
            marks[static_cast<size_t>(frame.location)] = WalkMark::kDone;
            path.pop_back();
            continue;
        }
        ControlState* target = leaving[frame.nextEdge++]->target();
        int t = target->localIndex();
        if (marks[static_cast<size_t>(t)] == WalkMark::kUnseen) {
            marks[static_cast<size_t>(t)] = WalkMark::kOnPath;
            path.push_back({t, 0});
        } else if (marks[static_cast<size_t>(t)] == WalkMark::kOnPath) {
            target->setLoopEntry(true);
        }
    }
}

void Process::print(std::ostream& out) const {
    out << "Process: " << name_ << "\n"
        << "  Process with " << locations_.size() << " states.\n"
        << "States:\n";
    for (const ControlState* location : locations_) {
        if (location == nullptr) continue;
        bool loopEntry = location->isLoopEntry();
        out << (loopEntry ? "  +" : "   ") << location->name() << (loopEntry ? "+ " : "") << "\n";
    }
    out << "Edges: \n";
    auto nameOf = [](const ControlState* location) {
        return location != nullptr ? location->name() : std::string("?");
    };
    for (const base::Handle<Edge>& edge : edges_)
        out << "  " << nameOf(edge->source()) << " -> " << nameOf(edge->target()) << " ["
            << edge->guardText() << "; " << edge->syncText() << "; " << edge->updateText()
            << "]\n";
}

}  // namespace model
