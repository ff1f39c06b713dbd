#include <typeinfo>

#include "model/ClockExpr.h"
#include "model/TCTLConnectives.h"

namespace model {

TCTLExpressionHandle conjoin(const TCTLExpressionHandle& a, const TCTLExpressionHandle& b) {
    // The class test needs both operands; say so the way a test of a null
    // operand's class would.
    if (!a || !b) throw std::bad_typeid();
    if (typeid(*a) == typeid(ClockExpr) && typeid(*b) == typeid(ClockExpr)) {
        auto* first = static_cast<ClockExpr*>(a.get());
        first->append(static_cast<const ClockExpr*>(b.get())->constraints());
        return a;
    }
    return new AndExpr(a, b);
}

}  // namespace model
