#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "model/ControlState.h"
#include "model/Edge.h"
#include "model/Visitors.h"

namespace model {

// One process instance of the compiled network: its locations (pointers into
// the System's ControlStateVector), its edges, and the per-location lists of
// outgoing and incoming edges that `prepare` derives from them.
class Process : public base::Object, public ModelElement {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    Process(int numberOfLocations, std::string name);

    // Locations in local-index order, then edges in edge order, then this.
    void accept(ModelVisitor* visitor) override;

    void setLocation(int localIndex, ControlState* location);
    void setEdges(const std::vector<base::Handle<Edge>>& edges) { edges_ = edges; }
    void setInitial(ControlState* location) { initial_ = location; }
    void setTemplateName(std::string name) { templateName_ = std::move(name); }
    void setParameters(Parameters parameters) { parameters_ = std::move(parameters); }
    // The position in the System; set by System::addProcess.
    void setIndex(int index) { index_ = index; }

    ControlState* initial() const { return initial_; }
    int locationCount() const { return static_cast<int>(locations_.size()); }
    ControlState* location(int localIndex) const { return locations_[localIndex]; }
    const std::vector<base::Handle<Edge>>& getEdges() const { return edges_; }
    // Edges leaving (entering) a location, in edge order; filled by prepare.
    const std::vector<base::Handle<Edge>>& outgoing(int localIndex) const {
        return outgoing_[localIndex];
    }
    const std::vector<base::Handle<Edge>>& incoming(int localIndex) const {
        return incoming_[localIndex];
    }
    int index() const { return index_; }
    const std::string& name() const { return name_; }
    const std::string& templateName() const { return templateName_; }
    const Parameters& parameters() const { return parameters_; }
    int priority() const { return priority_; }

    // Fills the channel sets, urgent-edge lists and loop-entry flags of the
    // locations and the outgoing and incoming lists from the edges. Once,
    // after the compiler has finished.
    void prepare();

    // Debug listing of locations and edges.
    void print(std::ostream& out) const;

private:
    void classifyChannels(Edge* edge);
    // Sets the loop-entry flag so that every cycle of the location graph
    // holds at least one flagged location, reachable from the initial
    // location or not.
    void markLoopEntries();
    enum class WalkMark : char { kUnseen, kOnPath, kDone };
    // One depth-first walk from root over the locations still unseen.
    void markLoopEntriesFrom(int root, std::vector<WalkMark>& marks);

    ControlState* initial_ = nullptr;
    std::vector<ControlState*> locations_;
    std::vector<std::vector<base::Handle<Edge>>> outgoing_;
    std::vector<std::vector<base::Handle<Edge>>> incoming_;
    std::vector<base::Handle<Edge>> edges_;
    int index_ = -1;
    std::string name_;
    std::string templateName_;
    Parameters parameters_;
    int priority_ = 0;
};

}  // namespace model
