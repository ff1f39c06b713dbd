/*
 * Cuts the zone of a state so that transitions with smaller priority numbers win. `put` queues
 * entries until the end marker, then `flush` sorts them and hands runs of equal priority to
 * `flushGroup`. That subtracts `blocked_`, the zones already enabled, from the source zone and
 * tries each transition on each remaining piece. Both federations take their nodes from
 * `nodePool_`, whose dimension must match the zone.
 */
#include "search/PriorityFilter.h"

#include <algorithm>
#include <new>

#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "model/Process.h"
#include "model/RuntimeError.h"

using namespace model;

namespace search {

namespace {

// A zone of a client state may carry the empty mark instead of being closed;
// it has no part to cut.
bool isEmptyZone(const zones::region& zone) { return zone.bounds()[0] < zones::kLeZero; }

}  // namespace

PriorityFilter::PriorityFilter()
    : nodePool_(zones::fedPoolMake(std::max(ClockInfo::size(), 1))),
      poolDimension_(std::max(ClockInfo::size(), 1)) {}

PriorityFilter::~PriorityFilter() {
    releaseNodes();
    zones::fedPoolClear(&nodePool_);
}

int PriorityFilter::priority(GlobalState* state, ConstEdgeArray edges) const {
    int processPriority = 0;
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        processPriority = std::max(processPriority, (*edge)->process()->priority());
    // Needs a first edge, which `put` ensures by testing for the empty array. Process priority 2
    // with channel priority 3 gives 2 * 65536 + 3 = 131075.
    int32_t code = edges[0]->evaluateSync(state);
    int channelPriority = code == 0 ? 0 : ChannelInfo::ofCode(code).priority;
    return combine(processPriority, channelPriority);
}

bool PriorityFilter::guardsHold(GlobalState* state, ConstEdgeArray edges) { return state->applyClockGuards(edges); }

bool PriorityFilter::put(TransitionItem* item) {
    if (!item->second.isEmpty()) {
        try {
            ConstEdgeArray edges = internEdgeArray(item->second);
            pending_.push_back({edges, priority(item->first, edges)});
        } catch (...) {
            pending_.clear();
            throw;
        }
        return true;
    }
    HeldState source(item->first);
    try {
        flush(source.get());
    } catch (...) {
        pending_.clear();
        releaseNodes();
        throw;
    }
    pending_.clear();
    return true;
}

void PriorityFilter::flush(GlobalState* source) {
    int dim = source->zone().dimension();
    // No node is in use here, as `releaseNodes` runs after each flush, also when it throws, so the
    // old pool can go.
    if (dim != poolDimension_) {
        zones::fedPoolClear(&nodePool_);
        nodePool_ = zones::fedPoolMake(dim);
        poolDimension_ = dim;
    }
    // Stable, so equal priorities keep their order of arrival: 0, 1, 0 becomes 0, 0, 1, with the
    // groups [0, 2) and [2, 3).
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PriorityEntry& a, const PriorityEntry& b) { return a.priority < b.priority; });
    if (!isEmptyZone(source->zone())) {
        size_t first = 0;
        while (first < pending_.size()) {
            size_t end = first + 1;
            while (end < pending_.size() && pending_[end].priority == pending_[first].priority) ++end;
            flushGroup(source, first, end);
            first = end;
        }
    }
    releaseNodes();
}

void PriorityFilter::flushGroup(GlobalState* source, size_t first, size_t end) {
    int dim = poolDimension_;
    int ok = 1;
    // Computed once per group: `blocked_` grows in the loop below while `free_` stays, so members
    // of a group do not cut each other.
    free_ = exactZoneOperation([&] { return zones::dbmMinusFed(source->zone().bounds(), blocked_, dim, &ok, &nodePool_); });
    if (ok == 0) throw std::bad_alloc();
    const size_t words = static_cast<size_t>(dim) * static_cast<size_t>(dim);
    for (size_t k = first; k < end; ++k) {
        for (zones::fednode_t* piece = free_; piece != nullptr; piece = piece->next) {
            HeldState part(source->copyDiscrete());
            std::copy_n(zones::fedMatrix(piece), words, part->zone().bounds());
            if (!guardsHold(part.get(), pending_[k].edges)) continue;
            // Recorded while `part` still holds the state, and linked before the output runs, so
            // that `releaseNodes` finds the node if the output throws.
            zones::fed_t enabled = zones::fedFromDBM(part->zone().bounds(), dim, &nodePool_);
            if (enabled.head == nullptr) throw std::bad_alloc();
            enabled.head->next = blocked_;
            blocked_ = enabled.head;
            TransitionItem out{part.handOver(), pending_[k].edges};
            output->put(&out);
        }
    }
    zones::fedPoolRelease(&nodePool_, free_);
    free_ = nullptr;
}

void PriorityFilter::releaseNodes() {
    zones::fedPoolRelease(&nodePool_, free_);
    zones::fedPoolRelease(&nodePool_, blocked_);
    // Reset so that a later call, such as the destructor's, does not give the same nodes back
    // twice.
    free_ = nullptr;
    blocked_ = nullptr;
}

std::unique_ptr<PriorityFilter> makePriorityFilter() { return std::make_unique<PriorityFilter>(); }

}  // namespace search
