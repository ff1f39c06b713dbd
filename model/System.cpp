/*
 * Assembles the processes of a network, lays out and pools the memory of its states, and computes
 * initial states and backward steps. The sizes of the global tables and the number of processes
 * determine one block layout, which the first request fixes, so processes and variables must be
 * added before that. States are built inside raw blocks, go back to the pool when released, and
 * are reused from there. Backward steps run invariants, guards and updates on a recorder, so the
 * source state stays unchanged.
 */
#include "model/System.h"

#include <climits>
#include <cstdint>
#include <new>
#include <ostream>

#include "base/Bug.h"
#include "model/GlobalTables.h"
#include "model/RegionRecorder.h"
#include "model/StatePoolAudit.h"

namespace model {

using base::Bug;

namespace {

StatePoolAudit* installedAudit = nullptr;

size_t alignUp(size_t offset, size_t alignment) {
    // Rounds up to a multiple: 13 with alignment 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
    return (offset + alignment - 1) / alignment * alignment;
}

constexpr size_t kBlockAlignment = 8;

}  // namespace

void setStatePoolAudit(StatePoolAudit* audit) { installedAudit = audit; }

StatePoolAudit* statePoolAudit() { return installedAudit; }

System::System(int totalLocations) : locations_(totalLocations) {}

// Frees the blocks lying in the pool; a state still handed out is not reached from here.
System::~System() {
    for (GlobalState* state : pool_)
        if (state != nullptr) freeBlock(state);
}

void System::accept(ModelVisitor* visitor) {
    for (const base::Handle<Process>& process : processes_) process->accept(visitor);
    visitor->visitSystem(this);
}

void System::addProcess(base::Handle<Process> process) {
    const int index = processCount();
    process->setIndex(index);
    processes_.push_back(std::move(process));
    // Until prepare has looked at the locations, each process is listed in all three lists.
    processesWithInvariants_.push_back(index);
    processesWithCommittedOrUrgent_.push_back(index);
    processesWithCommitted_.push_back(index);
}

namespace {

// Nests to the left: adding a, b and c in turn gives ((a, b), c).
void chain(ExpressionHandle& updates, ExpressionHandle update) {
    if (!updates)
        updates = std::move(update);
    else
        updates = new CommaExpression(updates, std::move(update));
}

}  // namespace

void System::addBeforeUpdate(ExpressionHandle update) { chain(beforeUpdate_, std::move(update)); }

void System::addAfterUpdate(ExpressionHandle update) { chain(afterUpdate_, std::move(update)); }

void System::addDepthCounter() {
    VariableInfo& metas = VariableInfo::metas();
    // The name lookup makes a second call do nothing, so the increment is chained only once.
    if (metas.indexOf("#depth") != -1) return;
    int index = metas.add("#depth", 0, INT32_MAX, 0);
    addAfterUpdate(new IncrementMeta(index));
}

void System::prepare() {
    // The lists are rebuilt from empty, which drops the provisional entries of addProcess. A
    // process with a committed location enters both the committed list and the committed-or-urgent
    // one.
    processesWithInvariants_.clear();
    processesWithCommittedOrUrgent_.clear();
    processesWithCommitted_.clear();
    for (const base::Handle<Process>& process : processes_) {
        process->prepare();
        bool invariant = false;
        bool committed = false;
        bool urgent = false;
        for (int local = 0; local < process->locationCount(); ++local) {
            const ControlState* location = process->location(local);
            if (location == nullptr) continue;
            invariant |= location->invariantRestricts();
            committed |= location->isCommitted();
            urgent |= location->isUrgent();
        }
        if (invariant) processesWithInvariants_.push_back(process->index());
        if (committed || urgent) processesWithCommittedOrUrgent_.push_back(process->index());
        if (committed) processesWithCommitted_.push_back(process->index());
    }
}

// A block holds the GlobalState, its location pointers, the integers, the metas and the zone, in
// that order.
System::Layout System::computeLayout() const {
    Layout layout{};
    layout.processes = processCount();
    layout.integers = VariableInfo::integers().size();
    layout.metas = VariableInfo::metas().size();
    layout.dimension = ClockInfo::size();
    size_t locationsEnd = sizeof(GlobalState) + sizeof(ControlState*) * layout.processes;
    layout.integerOffset = alignUp(locationsEnd, alignof(int32_t));
    // The extra int in front of the values holds their count, so 2 integers take 12 bytes; the
    // metas follow the same scheme.
    layout.metaOffset = layout.integerOffset + sizeof(int32_t) * (1 + layout.integers);
    size_t metaEnd = layout.metaOffset + sizeof(int32_t) * (1 + layout.metas);
    layout.zoneOffset = alignUp(metaEnd, alignof(zones::region));
    size_t zoneBytes = sizeof(int32_t) * static_cast<size_t>(zones::region::size(layout.dimension));
    layout.bytes = alignUp(layout.zoneOffset + zoneBytes, kBlockAlignment);
    return layout;
}

const System::Layout& System::layout() {
    if (!layoutFixed_) {
        layout_ = computeLayout();
        layoutFixed_ = true;
        return layout_;
    }
    // All states of a System share one layout; tables that changed after the
    // first state would make new blocks disagree with the pooled ones.
    if (layout_.processes != processCount() ||
        layout_.integers != VariableInfo::integers().size() ||
        layout_.metas != VariableInfo::metas().size() || layout_.dimension != ClockInfo::size())
        throw Bug("The tables of the system changed after its first state was laid out");
    return layout_;
}

// Counted in ints; the division is exact because the block size is a multiple of 8.
int System::stateSize() { return static_cast<int>(layout().bytes / sizeof(int32_t)); }

GlobalState* System::constructState(void* block) {
    if (block == nullptr) return nullptr;
    if (reinterpret_cast<uintptr_t>(block) % kBlockAlignment != 0)
        throw Bug("State block at %p is not 8-byte aligned", block);
    const Layout& parts = layout();
    char* bytes = static_cast<char*>(block);
    auto* integers = reinterpret_cast<int32_t*>(bytes + parts.integerOffset);
    integers[0] = parts.integers;
    auto* metas = reinterpret_cast<int32_t*>(bytes + parts.metaOffset);
    metas[0] = parts.metas;
    zones::region* zone = zones::region::construct(parts.dimension, false, bytes + parts.zoneOffset);
    // The state starts at the block's first byte, which lets freeBlock hand the state's own
    // address to operator delete.
    return new (block) GlobalState(this, integers, metas, zone);
}

// Prefers a pooled block, whose old contents are not reset here, so the caller must fill in the
// state. When a new block is needed the pool's room grows ahead of it: with 16 blocks and room for
// 16, it reserves 48.
GlobalState* System::allocateState() {
    GlobalState* state = nullptr;
    while (state == nullptr && !pool_.empty()) {
        state = pool_.back();
        pool_.pop_back();
    }
    if (state == nullptr) {
        // Room in the pool for every block there is, so that putting a state
        // back never allocates: states go back from destructors, also while
        // an exception (out of memory, say) unwinds.
        if (pool_.capacity() <= blockCount_) pool_.reserve(2 * blockCount_ + 16);
        // The count rises only after this succeeds, so a failed allocation leaves it unchanged.
        state = constructState(::operator new(layout().bytes));
        ++blockCount_;
    }
#if ZELKOR_STATE_POOL_AUDIT
    if (installedAudit != nullptr) installedAudit->handedOut(*this, state);
#endif
    return state;
}

// The push finds room that allocateState has already reserved.
void System::putBack(GlobalState* state) {
    pool_.push_back(state);
#if ZELKOR_STATE_POOL_AUDIT
    if (installedAudit != nullptr) installedAudit->tookBack(*this, state);
#endif
}

void System::freePooledBlocks() noexcept {
    for (GlobalState* state : pool_) {
        if (state == nullptr) continue;
        freeBlock(state);
        --blockCount_;
    }
    // Clearing keeps the vector's capacity, so the memory is given up only by the swap below.
    pool_.clear();
    // The pool keeps room for every block there is (see allocateState); a
    // room the size of the search's peak is more than the few states held
    // elsewhere need.
    try {
        // The smaller room is reserved aside before the swap, so a failure leaves the pool as it
        // was. With 100 blocks of which 90 were pooled, it has room for 10.
        std::vector<GlobalState*> room;
        room.reserve(blockCount_);
        pool_.swap(room);
    } catch (const std::bad_alloc&) {
        // The old room is larger, and stays.
    }
}

// Placement new built the state, so the destructor and the release of the raw memory are separate
// steps. The audit is told first, while the state is still intact.
void System::freeBlock(GlobalState* state) {
#if ZELKOR_STATE_POOL_AUDIT
    if (installedAudit != nullptr) installedAudit->freeing(*this, state);
#endif
    state->~GlobalState();
    ::operator delete(static_cast<void*>(state));
}

GlobalState* System::initialState() {
    layout();  // the tables must still match the layout of the pooled blocks
    GlobalState* state = allocateState();
    for (int index = 0; index < processCount(); ++index)
        state->setLocation(index, processes_[static_cast<size_t>(index)]->initial());
    state->zone().setZero();
    // Passes the address of the count that sits one int before the first value.
    VariableInfo::integers().writeInitialValues(state->integers() - 1);
    VariableInfo::metas().writeInitialValues(state->metas() - 1);
    return state;
}

// Uses a recorder of its own; callers that take many steps can pass one to the other overload and
// keep its capacity.
bool System::preImage(GlobalState* source, ConstEdgeArray edges, zones::region& zone) {
    RegionRecorder recorder;
    return preImage(source, edges, zone, recorder);
}

bool System::preImage(GlobalState* source, ConstEdgeArray edges, zones::region& zone, RegionRecorder& recorder) {
    // Restarting discards the previous transition's records, which would otherwise be applied to
    // this zone too.
    recorder.restart(source);
    for (int index = 0; index < source->processCount(); ++index) {
        const TCTLExpressionHandle& invariant = source->location(index)->invariant();
        if (invariant) invariant->evaluate(&recorder);
    }
    // The guards of all edges run before any update, because updates write to the recorder's
    // copies and guards must read the source's values. The edge array ends at a null entry.
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        (*edge)->applyClockGuard(&recorder);
    // Updates run in array order, and that is the order of resets that applyBackwards reverses.
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        (*edge)->applyUpdate(&recorder);
    recorder.applyBackwards(zone);
    // The result is true even when the zone came out empty; callers must look at the zone itself.
    return true;
}

void System::print(std::ostream& out) const {
    out << "The system has " << processes_.size() << " processes.\n\n";
    for (const base::Handle<Process>& process : processes_) process->print(out);
}

}  // namespace model
