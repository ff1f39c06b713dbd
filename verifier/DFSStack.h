#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/IntrusiveHashTable.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "search/lists/PassedList.h"
#include "search/TransitionItem.h"
#include "zones/Region.h"

namespace verifier {

// The states of the current path of the liveness search, each with the
// transition that led to it, and the cycle test that turns a new state into
// a witness when some valuation of it can go round the path back into it.
//
// `put` (push) takes ownership of the pair's state. A new state that closes a
// cycle with a stack state of the same discrete part is reported to the
// output as (trace index of the stack state, trace index of the new state),
// given back to its pool and refused (false), so that nothing else explores
// it; any other state is pushed (true). Stack states are found only through
// the hash of their discrete part, and only those whose zones meet the new
// one are tested.
//
// A state put is a successor of the state on top, unless `beginSuccessors`
// said otherwise: one transition may give several states (time passing
// after it through the clauses of a formula), which are put one after
// another, each a successor of the state that was on top at
// `beginSuccessors` and of none of the others. So the stack is not the path
// itself: a state put after another of the same transition takes that one
// off the path, and the cycle test neither closes with it nor goes round
// through it; the one left below rejoins the path when the search backs up
// to it.
//
// Keys: keys::SYSTEM (kept counted, for pre-images), keys::PASSEDLIST (not
// owned; popped states are added to it).
class DFSStack : public pipeline::AbstractFilter<search::TransitionItem, std::pair<int, int>> {
public:
    DFSStack();
    ~DFSStack() override;
    DFSStack(const DFSStack&) = delete;
    DFSStack& operator=(const DFSStack&) = delete;

    void setProperty(const char* key, const void* value) override;
    bool put(search::TransitionItem* item) override;

    // The states put from now on are successors of the state on top (start
    // states, on an empty stack), each by the transition it is put with,
    // until the stack is popped back to that state or this is called again.
    void beginSuccessors() { successorsFrom_ = depth_; }

    // Takes the top node off: its state is added to the passed list and goes
    // back to its pool, and the state below ends the path again. Throws Bug
    // on an empty stack.
    void pop();
    // Gives every state back to its pool, without adding it to the passed
    // list.
    void clear();
    bool isEmpty() const { return top_ == nullptr; }
    // The state on top, null on an empty stack.
    model::GlobalState* topState() const;
    int depth() const { return depth_; }

    // For measurements: cycle tests run and states pushed since construction.
    long cycleTests() const { return cycleTests_; }
    long pushes() const { return pushes_; }

private:
    struct Node {
        model::IntrusiveHashTable::Node link;  // first: the table threads nodes by it
        model::GlobalState* state;
        model::ConstEdgeArray edges;
        Node* below;
        // Whether the node is on the current path, and so in the table: a
        // node put after it for the same transition takes it off.
        bool onPath;
    };
    // One zone on the way round a cycle, newest first.
    struct CycleEntry {
        model::ConstEdgeArray edges;
        model::GlobalState* state;
        zones::region* zone;  // scratch, owned by the stack
        bool mayDelay;
    };

    // Whether some valuation of the new state's part of `node` goes round the
    // path from `node` to the top and through `edges` back into it.
    bool closesCycle(Node* node, model::GlobalState* state, model::ConstEdgeArray edges);
    // z := the valuations of `source` from which `entry`'s edges lead into
    // `zone` (after waiting, where time may pass in the entry's state).
    // False when there are none.
    bool preImageOf(const CycleEntry& entry, model::GlobalState* source, zones::region& z);
    // The scratch zone at `index`, made with the dimension of the states.
    zones::region* scratchZone(size_t index, int dim);

    Node* allocateNode();
    void freeNode(Node* node);
    // Unlinks the top node and answers its state, which the caller now owns.
    model::GlobalState* unlinkTop();
    void leavePath(Node* node);
    void joinPath(Node* node);

    model::IntrusiveHashTable table_{12};
    Node* top_ = nullptr;
    int depth_ = 0;
    // The depth of the state whose successors are being put (every node
    // above it came from the same transition), or -1 when each state put
    // follows the one on top.
    int successorsFrom_ = -1;
    base::Handle<model::System> system_;
    search::PassedList* passed_ = nullptr;

    // Nodes come from chunks of the stack's own and go back to a free list.
    std::vector<std::unique_ptr<Node[]>> chunks_;
    Node* freeNodes_ = nullptr;

    std::vector<uint32_t> locationWords_;
    std::vector<CycleEntry> entries_;
    // Scratch zones of the cycle test, kept from one test to the next; the
    // last one is the pre-image under construction.
    std::vector<zones::region*> zones_;
    int zoneDimension_ = 0;

    long cycleTests_ = 0;
    long pushes_ = 0;
};

std::unique_ptr<DFSStack> makeDFSStack();

}  // namespace verifier
