// Process arrays whose processes lay their members out differently: a
// member's size may depend on the process's index (`int buf[id + 1]`). The
// processes share one element node, whose offsets end as those of the last
// process, so a member of another process cannot be found from it by index
// arithmetic. Each element therefore gets a layout of its own, a copy of the
// element's subtree with the offsets and sizes that process was laid out
// with, whose absolute offset is the process's. A property names a process
// by constant indices, and finds it there (see
// ExpressionAnalyser::differingElement).
//
// The layouts are noted process by process while the array is compiled, and
// turned into nodes once the whole array is, and only when two differ.

#include "base/Bug.h"
#include "compiler/Compiler.h"

using base::Bug;
using VORN::typedesc_t;

namespace compiler {

namespace {

// (offset, size, lower, upper) of each node below `node`, pre-order: what a
// name found below a process node resolves to. A function counts by its own
// node only: its parameters and locals are never named from outside.
void appendLayout(const Symbol& node, std::vector<std::array<int64_t, 4>>& out) {
    for (const base::Handle<Symbol>& child : node.children()) {
        out.push_back({child->offset, child->size, child->lower, child->upper});
        if (child->type.getBase() != typedesc_t::FUNCTION) appendLayout(*child, out);
    }
}

// What a copy of the node takes from it beside its layout.
void copyDescription(const Symbol& from, Symbol& to) {
    to.initialisable = from.initialisable;
    to.initialiser = from.initialiser;
    to.hasArgument = from.hasArgument;
    to.isReference = from.isReference;
    to.id = from.id;
    to.data = from.data;
    to.lower = from.lower;
    to.upper = from.upper;
}

// A node like `from`, without children and parent: its offset is absolute.
base::Handle<Symbol> detachedCopy(const Symbol& from) {
    base::Handle<Symbol> copy(new Symbol());
    copy->name = from.name;
    copy->type = from.type;
    copyDescription(from, *copy);
    return copy;
}

// Copies the subtree below `from` under `to`, each node with the layout
// `members` gives it from `next` on, in appendLayout's order.
void copyLaidOut(const Symbol& from, Symbol& to, const std::vector<std::array<int64_t, 4>>& members, size_t& next) {
    for (const base::Handle<Symbol>& child : from.children()) {
        if (next >= members.size()) throw Bug("Layout of %s ends early", from.name.c_str());
        Symbol* copy = to.addChild(child->name, child->type);
        copyDescription(*child, *copy);
        if (!child->symbol().empty()) copy->setSymbol(child->symbol());
        const std::array<int64_t, 4>& laid = members[next++];
        copy->offset = static_cast<uint32_t>(laid[0]);
        copy->size = static_cast<uint32_t>(laid[1]);
        copy->lower = static_cast<int32_t>(laid[2]);
        copy->upper = static_cast<int32_t>(laid[3]);
        if (child->type.getBase() != typedesc_t::FUNCTION) copyLaidOut(*child, *copy, members, next);
    }
}

}  // namespace

void Compiler::noteProcessLayout(const Symbol& processNode) {
    ProcessLayout& layout = processLayouts_.emplace_back();
    layout.offset = processNode.getOffset();
    layout.size = processNode.size;
    appendLayout(processNode, layout.members);
    if (processLayouts_.size() > 1 && layout.members != processLayouts_.front().members)
        processLayoutsDiffer_ = true;
}

void Compiler::describeElementLayouts(Symbol& declaration) {
    if (processLayoutsDiffer_) {
        size_t next = 0;
        describeLevel(declaration, declaration, next);
        if (next != processLayouts_.size()) throw Bug("Process array %s has unused layouts", declaration.name.c_str());
    }
    processLayouts_.clear();
    processLayoutsDiffer_ = false;
}

void Compiler::describeLevel(const Symbol& level, Symbol& target, size_t& next) {
    const Symbol& element = *level.firstChild();
    target.elementLayouts.clear();
    for (int64_t index = level.lower; index <= level.upper; ++index) {
        base::Handle<Symbol> layout = detachedCopy(element);
        if (element.type.getBase() == typedesc_t::ARRAY) {
            // An inner level: named as the declaration for its messages,
            // where its first process starts, as large as its processes
            // together.
            layout->name = target.name;
            const size_t first = next;
            describeLevel(element, *layout, next);
            layout->offset = first < processLayouts_.size() ? processLayouts_[first].offset : 0;
            uint64_t size = 0;
            for (size_t k = first; k < next; ++k) size += processLayouts_[k].size;
            layout->size = static_cast<uint32_t>(size);
        } else {
            if (next >= processLayouts_.size()) throw Bug("Process array %s has too few layouts", level.name.c_str());
            const ProcessLayout& laid = processLayouts_[next++];
            layout->offset = laid.offset;
            layout->size = laid.size;
            size_t member = 0;
            copyLaidOut(element, *layout, laid.members, member);
        }
        target.elementLayouts.push_back(layout);
    }
}

}  // namespace compiler
