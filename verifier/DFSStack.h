#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/IntrusiveHashTable.h"
#include "model/RegionRecorder.h"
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
// it; any other state is pushed (true).
//
// The test does a bounded amount of work per state put, whatever the depth
// of the path and the constants of the model (DFSStack.cpp says why every
// verdict stays exact and the search still ends): a path state with the
// same discrete part and the same zone closes a cycle, found through a hash
// of the whole state; the newest kAlikeExamined path states of the same
// discrete part close one where their zone lies within the new state's;
// and the newest of those that the new state meets is refined round the
// path for at most kRefinementRounds rounds. Where the test does not
// decide, the state is pushed, and the search meets the cycle again further
// on.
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
// owned; popped states are added to it), keys::EXTRAPOLATE_LU (a const bool*:
// true when the states' zones are lower/upper-bound widened; the test then
// closes cycles by equality and inclusion only, never by refinement, whose
// pre-images of widened zones hold valuations no run reaches).
class DFSStack : public pipeline::AbstractFilter<search::TransitionItem, std::pair<int, int>> {
public:
    // The newest path states of a new state's discrete part that the cycle
    // test tries beyond equality, each by whether its zone lies within the
    // new state's; the newest of them that meets the new state is refined
    // round the path as well, for at most kRefinementRounds rounds, where
    // the path round holds at most kLongestRefinedPath steps.
    static constexpr int kAlikeExamined = 16;
    static constexpr int kRefinementRounds = 2;
    static constexpr int kLongestRefinedPath = 64;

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

    // The work done since construction, for the tests that guard its cost
    // and for measurements: states pushed; cycle tests that went past the
    // first look at a path state (its zone lay within the new state's, or
    // met it and was refined); their rounds of refinement; and the
    // pre-images those computed.
    long pushes() const { return pushes_; }
    long cycleTests() const { return cycleTests_; }
    long refinementRounds() const { return refinementRounds_; }
    long preImages() const { return preImages_; }

private:
    struct Node;
    // A node's link in the table of every path state by its whole state.
    struct StateLink {
        model::IntrusiveHashTable::Node link;  // first: the table threads links by it
        Node* node;
    };
    struct Node {
        // First: the table of the newest path state of each discrete part
        // threads nodes by it.
        model::IntrusiveHashTable::Node newest;
        StateLink whole;
        model::GlobalState* state;
        model::ConstEdgeArray edges;
        Node* below;
        // The newest path state below this one with the same discrete part,
        // null for none; it stays on the path as long as this node is on
        // the stack.
        Node* olderAlike;
        // The number of nodes below it.
        int depth;
        // Whether the node is on the current path, and so in the tables: a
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

    // The newest path state with the discrete part of `state` (whose
    // discrete hash is `hash`), null for none.
    Node* newestAlike(uint32_t hash, const model::GlobalState& state) const;
    // A path state equal to `state` (whose whole hash is `hash`), null for
    // none.
    Node* equalOnPath(uint32_t hash, const model::GlobalState& state) const;
    // The stack state that the new state closes a cycle with, among the
    // newest kAlikeExamined path states of its discrete part from `newest`
    // on: one whose zone lies within the new state's, or the first that
    // the new state meets, refined; null for none.
    Node* closingAlike(Node* newest, model::GlobalState* state, model::ConstEdgeArray edges);
    enum class Refinement {
        Disjoint,  // the zones do not meet
        Closes,    // some valuation of the new state's part of the stack state goes round for ever
        Open,      // none does, or kRefinementRounds rounds did not decide
    };
    // Refines the new state's part of `node` round the path from `node` to
    // the top and through `edges` back into it.
    Refinement refine(Node* node, model::GlobalState* state, model::ConstEdgeArray edges);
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

    // The newest path state of each discrete part, by its discrete hash;
    // the older ones follow from it through olderAlike. Both tables start
    // small, a check of a small model being made often, and grow with the
    // path.
    model::IntrusiveHashTable newest_{10};
    // Every path state, by the hash of its discrete part and zone.
    model::IntrusiveHashTable whole_{10};
    Node* top_ = nullptr;
    int depth_ = 0;
    // The depth of the state whose successors are being put (every node
    // above it came from the same transition), or -1 when each state put
    // follows the one on top.
    int successorsFrom_ = -1;
    base::Handle<model::System> system_;
    search::PassedList* passed_ = nullptr;
    // False over widened zones (keys::EXTRAPOLATE_LU).
    bool refines_ = true;

    // Nodes come from chunks of the stack's own and go back to a free list.
    std::vector<std::unique_ptr<Node[]>> chunks_;
    Node* freeNodes_ = nullptr;

    std::vector<uint32_t> locationWords_;
    std::vector<CycleEntry> entries_;
    // Scratch zones of the cycle test, kept from one test to the next; the
    // last one is the pre-image under construction.
    std::vector<zones::region*> zones_;
    int zoneDimension_ = 0;
    model::RegionRecorder recorder_;

    long pushes_ = 0;
    long cycleTests_ = 0;
    long refinementRounds_ = 0;
    long preImages_ = 0;
};

std::unique_ptr<DFSStack> makeDFSStack();

}  // namespace verifier
