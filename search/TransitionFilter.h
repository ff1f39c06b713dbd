#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "search/TransitionItem.h"

namespace search {

// Computes the transitions enabled in a symbolic state by the discrete
// guards: every internal edge, every pair of sender and receiver on a binary
// channel, every combination of a sender with one receiver per other process
// on a broadcast channel. Clock guards, updates and invariants are left to
// the successor and delay filters.
//
// `put(s)` emits (s, edges) for each transition, in this order: internal
// edges by process and edge order; then channel by channel in ascending id,
// the synchronisations. Then it emits the end marker (s, empty array) and
// answers the output's answer to it; the answers to the other items are
// ignored. Every item carries s itself, unchanged. Ownership of s passes with
// the end marker: an exception raised before the end marker is put releases
// s, one raised while the output handles the end marker does not. A filter
// told to `borrowStates` never releases s: its caller keeps it on every path
// (the liveness search hands it states its stack owns).
//
// The edge array of an item lives in a buffer of this filter and is
// overwritten by the next item; whoever keeps one must copy it.
//
// Configured with keys::SYSTEM (a prepared System; the filter holds a
// counted reference). `init` sizes every buffer from the system and the
// channel table, so that `put` allocates nothing.
class TransitionFilter : public pipeline::AbstractFilter<model::GlobalState, TransitionItem> {
public:
    TransitionFilter() = default;
    TransitionFilter(const TransitionFilter&) = delete;
    TransitionFilter& operator=(const TransitionFilter&) = delete;

    void setProperty(const char* key, const void* value) override;
    // Counts what one state can offer per channel and lays the buffers out
    // for it; throws Bug when no system was set.
    void init() override;
    bool put(model::GlobalState* state) override;

    // Consulted for the synchronisation code of every outgoing edge before
    // it is classified; an edge whose code is refused is left out. This
    // filter accepts every code.
    virtual bool acceptsSync(int code) { return true; }

    // With true, the states put stay the caller's also when an exception
    // leaves `put`.
    void borrowStates(bool borrow) { borrowing_ = borrow; }

private:
    // Per channel (id - 1), the most senders and receivers one state can
    // offer: over the processes, the sum of each one's most at one location.
    struct SegmentCapacity {
        std::vector<size_t> senders;
        std::vector<size_t> receivers;
    };
    // Counts the capacities over the system's edges; also sets
    // receiverMaximum_.
    SegmentCapacity countCapacity();
    // Lays the segments of every channel out in slots_, and sizes the
    // transition and broadcast buffers.
    void layOut(const SegmentCapacity& capacity);

    void enumerate(model::GlobalState* state);
    void append(const model::Edge* edge, int32_t code);
    void synchronise(model::GlobalState* state, int channel, bool committed);
    void broadcast(model::GlobalState* state, const model::Edge* sender, const model::Edge* const* receivers,
                   const model::Edge* const* receiversEnd, bool committed);
    void emit(model::GlobalState* state);

    base::Handle<model::System> system_;
    bool borrowing_ = false;
    int processCount_ = 0;
    int channelCount_ = 0;
    // Most receivers of one channel leaving one location.
    int receiverMaximum_ = 0;
    // Per channel (id - 1): whether it is a broadcast channel.
    std::vector<char> broadcastChannel_;
    // The segments of all channels: the sender segments in channel order,
    // then the receiver segments. Segment k spans [begin[k], begin[k + 1]),
    // so each begin array has one entry more than there are channels.
    std::vector<const model::Edge*> slots_;
    std::vector<const model::Edge**> senderBegin_;
    std::vector<const model::Edge**> senderEnd_;
    std::vector<const model::Edge**> receiverBegin_;
    std::vector<const model::Edge**> receiverEnd_;
    // The channels (ids) whose segments the state at hand filled, in the
    // order they were first appended to; emptied when the next state comes.
    std::vector<int> touched_;
    // Where every emitted edge array is built.
    std::vector<const model::Edge*> transition_;
    // Broadcast scratch: per process the number of grouped receivers and a
    // row of receiverMaximum_ entries; the processes that have receivers, in
    // ascending order, with their group size and the receiver chosen.
    std::vector<int> groupSize_;
    std::vector<const model::Edge*> groupTable_;
    std::vector<int> groupProcess_;
    std::vector<int> groupCount_;
    std::vector<int> groupDigit_;
};

std::unique_ptr<TransitionFilter> makeTransitionFilter();

}  // namespace search
