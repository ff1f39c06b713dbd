// The liveness search's stack and its cycle test, whose work per state put
// is bounded: at most kAlikeExamined inclusion tests against the newest path
// states of the new state's discrete part, one refinement of at most
// kRefinementRounds rounds round a path of at most kLongestRefinedPath
// steps, and a look-up of an equal state among all path states.
//
// Why every verdict stays exact:
//
// - Every report is a run that keeps φ for ever. The test answers yes only
//   as it always did: a path state N whose zone lies within the new state's
//   (N's zone is reached again round the path, the cycle the zone graph
//   itself closes), or a non-empty part of N that the refinement finds
//   within its own pre-image round the path. Trying fewer states and fewer
//   rounds only answers no more often.
//
// - A search that ends without a report had no witness to find, whatever
//   the test answered no to. By induction on the order of the pops (over
//   every `put` since the passed list was last cleared): no valuation of a
//   state S popped without a report starts a run that keeps φ for ever and
//   whose wait before its first transition stays within S. While S was on
//   the stack every transition of S was followed, and each state it gave
//   was pushed above S and popped before S, or refused by the passed list,
//   which refuses only states within one popped earlier still; together
//   they hold every valuation that the transition and a wait within φ
//   reach. Such a run either ends waiting within S, where S's detectors
//   would have reported, or goes on from its first transition and takes its
//   next one (or ends) at a valuation of one of those states: from there it
//   is such a run of a state popped before S, against the induction. The
//   start is handled as S's transitions are. Nothing here asks whether the
//   test found every cycle: a cycle it left open is one more path the
//   search follows, round the cycle again.
//
// - The search ends. A path state equal to the new one always closes a
//   cycle, so the path holds distinct states of the finite graph of
//   normalised zones; a popped state enters the passed list, which from
//   then on refuses it, and a state is pushed while an equal one is on the
//   stack only when that one waits off the path, as an earlier state of the
//   same transition. Each test ends within its rounds.
//
// Where the unbounded test closed a cycle by inclusion against one of the
// newest kAlikeExamined path states, or by refining the newest one met
// within kRefinementRounds rounds, it answers as before, and so does the
// search: in the liveness tests and the region-graph differential that is
// every cycle closed but a few, on long paths. Beside a fast loop a slow
// timer's zones grow a period of the loop a step (x - y in [k, 5k] after
// k rounds of a loop on y of period 1 to 5), and every new zone meets
// those of about the last 4k / 5 rounds: the unbounded test refined round
// the loop with each, shrinking the zone by a period a round until it was
// empty, work quadratic and worse in the constant. Bounded, the refinement
// of the newest one closes the cycle in its second round once the
// normalisation has freed x - y from above (C / 5 rounds in), as the
// unbounded one did.
//
// Over zones widened by lower/upper bounds (the first search of a leads-to,
// an E[] or an A<>, keys::EXTRAPOLATE_LU) the test closes cycles by equality and inclusion
// only: such a cycle lifts to a real run, where the pre-images of widened
// zones hold valuations that reach only what the widening added
// (WidenedLiveness.cpp argues both). The search still ends, and a search
// without a report still had no witness to find, as above.
#include "verifier/DFSStack.h"

#include "base/Bug.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/sets/DiscreteHash.h"
#include "zones/Dbm.h"
#include "zones/Hash.h"

using namespace model;

using base::Bug;

namespace verifier {

namespace keys = search::keys;

namespace {

constexpr size_t kNodesPerChunk = 256;

// `zone` := zone intersected with other; false when that is empty.
bool meets(zones::region& zone, const zones::region& other) {
    return exactZoneOperation([&] { return zone.intersect(other); });
}

bool within(const zones::region& zone, const zones::region& other) {
    const zones::relation_t relation = zone.relation(other);
    return relation == zones::Subset || relation == zones::Equal;
}

bool emptyZone(const zones::region& zone) { return zone.bounds()[0] < zones::kLeZero; }

uint32_t wholeHash(uint32_t discreteHash, const zones::region& zone) {
    const int dim = zone.dimension();
    return zones::hashWords(reinterpret_cast<const uint32_t*>(zone.bounds()), static_cast<uint32_t>(dim * dim),
                            discreteHash);
}

}  // namespace

DFSStack::DFSStack() = default;

DFSStack::~DFSStack() {
    clear();
    for (zones::region* zone : zones_) zones::region::destroy(zone);
}

void DFSStack::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
    } else if (key == keys::PASSEDLIST) {
        passed_ = keys::PASSEDLIST.read(value);
    } else if (key == keys::EXTRAPOLATE_LU) {
        if (value != nullptr) refines_ = !*keys::EXTRAPOLATE_LU.read(value);
    }
}

DFSStack::Node* DFSStack::allocateNode() {
    if (freeNodes_ == nullptr) {
        chunks_.push_back(std::make_unique<Node[]>(kNodesPerChunk));
        Node* chunk = chunks_.back().get();
        for (size_t i = 0; i < kNodesPerChunk; ++i) {
            chunk[i].below = freeNodes_;
            freeNodes_ = &chunk[i];
        }
    }
    Node* node = freeNodes_;
    freeNodes_ = node->below;
    return node;
}

void DFSStack::freeNode(Node* node) {
    node->state = nullptr;
    node->below = freeNodes_;
    freeNodes_ = node;
}

GlobalState* DFSStack::topState() const { return top_ != nullptr ? top_->state : nullptr; }

DFSStack::Node* DFSStack::newestAlike(uint32_t hash, const GlobalState& state) const {
    for (IntrusiveHashTable::Node* link = newest_.chain(hash); link != nullptr; link = link->next) {
        // The link is the first member of its node.
        Node* node = reinterpret_cast<Node*>(link);
        if (link->hash == hash && node->state->discreteEquals(state)) return node;
    }
    return nullptr;
}

DFSStack::Node* DFSStack::equalOnPath(uint32_t hash, const GlobalState& state) const {
    for (IntrusiveHashTable::Node* link = whole_.chain(hash); link != nullptr; link = link->next) {
        // The link is the first member of its StateLink.
        Node* node = reinterpret_cast<StateLink*>(link)->node;
        if (link->hash == hash && node->state->discreteEquals(state) && node->state->zone() == state.zone())
            return node;
    }
    return nullptr;
}

// A node leaves the path only from the top, and joins it only as the top:
// the newest state of its discrete part is then the node itself, or the one
// below it that it hides.
void DFSStack::leavePath(Node* node) {
    newest_.remove(&node->newest);
    whole_.remove(&node->whole.link);
    if (node->olderAlike != nullptr) newest_.insert(&node->olderAlike->newest);
    node->onPath = false;
}

void DFSStack::joinPath(Node* node) {
    if (node->olderAlike != nullptr) newest_.remove(&node->olderAlike->newest);
    newest_.insert(&node->newest);
    whole_.insert(&node->whole.link);
    node->onPath = true;
}

bool DFSStack::put(search::TransitionItem* item) {
    HeldState state(item->first);
    // The state on top came from the same transition as this one: it is no
    // step of this one's path.
    if (successorsFrom_ >= 0 && depth_ > successorsFrom_ && top_->onPath) leavePath(top_);
    const uint32_t hash = search::hashDiscretePart(*state, locationWords_).whole;
    const uint32_t whole = wholeHash(hash, state->zone());
    Node* alike = newestAlike(hash, *state);
    Node* closing = closingAlike(alike, state.get(), item->second);
    if (closing == nullptr) closing = equalOnPath(whole, *state);
    if (closing != nullptr) {
        std::pair<int, int> cycle{closing->state->traceIndex(), state->traceIndex()};
        output->put(&cycle);
        // The state closing the cycle is no further use to anyone.
        return false;
    }
    Node* node = allocateNode();
    node->newest = {nullptr, hash};
    node->whole = {{nullptr, whole}, node};
    node->state = state.handOver();
    node->edges = item->second;
    node->below = top_;
    node->olderAlike = alike;
    node->depth = depth_;
    joinPath(node);
    top_ = node;
    ++depth_;
    ++pushes_;
    return true;
}

GlobalState* DFSStack::unlinkTop() {
    if (top_ == nullptr) throw Bug("DFSStack: pop of an empty stack");
    Node* node = top_;
    if (node->onPath) leavePath(node);
    top_ = node->below;
    --depth_;
    // Back at the state whose successors were put (or below it): what is
    // put next follows the path again.
    if (depth_ <= successorsFrom_) successorsFrom_ = -1;
    GlobalState* state = node->state;
    freeNode(node);
    return state;
}

void DFSStack::pop() {
    HeldState state(unlinkTop());
    if (passed_ != nullptr) passed_->add(state.get());
    // The search backs up to the state below, which the path now ends in.
    if (top_ != nullptr && !top_->onPath) joinPath(top_);
}

void DFSStack::clear() {
    while (top_ != nullptr) unlinkTop()->release();
    successorsFrom_ = -1;
}

zones::region* DFSStack::scratchZone(size_t index, int dim) {
    if (dim != zoneDimension_) {
        for (zones::region* zone : zones_) zones::region::destroy(zone);
        zones_.clear();
        zoneDimension_ = dim;
    }
    while (zones_.size() <= index) {
        zones_.push_back(nullptr);
        zones_.back() = zones::region::create(dim, false);
    }
    return zones_[index];
}

bool DFSStack::preImageOf(const CycleEntry& entry, GlobalState* source, zones::region& z) {
    ++preImages_;
    if (entry.mayDelay) zones::dbmDown(z.bounds(), z.dimension(), 1);
    system_->preImage(source, entry.edges, z, recorder_);
    return !emptyZone(z);
}

DFSStack::Node* DFSStack::closingAlike(Node* newest, GlobalState* state, ConstEdgeArray edges) {
    const zones::region& zone = state->zone();
    bool refined = false;
    int examined = 0;
    for (Node* node = newest; node != nullptr && examined < kAlikeExamined; node = node->olderAlike, ++examined) {
        const zones::region& stacked = node->state->zone();
        if (within(stacked, zone)) {
            ++cycleTests_;
            return node;
        }
        // The newest stack state that the new one meets is refined, where
        // the way round is short enough; the older ones only by inclusion.
        if (!refines_ || refined || depth_ - node->depth > kLongestRefinedPath) continue;
        if (!zones::dbmHaveIntersection(stacked.bounds(), zone.bounds(), zone.dimension())) continue;
        const Refinement refinement = refine(node, state, edges);
        if (refinement == Refinement::Closes) return node;
        refined = refinement == Refinement::Open;
    }
    return nullptr;
}

DFSStack::Refinement DFSStack::refine(Node* node, GlobalState* state, ConstEdgeArray edges) {
    const int dim = state->zone().dimension();
    // Only the part of the new state that lies in the stack state can go
    // round; where the two do not meet there is no cycle.
    zones::region* first = scratchZone(0, dim);
    *first = state->zone();
    if (!meets(*first, node->state->zone())) return Refinement::Disjoint;
    ++cycleTests_;

    // Every empty intersection or pre-image ends the test: no valuation
    // goes round, and no empty matrix reaches a pre-image or a comparison.
    entries_.clear();
    entries_.push_back(CycleEntry{edges, state, first, search::timeMayPass(*state)});
    for (Node* m = top_; m != node; m = m->below) {
        if (!m->onPath) continue;
        zones::region* z = scratchZone(entries_.size(), dim);
        const CycleEntry& last = entries_.back();
        *z = *last.zone;
        if (!preImageOf(last, m->state, *z) || !meets(*z, m->state->zone())) return Refinement::Open;
        entries_.push_back(CycleEntry{m->edges, m->state, z, search::timeMayPass(*m->state)});
    }
    zones::region* z = scratchZone(entries_.size(), dim);
    CycleEntry& head = entries_.front();
    for (int round = 0; round < kRefinementRounds; ++round) {
        ++refinementRounds_;
        *z = *entries_.back().zone;
        if (!preImageOf(entries_.back(), head.state, *z)) return Refinement::Open;
        if (within(*head.zone, *z)) return Refinement::Closes;
        if (!meets(*head.zone, *z)) return Refinement::Open;
        for (size_t i = 1; i < entries_.size(); ++i) {
            const CycleEntry& before = entries_[i - 1];
            CycleEntry& entry = entries_[i];
            *z = *before.zone;
            if (!preImageOf(before, entry.state, *z)) return Refinement::Open;
            if (within(*entry.zone, *z)) return Refinement::Closes;
            if (!meets(*entry.zone, *z)) return Refinement::Open;
        }
    }
    // Undecided: the search goes on past the new state (see the head
    // comment).
    return Refinement::Open;
}

std::unique_ptr<DFSStack> makeDFSStack() { return std::make_unique<DFSStack>(); }

}  // namespace verifier
