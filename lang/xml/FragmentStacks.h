#pragma once

#include <cstddef>

namespace VORN {

// Heights of a builder's expression and type fragment stacks.
struct FragmentDepths {
    size_t expressions = 0;
    size_t types = 0;

    bool operator==(const FragmentDepths&) const = default;
};

// The builder's fragment stacks as the XML model reader sees them. The
// reader parses one element text after another into the same builder, and a
// text that fails part way would otherwise leave fragments behind for the
// next element's callbacks to take: a location would get an invariant from
// another label, a template an argument of a broken declaration. So the
// reader saves the depths before each text and restores them afterwards,
// keeping only the one expression of an invariant label that parsed.
class FragmentStacks {
public:
    virtual ~FragmentStacks() = default;

    virtual FragmentDepths fragmentDepths() const = 0;
    // Pops, and releases, every fragment above the given depths; a stack
    // already at or below its depth is left alone.
    virtual void restoreFragmentDepths(const FragmentDepths& depths) = 0;
    // Removes the expression fragment at `index`, counted from the bottom,
    // and moves the ones above it down by one. Nothing happens when there is
    // no such fragment.
    virtual void removeExpression(size_t index) = 0;
};

}  // namespace VORN
