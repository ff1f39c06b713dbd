#include "zones/CddConstraintGraph.h"

namespace zones::cdd {

void ConstraintGraph::reset(int clocks) {
    clocks_ = clocks;
    std::size_t n = at(clocks);
    edges_.resize(n * n);
    edgeCount_.assign(n, 0);
    distance_.assign(n, Distance{0, 0});
    queueNext_.assign(n + 1, clocks);
    queuePrev_.assign(n + 1, clocks);
    queued_.assign(n, 0);
    threadNext_.resize(n + 1);
    threadPrev_.resize(n + 1);
    depth_.resize(n + 1);
    inTree_.resize(n);
}

ConstraintGraph::Distance ConstraintGraph::through(int from, raw_t bound) const {
    const Distance& base = distance_[at(from)];
    return Distance{base.value + boundConstant(bound), base.strict + (boundIsStrict(bound) ? 1 : 0)};
}

bool ConstraintGraph::improves(int from, const Edge& edge) const {
    return better(through(from, edge.bound), distance_[at(edge.to)]);
}

void ConstraintGraph::addEdge(int from, int to, raw_t bound) {
    Edge edge{to, bound};
    edges_[at(from) * at(clocks_) + at(edgeCount_[at(from)]++)] = edge;
    if (!queued_[at(from)] && improves(from, edge)) enqueue(from);
}

void ConstraintGraph::enqueue(int clock) {
    int last = queuePrev_[at(clocks_)];
    queueNext_[at(last)] = clock;
    queuePrev_[at(clock)] = last;
    queueNext_[at(clock)] = clocks_;
    queuePrev_[at(clocks_)] = clock;
    queued_[at(clock)] = 1;
}

void ConstraintGraph::dequeue(int clock) {
    int next = queueNext_[at(clock)];
    int prev = queuePrev_[at(clock)];
    queueNext_[at(prev)] = next;
    queuePrev_[at(next)] = prev;
    queued_[at(clock)] = 0;
}

// After a negative cycle the distances no longer fit the edges: every
// clock with an edge still to relax waits for the next check, which starts
// from there once the offending edge is gone.
void ConstraintGraph::requeueViolated() {
    while (queueNext_[at(clocks_)] != clocks_) dequeue(queueNext_[at(clocks_)]);
    for (int from = 0; from < clocks_; ++from) {
        const Edge* edges = &edges_[at(from) * at(clocks_)];
        for (int k = 0; k < edgeCount_[at(from)]; ++k) {
            if (improves(from, edges[k])) {
                enqueue(from);
                break;
            }
        }
    }
}

// Every clock a root of depth 0, in clock order.
void ConstraintGraph::plantRoots() {
    int head = clocks_;
    for (int clock = 0; clock < clocks_; ++clock) {
        threadNext_[at(clock)] = clock + 1;
        threadPrev_[at(clock)] = clock == 0 ? head : clock - 1;
        depth_[at(clock)] = 0;
        inTree_[at(clock)] = 1;
    }
    threadNext_[at(head)] = clocks_ == 0 ? head : 0;
    threadPrev_[at(head)] = clocks_ == 0 ? head : clocks_ - 1;
    if (clocks_ > 0) threadNext_[at(clocks_ - 1)] = head;
    depth_[at(head)] = -1;
}

void ConstraintGraph::unthread(int clock) {
    int next = threadNext_[at(clock)];
    int prev = threadPrev_[at(clock)];
    threadNext_[at(prev)] = next;
    threadPrev_[at(next)] = prev;
}

void ConstraintGraph::threadAfter(int parent, int clock) {
    int next = threadNext_[at(parent)];
    threadNext_[at(parent)] = clock;
    threadPrev_[at(clock)] = parent;
    threadNext_[at(clock)] = next;
    threadPrev_[at(next)] = clock;
    depth_[at(clock)] = depth_[at(parent)] + 1;
    inTree_[at(clock)] = 1;
}

bool ConstraintGraph::check() {
    plantRoots();
    int head = clocks_;
    while (queueNext_[at(head)] != head) {
        int from = queueNext_[at(head)];
        dequeue(from);
        const Edge* edges = &edges_[at(from) * at(clocks_)];
        for (int k = 0; k < edgeCount_[at(from)]; ++k) {
            int to = edges[k].to;
            Distance candidate = through(from, edges[k].bound);
            if (!better(candidate, distance_[at(to)])) continue;
            distance_[at(to)] = candidate;
            if (inTree_[at(to)]) {
                // Everything below `to` was reached through its old
                // distance: cut it out; the improvement reaches it again.
                int depth = depth_[at(to)];
                for (int clock = threadNext_[at(to)]; depth_[at(clock)] > depth;) {
                    if (clock == from) {
                        requeueViolated();
                        return false;
                    }
                    int next = threadNext_[at(clock)];
                    unthread(clock);
                    inTree_[at(clock)] = 0;
                    if (queued_[at(clock)]) dequeue(clock);
                    clock = next;
                }
                unthread(to);
            }
            threadAfter(from, to);
            if (!queued_[at(to)]) enqueue(to);
        }
    }
    return true;
}

}  // namespace zones::cdd
