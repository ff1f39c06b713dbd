/*
 * Holds the locations of a network and the channel bits used to tell whether two of them could
 * synchronise. ControlStateVector reserves raw storage once and constructs locations in it one by
 * one, so the slots below size_ are live objects and the rest is bare memory. Channel sets must be
 * sized from the channel table before bits are added, since adding neither grows nor checks the
 * arrays.
 */
#include "model/ControlState.h"

#include <memory>
#include <ostream>

#include "model/Edge.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"
#include "model/TCTLExpressionAdaptor.h"

namespace model {

using base::Bug;

// Rounds up to whole words: 32 channels give 63 / 32 = 1 word, 33 give 64 / 32 = 2. Bits set
// earlier are lost.
void ChannelSet::resize(int channels) {
    size_t words = static_cast<size_t>(channels + 31) / 32;
    receive_.assign(words, 0);
    send_.assign(words, 0);
}

bool ChannelSet::any() const {
    for (size_t word = 0; word < receive_.size(); ++word)
        if ((receive_[word] | send_[word]) != 0) return true;
    return false;
}

// Two receivers or two senders on a channel do not match; one side must send and the other
// receive. The loop runs over this set's words, so `other` must have at least as many.
bool ChannelSet::matches(const ChannelSet& other) const {
    for (size_t word = 0; word < receive_.size(); ++word)
        if ((receive_[word] & other.send_[word]) != 0 || (send_[word] & other.receive_[word]) != 0)
            return true;
    return false;
}

ControlState::ControlState(int index, int processNumber, int localIndex, std::string name,
                           bool committed, bool urgent)
    : processNumber_(processNumber),
      index_(index),
      localIndex_(localIndex),
      committed_(committed),
      urgent_(urgent),
      name_(std::move(name)) {}

ControlState::~ControlState() = default;

void ControlState::resetChannelSets() {
    channels_.resize(ChannelInfo::size());
    urgentChannels_.resize(ChannelInfo::size());
}

namespace {

// The adaptor over a non-zero constant.
bool isAlwaysTrue(TCTLExpression& formula) {
    // Recognises only a literal constant directly under the adaptor; a formula that merely always
    // evaluates to true still counts as restricting.
    const auto* adaptor = dynamic_cast<const TCTLExpressionAdaptor*>(&formula);
    if (adaptor == nullptr) return false;
    const auto* constant = dynamic_cast<const Constant*>(adaptor->expression().get());
    return constant != nullptr && constant->value() != 0;
}

}  // namespace

void ControlState::setInvariant(TCTLExpressionHandle invariant, std::string text) {
    invariant_ = std::move(invariant);
    invariantText_ = std::move(text);
    // Tests the member because the parameter has been moved from.
    invariantRestricts_ = invariant_ && !isAlwaysTrue(*invariant_);
}

void ControlState::printInvariant(std::ostream& out) const {
    out << "{ " << invariantText_ << "}\n";
}

ControlStateVector::ControlStateVector(int capacity) : capacity_(capacity) {
    if (capacity > kMaxLocations)
        throw RuntimeError("Cannot handle systems with more than %d locations", kMaxLocations);
    // Checked before the cast below, which would turn a negative capacity into a huge size.
    if (capacity < 0) throw Bug("ControlStateVector of %d locations", capacity);
    elements_ = std::allocator<ControlState>().allocate(static_cast<size_t>(capacity));
}

ControlStateVector::~ControlStateVector() {
    // Destroys only the slots that were constructed, while deallocate must get the same count that
    // was allocated.
    for (int index = 0; index < size_; ++index) std::destroy_at(&elements_[index]);
    std::allocator<ControlState>().deallocate(elements_, static_cast<size_t>(capacity_));
}

ControlState* ControlStateVector::add(int processNumber, int localIndex, std::string name,
                                      bool committed, bool urgent) {
    if (size_ >= capacity_) return nullptr;
    ControlState* added = std::construct_at(&elements_[size_], size_, processNumber, localIndex,
                                            std::move(name), committed, urgent);
    // Counted only after construction succeeds, so if the constructor throws, the destructor does
    // not touch an unbuilt slot.
    ++size_;
    return added;
}

}  // namespace model
