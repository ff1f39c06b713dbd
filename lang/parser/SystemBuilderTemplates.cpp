/*
 * Builds templates, locations, edges, instances and processes from the parser's callbacks.
 * procBegin opens a template and pushes its frame; locations and edges are then added to the
 * template until procEnd closes it. Between procEdgeBegin and procEdgeEnd the select, guard,
 * synchronisation and update callbacks fill the current edge. Names are resolved through the scope
 * stack, and a faulty one is either recorded, so that building continues, or thrown as a
 * TypeException.
 */
#include "base/Bug.h"
#include "lang/Expression.h"
#include "lang/TypeException.h"
#include "lang/parser/SystemBuilder.h"

using base::Bug;

namespace VORN {

namespace {

bool isLocation(const symbolref_t& symbol) { return symbol.getType().getBase() == typedesc_t::LOCATION; }

}  // namespace

// ---- templates --------------------------------------------------------------

void SystemBuilder::procBegin(const char* name) {
    closeFunction();
    // A duplicate is recorded and the template is still created, so its locations and edges have
    // somewhere to go.
    if (scopes_.back().getIndexOf(name) != -1) reportError("Identifier defined multiple times");
    automaton_t* automaton = system_->newTemplate(name, templateSet_, parameters_);
    // The depth is taken before the frame is pushed, so it describes the scopes outside the
    // template.
    templates_.push_back(OpenTemplate{automaton, scopeDepth()});
    pushScope(automaton->frame);
    // Both were handed to the template above; fresh scopes keep them out of the next declaration.
    templateSet_ = scope_t::create();
    parameters_ = scope_t::create();
}

void SystemBuilder::procEnd() { closeTemplate(); }

// ---- locations --------------------------------------------------------------

void SystemBuilder::procState(const char* name, bool hasInvariant) {
    automaton_t* automaton = getCurrentTemplate();
    if (automaton == nullptr) throw Bug("Location %s outside a template", name);
    // Popped only when the parser announced an invariant; otherwise the top of the stack would
    // belong to something else.
    const expression_t invariant = hasInvariant ? popExpression() : expression_t();
    system_->newLocation(automaton, name, invariant);
}

// The first of two conflicting marks stays. A location marked committed and then urgent carries
// COMMITTED when the second call arrives, so the conflict is reported and the type is left as it
// was.
void SystemBuilder::markLocation(const char* name, int32_t flag, int32_t conflicting, const char* conflict) {
    symbolref_t location;
    if (!resolveName(name, location) || !isLocation(location)) {
        reportError("Location expected");
        return;
    }
    const typedesc_t type = location.getType();
    if (type.hasPrefix(conflicting)) {
        reportError(conflict);
        return;
    }
    location.setType(type.setPrefix(true, flag));
}

void SystemBuilder::procStateCommit(const char* name) {
    markLocation(name, prefix_t::COMMITTED, prefix_t::URGENT, "States cannot be committed and urgent at the same time");
}

void SystemBuilder::procStateUrgent(const char* name) {
    markLocation(name, prefix_t::URGENT, prefix_t::COMMITTED, "States cannot be committed and urgent at the same time");
}

void SystemBuilder::procStateWinning(const char* name) {
    markLocation(name, prefix_t::WINNING, prefix_t::LOSING, "States cannot be winning and losing at the same time");
}

void SystemBuilder::procStateLosing(const char* name) {
    markLocation(name, prefix_t::LOSING, prefix_t::WINNING, "States cannot be winning and losing at the same time");
}

// A later call replaces the initial location set by an earlier one.
void SystemBuilder::procStateInit(const char* name) {
    symbolref_t location;
    // A location is only in sight inside its template's frame.
    if (!resolveName(name, location) || !isLocation(location) || templates_.empty()) {
        throw TypeException("Location expected");
    }
    templates_.back().automaton->initial = location;
}

// ---- edges --------------------------------------------------------------------

void SystemBuilder::procEdgeBegin(const char* from, const char* to, bool control) {
    // Both ends are resolved before anything is closed or created, so a bad name throws without
    // leaving a half-built edge.
    symbolref_t source;
    if (!resolveName(from, source) || !isLocation(source) || templates_.empty()) {
        throw TypeException("No such location (source)");
    }
    symbolref_t target;
    if (!resolveName(to, target) || !isLocation(target)) throw TypeException("No such location (destination)");
    // An edge whose end a syntax error skipped is over, and so is a function
    // whose end it skipped.
    closeEdge();
    closeFunction();
    restoreFrameDepth();

    OpenTemplate& open = templates_.back();
    transition_t* edge = system_->newEdge(open.automaton, source, target, control);
    // The constant 1 is a guard that always holds and an update that changes nothing. They stand
    // for the parts an edge leaves out, and procGuard and procUpdate overwrite them.
    edge->guard = makeConstant(1);
    edge->update = makeConstant(1);
    // A child of the template's frame, pushed below so that the select names are in sight of the
    // edge's other expressions. The depth is recorded before that push.
    edge->select = scope_t::createChild(scopes_.back());
    open.edge = edge;
    open.edgeScopeDepth = scopeDepth();
    pushScope(edge->select);
}

void SystemBuilder::procEdgeEnd(const char*, const char*) { closeEdge(); }

void SystemBuilder::procSelect(const char* name) {
    const typedesc_t type = typeFragments_[0].type;
    // Popped before the edge is looked up, so the type stack stays level even when there is no
    // edge to add to.
    typeFragments_.pop();
    transition_t* edge = getCurrentEdge();
    if (edge == nullptr) return;
    requireRangedScalar(type);
    edge->select.addSymbol(name, type, nullptr);
}

void SystemBuilder::procGuard() {
    // As in the update and synchronisation callbacks, the expression is popped whether or not an
    // edge is open, or it would stay behind for a later construct.
    const expression_t guard = popExpression();
    if (transition_t* edge = getCurrentEdge()) edge->guard = guard;
}

void SystemBuilder::procUpdate() {
    const expression_t update = popExpression();
    if (transition_t* edge = getCurrentEdge()) edge->update = update;
}

void SystemBuilder::procSync(int direction) {
    const expression_t channel = popExpression();
    if (transition_t* edge = getCurrentEdge()) edge->sync = expression_t::createSync(span_, channel, direction);
}

// ---- instances and the system line ------------------------------------------------

void SystemBuilder::instantiationBegin(const char* name, const char* templateName) {
    // These checks run before the arguments are parsed. A name already in use is only recorded,
    // but an unknown or unsuitable template throws.
    if (scopes_.back().getIndexOf(name) != -1) reportError("Identifier defined multiple times");
    symbolref_t symbol;
    if (!resolveName(templateName, symbol)) throw TypeException("Unknown identifier");
    if (symbol.getType().getBase() != typedesc_t::TEMPLATE) throw TypeException("Not a template: %s", templateName);
}

void SystemBuilder::instantiationEnd(const char* name, const char* templateName, int argCount) {
    symbolref_t symbol;
    // Silent because instantiationBegin has already refused such a name. The type test also guards
    // the cast of the symbol's data to an automaton below.
    if (!resolveName(templateName, symbol) || symbol.getType().getBase() != typedesc_t::TEMPLATE) return;
    // Must precede the cast: as a size_t, -1 would become a huge count.
    if (argCount < 0) throw Bug("instantiation with %d arguments", argCount);
    auto count = static_cast<size_t>(argCount);
    fragments_.require(count);

    const scope_t parameters = symbol.getType().getParameters();
    const size_t expected = parameters.getSize();
    // The instance is still made, with the given arguments bound to the leading parameters and the
    // rest left without an entry.
    if (count < expected) reportError("Too few arguments");
    if (count > expected) {
        reportError("Too many arguments");
        // The surplus arguments are the last ones and lie on top. With 2 parameters and 3
        // arguments one is popped and count becomes 2.
        fragments_.pop(count - expected);
        count = expected;
    }
    instantiation_t* instance =
        system_->newInstance(name, static_cast<automaton_t*>(symbol.getData()));
    // Arguments come off the stack last first, so the loop runs backwards: with two, i = 2 fills
    // parameter 1 and i = 1 fills parameter 0. Counting down to 1 keeps the unsigned index from
    // wrapping, and a count of 0 skips the loop.
    for (size_t i = count; i > 0; --i) {
        instance->arguments[parameters.getSymbol(static_cast<uint32_t>(i - 1))] = popExpression();
    }
}

void SystemBuilder::process(const char* name) {
    symbolref_t symbol;
    // Only the name's existence is tested here, not what kind of symbol it is.
    if (!resolveName(name, symbol)) throw TypeException("No such process: %s", name);
    system_->newProcess(symbol);
}

}  // namespace VORN
