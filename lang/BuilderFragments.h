#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lang/Expression.h"
#include "lang/Type.h"
#include "lang/TypeException.h"

namespace VORN {

// A stack of fragments that a builder's callbacks take their operands from
// and leave their results on. Index 0 is the top, 1 the fragment below it,
// and so on; the stack owns what it holds.
//
// After a syntax error the readers' begin and end callbacks no longer
// balance, so a callback may find fewer fragments than it takes: every index
// and every pop is checked, and a shortfall throws TypeException with the
// stack's "missing" message, leaving the stack as it was.
template <class Item>
class FragmentStack {
public:
    // The fragment i places below the top.
    Item& operator[](size_t i) {
        if (i >= items_.size()) missing();
        return items_[items_.size() - 1 - i];
    }
    const Item& operator[](size_t i) const {
        if (i >= items_.size()) missing();
        return items_[items_.size() - 1 - i];
    }

    // Removes and releases the n top fragments.
    void pop(size_t n = 1) {
        require(n);
        items_.resize(items_.size() - n);
    }

    // Throws unless the stack holds at least n fragments.
    void require(size_t n) const {
        if (n > items_.size()) missing();
    }

    // Pops every fragment above the first `depth` ones; nothing when the
    // stack is not deeper.
    void truncate(size_t depth) {
        if (depth < items_.size()) items_.resize(depth);
    }

    // Removes the fragment `depth` places above the bottom and moves the ones
    // above it down by one; nothing when the stack is not deeper.
    void removeAtDepth(size_t depth) {
        if (depth < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(depth));
    }

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

protected:
    explicit FragmentStack(const char* missing) : missing_(missing) {}

    std::vector<Item> items_;  // the top at the back

private:
    [[noreturn]] void missing() const { throw TypeException("%s", missing_); }

    const char* missing_;
};

// The expression stack; a shortfall is "Missing expression".
class ExpressionFragments : public FragmentStack<expression_t> {
public:
    ExpressionFragments() : FragmentStack("Missing expression") {}

    void push(const expression_t& expression) { items_.push_back(expression); }
};

// A type on the type stack, with an optional label (the system builder
// keeps a field name there); the fragment owns the label, so popping the
// fragment frees it.
struct TypeFragment {
    typedesc_t type;
    std::optional<std::string> label;

    // The label's text, or null when there is none.
    const char* labelText() const { return label ? label->c_str() : nullptr; }
};

// The type stack: a type callback leaves one type on top for the
// declarators that follow. A shortfall is "Missing type".
class TypeFragments : public FragmentStack<TypeFragment> {
public:
    TypeFragments() : FragmentStack("Missing type") {}

    // A null label pushes a fragment without one.
    void push(const typedesc_t& type, const char* label = nullptr) {
        TypeFragment& fragment = items_.emplace_back();
        fragment.type = type;
        if (label) fragment.label = label;
    }
};

// The depths of both fragment stacks, saved so that whatever a failed text
// left on them can be dropped again.
struct fragment_depths_t {
    size_t expressions;
    size_t types;
};

}  // namespace VORN
