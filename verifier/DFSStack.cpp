#include "verifier/DFSStack.h"

#include "base/Bug.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/sets/DiscreteHash.h"
#include "zones/Dbm.h"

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

void DFSStack::leavePath(Node* node) {
    table_.remove(&node->link);
    node->onPath = false;
}

void DFSStack::joinPath(Node* node) {
    table_.insert(&node->link);
    node->onPath = true;
}

bool DFSStack::put(search::TransitionItem* item) {
    HeldState state(item->first);
    // The state on top came from the same transition as this one: it is no
    // step of this one's path.
    if (successorsFrom_ >= 0 && depth_ > successorsFrom_ && top_->onPath) leavePath(top_);
    const uint32_t hash = search::hashDiscretePart(*state, locationWords_).whole;
    for (IntrusiveHashTable::Node* link = table_.chain(hash); link != nullptr; link = link->next) {
        if (link->hash != hash) continue;
        // The link is the first member of its node.
        Node* node = reinterpret_cast<Node*>(link);
        if (!node->state->discreteEquals(*state)) continue;
        if (!closesCycle(node, state.get(), item->second)) continue;
        std::pair<int, int> cycle{node->state->traceIndex(), state->traceIndex()};
        output->put(&cycle);
        // The state closing the cycle is no further use to anyone.
        return false;
    }
    Node* node = allocateNode();
    node->link.next = nullptr;
    node->link.hash = hash;
    node->state = state.handOver();
    node->edges = item->second;
    node->below = top_;
    joinPath(node);
    top_ = node;
    ++depth_;
    ++pushes_;
    return true;
}

GlobalState* DFSStack::unlinkTop() {
    if (top_ == nullptr) throw Bug("DFSStack: pop of an empty stack");
    Node* node = top_;
    top_ = node->below;
    --depth_;
    // Back at the state whose successors were put (or below it): what is
    // put next follows the path again.
    if (depth_ <= successorsFrom_) successorsFrom_ = -1;
    if (node->onPath) table_.remove(&node->link);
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
    if (entry.mayDelay) zones::dbmDown(z.bounds(), z.dimension(), 1);
    system_->preImage(source, entry.edges, z);
    return !emptyZone(z);
}

bool DFSStack::closesCycle(Node* node, GlobalState* state, ConstEdgeArray edges) {
    const int dim = state->zone().dimension();
    // Only the part of the new state that lies in the stack state can go
    // round; where the two do not meet there is no cycle.
    zones::region* first = scratchZone(0, dim);
    *first = state->zone();
    if (!meets(*first, node->state->zone())) return false;
    ++cycleTests_;
    if (within(node->state->zone(), state->zone())) return true;

    // Every empty intersection or pre-image ends the test: no valuation
    // goes round, and no empty matrix reaches a pre-image or a comparison.
    entries_.clear();
    entries_.push_back(CycleEntry{edges, state, first, search::timeMayPass(*state)});
    for (Node* m = top_; m != node; m = m->below) {
        if (!m->onPath) continue;
        zones::region* z = scratchZone(entries_.size(), dim);
        const CycleEntry& last = entries_.back();
        *z = *last.zone;
        if (!preImageOf(last, m->state, *z) || !meets(*z, m->state->zone())) return false;
        entries_.push_back(CycleEntry{m->edges, m->state, z, search::timeMayPass(*m->state)});
    }
    zones::region* z = scratchZone(entries_.size(), dim);
    CycleEntry& head = entries_.front();
    for (;;) {
        *z = *entries_.back().zone;
        if (!preImageOf(entries_.back(), head.state, *z)) return false;
        if (within(*head.zone, *z)) return true;
        if (!meets(*head.zone, *z)) return false;
        for (size_t i = 1; i < entries_.size(); ++i) {
            const CycleEntry& before = entries_[i - 1];
            CycleEntry& entry = entries_[i];
            *z = *before.zone;
            if (!preImageOf(before, entry.state, *z)) return false;
            if (within(*entry.zone, *z)) return true;
            if (!meets(*entry.zone, *z)) return false;
        }
    }
}

std::unique_ptr<DFSStack> makeDFSStack() { return std::make_unique<DFSStack>(); }

}  // namespace verifier
