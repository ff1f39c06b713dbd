#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/Object.h"
#include "model/Expression.h"
#include "model/TCTLExpression.h"
#include "model/Visitors.h"

namespace model {

class Edge;

// Channels seen from one location: bit k of a word array (word k / 32, bit
// k % 32) stands for the channel with id k + 1, once for receiving and once
// for sending.
class ChannelSet {
public:
    // Both arrays become (n + 31) / 32 zero words for n channels.
    void resize(int channels);
    void addReceive(int bit) { receive_[bit / 32] |= uint32_t{1} << (bit % 32); }
    void addSend(int bit) { send_[bit / 32] |= uint32_t{1} << (bit % 32); }
    bool any() const;
    // This set's receive bits meet the other's send bits, or its send bits
    // the other's receive bits (over this set's words).
    bool matches(const ChannelSet& other) const;

    const std::vector<uint32_t>& receiveWords() const { return receive_; }
    const std::vector<uint32_t>& sendWords() const { return send_; }

private:
    std::vector<uint32_t> receive_;
    std::vector<uint32_t> send_;
};

// One location of one process of the compiled network, with the facts about
// its outgoing edges that the search asks for again and again. Lives by value
// in its System's ControlStateVector, so its address never changes; states
// refer to locations by these addresses and compare them by pointer.
class ControlState : public ModelElement {
public:
    ControlState(int index, int processNumber, int localIndex, std::string name, bool committed,
                 bool urgent);
    ~ControlState() override;
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    void accept(ModelVisitor* visitor) override { visitor->visitControlState(this); }

    // The process declaration the compiler passed; not interpreted here.
    int processNumber() const { return processNumber_; }
    // Position in the System's ControlStateVector (0 to 65534).
    int index() const { return index_; }
    // Number within the process; what the wire form shows.
    int localIndex() const { return localIndex_; }
    const std::string& name() const { return name_; }
    bool isCommitted() const { return committed_; }
    bool isUrgent() const { return urgent_; }
    // Target of a back edge of the walk from the initial location.
    bool isLoopEntry() const { return loopEntry_; }
    void setLoopEntry(bool value) { loopEntry_ = value; }

    // Handshake (not broadcast) channels some outgoing edge synchronises on.
    ChannelSet& channels() { return channels_; }
    const ChannelSet& channels() const { return channels_; }
    // The urgent ones among them.
    ChannelSet& urgentChannels() { return urgentChannels_; }
    const ChannelSet& urgentChannels() const { return urgentChannels_; }
    // Outgoing edges on an urgent channel and on no broadcast channel.
    std::vector<base::Handle<Edge>>& urgentHandshakeEdges() { return urgentHandshakeEdges_; }
    const std::vector<base::Handle<Edge>>& urgentHandshakeEdges() const {
        return urgentHandshakeEdges_;
    }
    // Outgoing edges on an urgent broadcast channel that only send.
    std::vector<base::Handle<Edge>>& urgentBroadcastSendEdges() { return urgentBroadcastSendEdges_; }
    const std::vector<base::Handle<Edge>>& urgentBroadcastSendEdges() const {
        return urgentBroadcastSendEdges_;
    }

    // Clears both channel sets and sizes them to the channel table.
    void resetChannelSets();

    // Rate of cost, for the unsupported priced delay; nothing sets it.
    const ExpressionHandle& costRate() const { return costRate_; }

    // Null when the location has no invariant.
    const TCTLExpressionHandle& invariant() const { return invariant_; }
    const std::string& invariantText() const { return invariantText_; }
    // The invariant can restrict a zone or fail: it is neither missing nor
    // the always-true formula that compiled locations without one carry.
    bool invariantRestricts() const { return invariantRestricts_; }
    void setInvariant(TCTLExpressionHandle invariant, std::string text);
    // Debug output "{ text}".
    void printInvariant(std::ostream& out) const;

private:
    int processNumber_;
    int index_;
    int localIndex_;
    bool committed_;
    bool urgent_;
    bool loopEntry_ = false;
    std::string name_;
    ChannelSet channels_;
    ChannelSet urgentChannels_;
    std::vector<base::Handle<Edge>> urgentHandshakeEdges_;
    std::vector<base::Handle<Edge>> urgentBroadcastSendEdges_;
    ExpressionHandle costRate_;
    TCTLExpressionHandle invariant_;
    std::string invariantText_;
    bool invariantRestricts_ = false;
};

// All locations of a System, reserved once for the model's total so that a
// ControlState* stays valid as long as the System. State sets store a
// location's index in 16 bits, hence the limit.
class ControlStateVector {
public:
    static constexpr int kMaxLocations = 65535;

    // Throws RuntimeError "Cannot handle systems with more than 65535
    // locations" when capacity is above the limit.
    explicit ControlStateVector(int capacity);
    ~ControlStateVector();
    ControlStateVector(const ControlStateVector&) = delete;
    ControlStateVector& operator=(const ControlStateVector&) = delete;

    // Appends a location whose index is the previous size; null, and nothing
    // added, when the vector is full.
    ControlState* add(int processNumber, int localIndex, std::string name, bool committed,
                      bool urgent);

    ControlState& at(int index) { return elements_[index]; }
    const ControlState& at(int index) const { return elements_[index]; }
    int size() const { return size_; }
    int capacity() const { return capacity_; }

private:
    ControlState* elements_;
    int size_ = 0;
    int capacity_;
};

}  // namespace model
