#pragma once

#include <cstddef>
#include <iosfwd>
#include <set>
#include <string>

#include "base/Object.h"
#include "model/Expression.h"
#include "model/TCTLExpression.h"
#include "model/Visitors.h"

namespace model {

class ControlState;
class Process;
class PublicState;

// One edge of one process of the compiled network: where it goes, what it
// tests, on what it synchronises and what it changes, with the texts of its
// labels and the clocks and variables it touches. Built once by the compiler
// and read only afterwards.
class Edge : public base::Object, public ModelElement {
public:
    Edge() = default;

    void accept(ModelVisitor* visitor) override { visitor->visitEdge(this); }

    // Discrete guard (true when non-zero) and clock guard.
    void setGuard(ExpressionHandle guard, TCTLExpressionHandle clockGuard, std::string text);
    // Synchronisation: evaluates to +id for a send on channel id, -id for a
    // receive, 0 for none; channels holds every code it can take.
    void setSync(ExpressionHandle sync, std::set<int> channels, std::string text);
    void setUpdate(ExpressionHandle update, std::string text);
    // Keeps the written clocks as the clocks the edge resets.
    void setResets(const std::set<int>& readClocks, std::set<int> writtenClocks);
    void setVariables(std::set<int> readVariables, std::set<int> writtenVariables);
    void setProcess(Process* process) { process_ = process; }
    void setSource(ControlState* source) { source_ = source; }
    void setTarget(ControlState* target) { target_ = target; }
    // The edge's number within its process, from 0 in edge order.
    void setNumber(int number) { number_ = number; }

    ControlState* source() const { return source_; }
    ControlState* target() const { return target_; }
    Process* process() const { return process_; }
    int number() const { return number_; }
    const ExpressionHandle& sync() const { return sync_; }
    const TCTLExpressionHandle& clockGuard() const { return clockGuard_; }
    const ExpressionHandle& guard() const { return guard_; }
    // Null when the edge has no update.
    const ExpressionHandle& update() const { return update_; }
    const std::set<int>& channels() const { return channels_; }
    const std::set<int>& resetClocks() const { return resetClocks_; }
    const std::set<int>& readVariables() const { return readVariables_; }
    const std::set<int>& writtenVariables() const { return writtenVariables_; }
    const std::string& guardText() const { return guardText_; }
    const std::string& syncText() const { return syncText_; }
    const std::string& updateText() const { return updateText_; }

    // The discrete guard holds on the state (an edge without one is enabled).
    bool evaluateGuard(PublicState* state) const;
    // The synchronisation code on the state (0 for an edge without one).
    int32_t evaluateSync(PublicState* state) const;
    // Constrains the state's zone by the clock guard; false when it became
    // empty.
    bool applyClockGuard(PublicState* state) const;
    // Runs the update, when there is one, on the state.
    void applyUpdate(PublicState* state) const;

    // Names the edge to the client: process index, a blank, the edge number
    // counted from 1, a newline.
    void printId(std::ostream& out) const;
    // Edges have no text form of their own; throws Bug.
    [[noreturn]] void print(std::ostream& out) const;

private:
    std::string guardText_;
    std::string syncText_;
    std::string updateText_;
    ControlState* source_ = nullptr;
    ControlState* target_ = nullptr;
    Process* process_ = nullptr;
    int number_ = 0;
    ExpressionHandle sync_;
    TCTLExpressionHandle clockGuard_;
    ExpressionHandle guard_;
    ExpressionHandle update_;
    std::set<int> channels_;
    std::set<int> resetClocks_;
    std::set<int> readVariables_;
    std::set<int> writtenVariables_;
};

// One transition: a null-terminated array of edges, one per process taking
// part (the sender first, then the receivers in process order). The empty
// transition holds only the terminator. A value of this class is just the
// pointer to the first entry.
class ConstEdgeArray {
public:
    ConstEdgeArray() = default;
    ConstEdgeArray(const Edge* const* entries) : entries_(entries) {}  // NOLINT: a view of the array

    const Edge* const* entries() const { return entries_; }
    const Edge* operator[](size_t position) const { return entries_[position]; }
    // Null, or only the terminator.
    bool isEmpty() const { return entries_ == nullptr || entries_[0] == nullptr; }
    explicit operator bool() const { return entries_ != nullptr; }

    // Entries including the terminating null (1 for the empty transition).
    static int length(ConstEdgeArray edges);
    // The same pointer, or equal entries up to and including the terminator.
    static bool equals(ConstEdgeArray a, ConstEdgeArray b);
    // Copies the entries of source including the terminator.
    static void copyTo(const Edge** destination, ConstEdgeArray source);

private:
    const Edge* const* entries_ = nullptr;
};

// The canonical copy of an edge array: equal arrays give the same pointer,
// so interned arrays compare by pointer. The copies live until
// releaseInternedEdgeArrays; their entries are valid while the System owning
// the edges lives.
ConstEdgeArray internEdgeArray(ConstEdgeArray edges);

// Frees every interned array and the table's room for them. Only for when
// none is used any more: the model whose edges they hold has gone, with
// every search, trace and path of it. A model whose searches met millions of
// transitions would otherwise leave that memory behind for good, and each
// new model (even the same one compiled again) would add its own.
void releaseInternedEdgeArrays() noexcept;

}  // namespace model
