#pragma once

// Visitors over the compiled model, its run-time expressions and its state
// formulas. The visited objects decide the order of a walk in their `accept`
// (parts first, the composite itself last); a visitor only reacts, and every
// operation has an empty default so that a visitor overrides what it needs.

// The `deadlock` atom and its negation are state formulas of the search,
// which builds them on its successor filters; the visitor only names them.
namespace search {
class CDDDeadlockExpr;
class NotDeadlockExpr;
}  // namespace search

namespace model {

class System;
class Process;
class ControlState;
class Edge;
class Expression;
class Product;
class CommaExpression;
class Constant;
class NotExpression;
class ClockExpr;
class AndExpr;
class OrExpr;
class TCTLExpressionAdaptor;

class ModelVisitor {
public:
    virtual ~ModelVisitor() = default;
    virtual void visitSystem(System*) {}
    virtual void visitProcess(Process*) {}
    virtual void visitControlState(ControlState*) {}
    virtual void visitEdge(Edge*) {}
};

// An element of the compiled model that a ModelVisitor can walk.
class ModelElement {
public:
    virtual ~ModelElement() = default;
    virtual void accept(ModelVisitor* visitor) = 0;
};

class ExpressionVisitor {
public:
    virtual ~ExpressionVisitor() = default;
    virtual void visitProduct(Product*) {}
    virtual void visitCommaExpression(CommaExpression*) {}
    virtual void visitConstant(Constant*) {}
    // Two slots kept free for expression kinds the runtime model does not
    // build; no expression calls them.
    virtual void visitReservedFirst(Expression*) {}
    virtual void visitReservedSecond(Expression*) {}
    virtual void visitNotExpression(NotExpression*) {}
};

class TCTLVisitor {
public:
    virtual ~TCTLVisitor() = default;
    virtual void visitCDDDeadlockExpr(search::CDDDeadlockExpr*) {}
    virtual void visitNotDeadlockExpr(search::NotDeadlockExpr*) {}
    virtual void visitClockExpr(ClockExpr*) {}
    virtual void visitAndExpr(AndExpr*) {}
    virtual void visitOrExpr(OrExpr*) {}
    virtual void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) {}
};

}  // namespace model
