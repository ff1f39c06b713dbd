#pragma once

#include "lang/ExpressionBuilder.h"
#include "lang/xml/FragmentStacks.h"

namespace VORN {

// The fragment stacks of an expression builder, and so of every builder
// derived from it, for the XML model reader.
class BuilderStacks : public FragmentStacks {
public:
    // The builder is not owned and must outlive this object.
    explicit BuilderStacks(ExpressionBuilder& builder) : builder_(builder) {}

    fragment_depths_t fragmentDepths() const override { return builder_.fragmentDepths(); }
    void restoreFragmentDepths(const fragment_depths_t& depths) override { builder_.restoreFragmentDepths(depths); }
    void removeExpression(size_t index) override;

private:
    ExpressionBuilder& builder_;
};

}  // namespace VORN
