#pragma once

#include <cstddef>
#include <iosfwd>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "model/ControlState.h"
#include "model/Edge.h"
#include "model/Expression.h"
#include "model/GlobalState.h"
#include "model/Process.h"
#include "model/Visitors.h"

namespace model {

class RegionRecorder;

// The compiled network: its processes, all locations in one vector, the
// updates run before and after every transition, the progress measures, and
// the pool of state blocks.
class System : public base::Object, public ModelElement {
public:
    using ProgressMeasure = std::pair<ExpressionHandle, ExpressionHandle>;

    // Throws RuntimeError "Cannot handle systems with more than 65535
    // locations" when totalLocations is above that.
    explicit System(int totalLocations);
    // Frees the blocks that are in the pool; a state held elsewhere is not.
    ~System() override;

    // Every process, then this.
    void accept(ModelVisitor* visitor) override;

    // Sets the process's index to the number of processes so far, appends it.
    void addProcess(base::Handle<Process> process);
    // The expression becomes the update run before (after) the edges' updates
    // of every transition, or runs after the ones added before it.
    void addBeforeUpdate(ExpressionHandle update);
    void addAfterUpdate(ExpressionHandle update);
    const ExpressionHandle& getBeforeUpdate() const { return beforeUpdate_; }
    const ExpressionHandle& getAfterUpdate() const { return afterUpdate_; }
    // Adds, once, the meta variable "#depth" and its increment after every
    // transition.
    void addDepthCounter();
    // Prepares every process for the search; once, after compilation and
    // before the first state is explored. Also narrows the process lists
    // below to what the locations then hold.
    void prepare();

    // The processes a state must look at, in process order: those with a
    // location whose invariant restricts, those with a committed or urgent
    // location, and those with a committed location. Until `prepare` every
    // process is in every list.
    const std::vector<int>& processesWithInvariants() const { return processesWithInvariants_; }
    const std::vector<int>& processesWithCommittedOrUrgent() const { return processesWithCommittedOrUrgent_; }
    const std::vector<int>& processesWithCommitted() const { return processesWithCommitted_; }

    int processCount() const { return static_cast<int>(processes_.size()); }
    Process& process(int index) const { return *processes_[static_cast<size_t>(index)]; }
    const std::vector<base::Handle<Process>>& processes() const { return processes_; }
    ControlStateVector& locations() { return locations_; }
    const ControlStateVector& locations() const { return locations_; }
    bool hasPriorities() const { return hasPriorities_; }
    std::vector<ProgressMeasure>& progressMeasures() { return progressMeasures_; }
    const std::vector<ProgressMeasure>& progressMeasures() const { return progressMeasures_; }

    // A state from the pool with every process in its initial location, all
    // clocks zero and the declared initial values. Trace index and store flag
    // are left as the block had them.
    GlobalState* initialState();

    // Turns zone, valuations after the transition edges taken from source,
    // into the valuations of source from which the transition leads into it
    // (source invariants, clock guards and resets). Source is not changed.
    // Always true: an empty result shows in the zone.
    bool preImage(GlobalState* source, ConstEdgeArray edges, zones::region& zone);
    // The same, recording into `recorder` (restarted on source), which a
    // caller computing many pre-images keeps so as not to allocate for each.
    bool preImage(GlobalState* source, ConstEdgeArray edges, zones::region& zone, RegionRecorder& recorder);

    // The state pool.
    // 32-bit words of one block, an even count so that blocks laid one after
    // another stay 8-byte aligned.
    int stateSize();
    // Lays a state out in block (stateSize words, 8-byte aligned): counts and
    // header set, trace index -1, store flag 0, everything else unset. Null
    // for a null block.
    GlobalState* constructState(void* block);
    // The most recently released state, as it was released; a new block when
    // the pool is empty. Releasing a state never allocates.
    GlobalState* allocateState();
    // Frees every block now in the pool, and the pool's own room down to
    // what the states held elsewhere need. A search that ended by running
    // out of memory leaves its states here; without this the model would
    // keep that memory, taken from whatever comes next, for its whole life.
    // Never throws: a smaller room that cannot be had leaves the old one.
    void freePooledBlocks() noexcept;
    // Bytes of one block of the layout in use (0 before the first state).
    size_t blockBytes() const { return layoutFixed_ ? layout_.bytes : 0; }

    // Debug listing.
    void print(std::ostream& out) const;

private:
    friend class GlobalState;

    // Where the parts of a block lie; fixed by the tables at the first state.
    struct Layout {
        int processes;
        int integers;
        int metas;
        int dimension;
        size_t integerOffset;
        size_t metaOffset;
        size_t zoneOffset;
        size_t bytes;
    };
    const Layout& layout();
    Layout computeLayout() const;
    void putBack(GlobalState* state);
    void freeBlock(GlobalState* state);

    std::vector<base::Handle<Process>> processes_;
    std::vector<int> processesWithInvariants_;
    std::vector<int> processesWithCommittedOrUrgent_;
    std::vector<int> processesWithCommitted_;
    bool hasPriorities_ = false;
    ExpressionHandle beforeUpdate_;
    ExpressionHandle afterUpdate_;
    std::vector<ProgressMeasure> progressMeasures_;
    ControlStateVector locations_;
    std::vector<GlobalState*> pool_;
    // Blocks made by allocateState; the pool has room for all of them.
    size_t blockCount_ = 0;
    Layout layout_{};
    bool layoutFixed_ = false;
};

}  // namespace model
