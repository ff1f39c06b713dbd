#include "search/TransitionFilter.h"

#include <algorithm>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "model/Process.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

namespace {

// The synchronisation code of an edge. A disabled edge may synchronise on
// something not computable in this state (a channel array index its guard
// rules out): when the code cannot be evaluated, the guard decides. A false
// guard gives false (skip the edge); a true one lets the synchronisation's
// failure pass unchanged; a failing guard passes its own failure.
bool syncOfEdge(const Edge* edge, GlobalState* state, int32_t& code) {
    try {
        code = edge->evaluateSync(state);
        return true;
    } catch (...) {
        if (!edge->evaluateGuard(state)) return false;
        throw;
    }
}

// Keeps the edges whose discrete guard holds, in place: a failing edge is
// overwritten by the segment's last one, which is tested next. Returns the
// new end.
const Edge** keepEnabled(const Edge** at, const Edge** end, GlobalState* state) {
    while (at != end) {
        if ((*at)->evaluateGuard(state))
            ++at;
        else
            *at = *--end;
    }
    return end;
}

[[noreturn]] void syncOutOfRange() { throw Bug("Synchronisation value out of range"); }

}  // namespace

void TransitionFilter::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) system_ = keys::SYSTEM.read(value);
}

void TransitionFilter::init() {
    if (!system_) throw Bug("TransitionFilter::init without a system");
    processCount_ = system_->processCount();
    channelCount_ = ChannelInfo::size();
    const size_t channels = static_cast<size_t>(channelCount_);

    broadcastChannel_.assign(channels, 0);
    for (int position = 0; position < channelCount_; ++position)
        broadcastChannel_[static_cast<size_t>(position)] = ChannelInfo::at(position).broadcast;
    layOut(countCapacity());
}

TransitionFilter::SegmentCapacity TransitionFilter::countCapacity() {
    const size_t channels = static_cast<size_t>(channelCount_);
    // Per channel: senders and receivers leaving the location at hand, the
    // process's maximum over its locations, and the sum of those maxima.
    std::vector<int> locationSenders(channels, 0);
    std::vector<int> locationReceivers(channels, 0);
    std::vector<int> processSenders(channels, 0);
    std::vector<int> processReceivers(channels, 0);
    SegmentCapacity capacity{std::vector<size_t>(channels, 0), std::vector<size_t>(channels, 0)};
    receiverMaximum_ = 0;
    auto channelOf = [&](int code) { return static_cast<size_t>((code < 0 ? -code : code) - 1); };
    auto inRange = [&](int code) { return code != 0 && code >= -channelCount_ && code <= channelCount_; };
    for (int number = 0; number < processCount_; ++number) {
        const Process& process = system_->process(number);
        std::fill(processSenders.begin(), processSenders.end(), 0);
        std::fill(processReceivers.begin(), processReceivers.end(), 0);
        for (int local = 0; local < process.locationCount(); ++local) {
            const auto& outgoing = process.outgoing(local);
            for (const base::Handle<Edge>& edge : outgoing)
                for (int code : edge->channels())
                    if (inRange(code)) ++(code > 0 ? locationSenders : locationReceivers)[channelOf(code)];
            for (const base::Handle<Edge>& edge : outgoing)
                for (int code : edge->channels()) {
                    if (!inRange(code)) continue;
                    size_t k = channelOf(code);
                    processSenders[k] = std::max(processSenders[k], locationSenders[k]);
                    processReceivers[k] = std::max(processReceivers[k], locationReceivers[k]);
                    receiverMaximum_ = std::max(receiverMaximum_, locationReceivers[k]);
                }
            for (const base::Handle<Edge>& edge : outgoing)
                for (int code : edge->channels())
                    if (inRange(code)) locationSenders[channelOf(code)] = locationReceivers[channelOf(code)] = 0;
        }
        for (size_t k = 0; k < channels; ++k) {
            capacity.senders[k] += static_cast<size_t>(processSenders[k]);
            capacity.receivers[k] += static_cast<size_t>(processReceivers[k]);
        }
    }
    return capacity;
}

void TransitionFilter::layOut(const SegmentCapacity& capacity) {
    const size_t channels = static_cast<size_t>(channelCount_);
    size_t total = 0;
    for (size_t k = 0; k < channels; ++k) total += capacity.senders[k] + capacity.receivers[k];
    // One spare slot, so that the segment pointers never point past an empty vector.
    slots_.assign(total + 1, nullptr);
    senderBegin_.assign(channels + 1, nullptr);
    receiverBegin_.assign(channels + 1, nullptr);
    const Edge** at = slots_.data();
    for (size_t k = 0; k < channels; ++k) {
        senderBegin_[k] = at;
        at += capacity.senders[k];
    }
    senderBegin_[channels] = at;
    for (size_t k = 0; k < channels; ++k) {
        receiverBegin_[k] = at;
        at += capacity.receivers[k];
    }
    receiverBegin_[channels] = at;
    // Every segment starts empty; the touched list can name each channel
    // once, so it never grows while states are put.
    senderEnd_.assign(senderBegin_.begin(), senderBegin_.end() - 1);
    receiverEnd_.assign(receiverBegin_.begin(), receiverBegin_.end() - 1);
    touched_.clear();
    touched_.reserve(channels);

    const size_t processes = static_cast<size_t>(processCount_);
    transition_.assign(std::max<size_t>(processes + 1, 3), nullptr);
    groupSize_.assign(processes, 0);
    groupTable_.assign(processes * static_cast<size_t>(receiverMaximum_), nullptr);
    groupProcess_.assign(processes, 0);
    groupCount_.assign(processes, 0);
    groupDigit_.assign(processes, 0);
}

bool TransitionFilter::put(GlobalState* state) {
    HeldState held(borrowing_ ? nullptr : state);
    if (transition_.empty()) throw Bug("TransitionFilter::put before init");
    enumerate(state);
    held.handOver();
    TransitionItem endMarker{state, emptyEdgeArray()};
    return output->put(&endMarker);
}

void TransitionFilter::enumerate(GlobalState* state) {
    // Only the channels the last state touched can hold edges; their
    // segments are emptied here rather than after use, so that a state left
    // by an exception cannot leak its edges into the next one.
    for (int channel : touched_) {
        const size_t k = static_cast<size_t>(channel - 1);
        senderEnd_[k] = senderBegin_[k];
        receiverEnd_[k] = receiverBegin_[k];
    }
    touched_.clear();
    const bool committed = state->hasCommitted();

    for (int number = 0; number < processCount_; ++number) {
        const ControlState* location = state->location(number);
        for (const base::Handle<Edge>& handle : system_->process(number).outgoing(location->localIndex())) {
            const Edge* edge = handle.get();
            int32_t code = 0;
            if (!syncOfEdge(edge, state, code) || !acceptsSync(code)) continue;
            if (code != 0) {
                append(edge, code);
            } else if ((!committed || location->isCommitted()) && edge->evaluateGuard(state)) {
                transition_[0] = edge;
                transition_[1] = nullptr;
                emit(state);
            }
        }
    }

    // Channel by channel in ascending id; the list is short, and sorting it
    // in place allocates nothing.
    std::sort(touched_.begin(), touched_.end());
    for (int channel : touched_) synchronise(state, channel, committed);
}

void TransitionFilter::append(const Edge* edge, int32_t code) {
    // The compiler keeps every code within the channel table and the edge's
    // declared codes, from which the segments are sized; anything else would
    // write past a segment.
    if (code < -channelCount_ || code > channelCount_) syncOutOfRange();
    const size_t k = static_cast<size_t>((code > 0 ? code : -code) - 1);
    if (senderEnd_[k] == senderBegin_[k] && receiverEnd_[k] == receiverBegin_[k])
        touched_.push_back(static_cast<int>(k) + 1);
    if (code > 0) {
        if (senderEnd_[k] == senderBegin_[k + 1]) syncOutOfRange();
        *senderEnd_[k]++ = edge;
    } else {
        if (receiverEnd_[k] == receiverBegin_[k + 1]) syncOutOfRange();
        *receiverEnd_[k]++ = edge;
    }
}

void TransitionFilter::synchronise(GlobalState* state, int channel, bool committed) {
    const size_t k = static_cast<size_t>(channel - 1);
    const Edge** senders = senderBegin_[k];
    const Edge** sendersEnd = senderEnd_[k];
    const Edge** receivers = receiverBegin_[k];
    const Edge** receiversEnd = receiverEnd_[k];
    const bool isBroadcast = broadcastChannel_[k] != 0;
    if (senders == sendersEnd) return;
    if (receivers == receiversEnd && !isBroadcast) return;

    sendersEnd = keepEnabled(senders, sendersEnd, state);
    if (senders == sendersEnd) return;
    receiversEnd = keepEnabled(receivers, receiversEnd, state);

    if (isBroadcast) {
        for (const Edge** sender = senders; sender != sendersEnd; ++sender)
            broadcast(state, *sender, receivers, receiversEnd, committed);
        return;
    }
    for (const Edge** sender = senders; sender != sendersEnd; ++sender) {
        for (const Edge** receiver = receivers; receiver != receiversEnd; ++receiver) {
            if ((*sender)->process() == (*receiver)->process()) continue;
            // An edge leaves its process's current location.
            if (committed && !(*sender)->source()->isCommitted() &&
                !(*receiver)->source()->isCommitted())
                continue;
            transition_[0] = *sender;
            transition_[1] = *receiver;
            transition_[2] = nullptr;
            emit(state);
        }
    }
}

void TransitionFilter::broadcast(GlobalState* state, const Edge* sender, const Edge* const* receivers,
                                 const Edge* const* receiversEnd, bool committed) {
    // Group the receivers of the other processes by process, keeping their
    // order. The per-process sizes are moved into the group list at once, so
    // that they are zero again before anything is emitted.
    const size_t row = static_cast<size_t>(receiverMaximum_);
    int groups = 0;
    bool overflow = false;
    for (const Edge* const* receiver = receivers; receiver != receiversEnd; ++receiver) {
        const Process* process = (*receiver)->process();
        if (process == sender->process()) continue;
        int number = process->index();
        int& size = groupSize_[static_cast<size_t>(number)];
        if (size == receiverMaximum_) {
            overflow = true;  // more receivers than the declared codes allow
            break;
        }
        if (size == 0) groupProcess_[static_cast<size_t>(groups++)] = number;
        groupTable_[static_cast<size_t>(number) * row + static_cast<size_t>(size++)] = *receiver;
    }
    std::sort(groupProcess_.begin(), groupProcess_.begin() + groups);
    bool involves = sender->source()->isCommitted();
    for (int group = 0; group < groups; ++group) {
        size_t number = static_cast<size_t>(groupProcess_[static_cast<size_t>(group)]);
        groupCount_[static_cast<size_t>(group)] = groupSize_[number];
        groupSize_[number] = 0;
        involves = involves || groupTable_[number * row]->source()->isCommitted();
    }
    if (overflow) syncOutOfRange();
    if (committed && !involves) return;

    // Every combination of one receiver per group, the lowest process
    // varying fastest.
    transition_[0] = sender;
    for (int group = 0; group < groups; ++group) {
        groupDigit_[static_cast<size_t>(group)] = 0;
        transition_[static_cast<size_t>(group) + 1] =
            groupTable_[static_cast<size_t>(groupProcess_[static_cast<size_t>(group)]) * row];
    }
    transition_[static_cast<size_t>(groups) + 1] = nullptr;
    for (;;) {
        emit(state);
        int group = 0;
        for (; group < groups; ++group) {
            size_t g = static_cast<size_t>(group);
            size_t base = static_cast<size_t>(groupProcess_[g]) * row;
            if (++groupDigit_[g] < groupCount_[g]) {
                transition_[g + 1] = groupTable_[base + static_cast<size_t>(groupDigit_[g])];
                break;
            }
            groupDigit_[g] = 0;
            transition_[g + 1] = groupTable_[base];
        }
        if (group == groups) return;
    }
}

void TransitionFilter::emit(GlobalState* state) {
    TransitionItem item{state, transition_.data()};
    output->put(&item);
}

std::unique_ptr<TransitionFilter> makeTransitionFilter() { return std::make_unique<TransitionFilter>(); }

}  // namespace search
