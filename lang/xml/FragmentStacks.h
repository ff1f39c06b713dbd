#pragma once

#include <cstddef>

#include "lang/BuilderFragments.h"

namespace VORN {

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

    virtual fragment_depths_t fragmentDepths() const = 0;
    // Pops, and releases, every fragment above the given depths; a stack
    // already at or below its depth is left alone.
    virtual void restoreFragmentDepths(const fragment_depths_t& depths) = 0;
    // Removes the expression fragment at `index`, counted from the bottom,
    // and moves the ones above it down by one. Nothing happens when there is
    // no such fragment.
    virtual void removeExpression(size_t index) = 0;
};

}  // namespace VORN
