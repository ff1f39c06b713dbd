/*
 * Keeps track of what is open while a model is built: nested templates, one edge per template, one
 * function and the scopes beneath them. Each open construct stores the scope depth from before it
 * was opened, and closing it restores that depth. `textBegin` takes a mark and `textEnd` unwinds
 * to it, while the destructor unwinds everything. The array and expression helpers at the top
 * serve the declaration callbacks.
 */
#include "lang/parser/SystemBuilder.h"

#include "base/Bug.h"
#include "lang/Expression.h"

using base::Bug;

namespace VORN {

SystemBuilder::SystemBuilder(TimedAutomataSystem* system)
    : ExpressionBuilder(system), templateSet_(scope_t::create()), parameters_(scope_t::create()) {}

SystemBuilder::~SystemBuilder() { closeAll(); }

// ---- shared operations ----------------------------------------------------

typedesc_t SystemBuilder::getElementType(typedesc_t type) {
    while (type.getBase() == typedesc_t::ARRAY) type = type.getSub();
    return type;
}

declarations_t& SystemBuilder::getCurrentDeclarations() {
    automaton_t* automaton = getCurrentTemplate();
    return automaton ? *automaton : system_->getGlobals();
}

typedesc_t SystemBuilder::applyArrayDimensions(typedesc_t type, int count) {
    if (count < 0) throw Bug("%d array dimensions", count);
    // Checked before the first pop, so that too few sizes leave the stack as it was.
    fragments_.require(static_cast<size_t>(count));
    // Read here because the loop replaces `type` with its array wrapper, which gets these flags
    // set again at each level.
    const int32_t kept = (type.hasPrefix(prefix_t::CONSTANT) ? prefix_t::CONSTANT : 0) |
                         (type.hasPrefix(prefix_t::META) ? prefix_t::META : 0);
    for (int i = 0; i < count; ++i) {
        // The last size written is on top: it becomes the innermost level.
        const expression_t size = fragments_[0];
        // A size becomes the index range 0 to size - 1. For `int a[2][3]` the 3 is on top: the
        // first pass makes an array over 0..2 of int, the second an array over 0..1 of that.
        const expression_t last =
            expression_t::createBinary(size.getPosition(), kind_t::MINUS, size, makeConstant(1), typedesc_t::UNKNOWN);
        type = typedesc_t::createArray(typedesc_t::createInteger(makeConstant(0), last), type);
        if (kept != 0) type = type.setPrefix(true, kept);
        fragments_.pop();
    }
    return type;
}

expression_t SystemBuilder::popExpression() {
    expression_t top = fragments_[0];
    fragments_.pop();
    return top;
}

// ---- state ------------------------------------------------------------------

automaton_t* SystemBuilder::getCurrentTemplate() const {
    return templates_.empty() ? nullptr : templates_.back().automaton;
}

transition_t* SystemBuilder::getCurrentEdge() const { return templates_.empty() ? nullptr : templates_.back().edge; }

// ---- texts and closing ------------------------------------------------------

void SystemBuilder::textBegin() {
    text_ = TextMark{templates_.size(), getCurrentEdge(), getCurrentFunction(), scopeDepth(), typeFragments_.size()};
}

void SystemBuilder::textEnd() noexcept {
    if (!text_) return;
    const TextMark mark = *text_;
    // Clearing the mark makes a second call without a new `textBegin` do nothing.
    text_.reset();
    while (templates_.size() > mark.templates) closeTemplate();
    // An edge or function that was already open at the mark belongs to an earlier text and stays
    // open.
    if (getCurrentEdge() != nullptr && getCurrentEdge() != mark.edge) closeEdge();
    if (getCurrentFunction() != nullptr && getCurrentFunction() != mark.function) closeFunction();
    // Also scopes that no construct of the builder owns, such as the scope
    // of a quantifier whose body failed.
    restoreScopeDepth(mark.scopeDepth);
    typeFragments_.truncate(mark.typeDepth);
}

void SystemBuilder::closeEdge() noexcept {
    if (templates_.empty() || templates_.back().edge == nullptr) return;
    OpenTemplate& open = templates_.back();
    open.edge = nullptr;
    restoreScopeDepth(open.edgeScopeDepth);
}

void SystemBuilder::closeFunction() noexcept {
    if (!function_) return;
    // The body stays with its function record; open nested blocks go.
    statements_.clear();
    // The depth is read from the record, so the reset has to come after it.
    restoreScopeDepth(function_->scopeDepth);
    function_.reset();
}

void SystemBuilder::closeTemplate() noexcept {
    if (templates_.empty()) return;
    // Innermost first: the edge and the function hang off the template's frame, which goes last.
    closeEdge();
    // A function open now was opened inside this template: opening the
    // template closed any function before it.
    closeFunction();
    restoreScopeDepth(templates_.back().scopeDepth);
    templates_.pop_back();
}

void SystemBuilder::restoreFrameDepth() noexcept {
    if (templates_.empty()) {
        restoreScopeDepth(1);
        return;
    }
    const OpenTemplate& open = templates_.back();
    // The stored depths were taken before the frame was opened, so one more keeps the frame
    // itself: a template opened at depth 1 returns to depth 2.
    restoreScopeDepth((open.edge ? open.edgeScopeDepth : open.scopeDepth) + 1);
}

void SystemBuilder::closeAll() noexcept {
    while (!templates_.empty()) closeTemplate();
    // Needed for a function outside templates; one inside a template went with it in the loop.
    closeFunction();
}

}  // namespace VORN
