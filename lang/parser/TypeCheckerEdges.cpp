#include "lang/parser/TypeChecker.h"
#include "lang/parser/TypeCheckerSupport.h"

namespace VORN {

void TypeChecker::onEdge(transition_t& edge) {
    // Select variables are constants of the edge that get their values only
    // while the model runs: they cannot be assigned, and no bound may use
    // them.
    NameBinding valueless(valuelessNames_);
    NameBinding readOnly(readOnlyNames_);
    const scope_t& select = edge.select;
    for (uint32_t i = 0; i < select.getSize(); ++i) {
        valueless.bind(select.getSymbol(i));
        readOnly.bind(select.getSymbol(i));
    }
    for (uint32_t i = 0; i < select.getSize(); ++i) validateType(select.getSymbol(i).getType(), false);

    const expression_t& guard = edge.guard;
    if (!guard.empty() && typeExpression(guard)) {
        if (!fitsGuard(guard)) {
            reportError(guard, "Expression of type " + guard.getType().toString() + " cannot be used as a guard");
        } else if (!isEffectFree(guard)) {
            reportError(guard, "Guard must be side effect free");
        } else {
            checkClockBounds(guard);
        }
    }

    const expression_t& sync = edge.sync;
    if (!sync.empty() && typeExpression(sync)) {
        const expression_t& channel = sync[0];
        const typedesc_t type = channel.getType();
        // A guard that failed to type counts as a clock guard: nothing says
        // it is not one.
        const bool clockGuard = !guard.empty() && !fitsValue(guard);
        if (type.getBase() != typedesc_t::CHANNEL) {
            reportError(channel, "Channel expected");
        } else if (!isEffectFree(sync)) {
            reportError(sync, "Synchronisation must be side effect free");
        } else if (type.hasPrefix(prefix_t::URGENT) && clockGuard) {
            reportError(sync, "Clock guards are not allowed on urgent edges");
        } else if (type.hasPrefix(prefix_t::BROADCAST) && sync.getSync() == 0 && clockGuard) {
            reportError(sync, "Clock guards are not allowed on broadcast receivers");
        }
    }

    const expression_t& update = edge.update;
    if (update.empty() || !typeExpression(update)) return;
    if (!isUpdateKind(update.getType().getBase())) reportError(update, "Invalid assignment expression");
    // The constant 1 is what an edge without an update holds.
    if (update.getKind() == kind_t::CONSTANT && update.getValue() == 1) return;
    if (isEffectFree(update)) reportWarning(update, "Expression does not have any effect");
}

}  // namespace VORN
