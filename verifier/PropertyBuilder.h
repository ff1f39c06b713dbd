#pragma once

// The property builder turns the text of one verification request into
// property entries: the parser drives it like any builder, and at the end
// of every property `property` wraps the operands in the quantifier, checks
// the result, records an entry and compiles its state formula.
//
// A request's mistakes never outlive it: the builder marks the model
// record's error and warning lists when it is made, judges its properties
// only by what was recorded after the mark, and takes those records out
// again (forgetRequestRecords, and at the latest when it is destroyed), so
// that the record is as it was after loading. The same goes for the
// request's entries in the record's position table and, once no formula of
// it is held any more, for its code in the program: a model that is checked
// for hours keeps the size it had after loading.

#include <cstddef>
#include <string>
#include <vector>

#include "base/Object.h"
#include "lang/Expression.h"
#include "lang/ExpressionBuilder.h"
#include "lang/Positions.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/parser/TypeChecker.h"
#include "verifier/PropertyEntry.h"

namespace compiler {
class Compiler;
}

namespace verifier {

class PropertyBuilder : public VORN::ExpressionBuilder, public base::Object {
public:
    // Over the compiler's model record. The marks are taken before the
    // embedded type checker types the before- and after-updates (which may
    // record findings of their own). Code of earlier requests that nothing
    // runs any more is erased first.
    explicit PropertyBuilder(const base::Handle<compiler::Compiler>& compiler);
    // Takes the request's records out of the model record, as
    // forgetRequestRecords does, and erases the request's code when none of
    // its formulas is held any more (the caller lets them go first).
    ~PropertyBuilder() override;

    // Clears the entries, then parses the text as a list of properties;
    // the parser's answer (0, or -1 after an error). Mistakes of the text are
    // recorded in the model record (see requestErrors), faults of the text
    // the compiler meets among them (see recordTextFault: a clock bound out
    // of range, a failing compile-time evaluation), and so is an operand too
    // large (model::FormulaTooLarge), at the property. Throws what the
    // compiler throws for any other limit it meets (RuntimeError) and
    // TypeException "Model text too large".
    int parse(const std::string& text);

    // Empties the entry list.
    void clear() { entries_.clear(); }

    // The entries, in the order the properties were parsed. An entry exists
    // only for a property parsed while no error of this request was
    // recorded.
    const std::vector<PropertyEntry>& getProperties() const { return entries_; }

    // The number of errors recorded in the model record since the builder
    // was made: this request's.
    size_t requestErrorCount() const;
    // The first of them; null when there is none.
    const VORN::diagnostic_t* firstRequestError() const;

    // Cuts the model record's error and warning lists and its position
    // table back to their length at the mark. Safe to call more than once.
    void forgetRequestRecords();

    // The grammar's end-of-property callback (kind 60 E<>, 61 E[], 62 A<>,
    // 63 A[], 64 leads-to). Bug "Invalid property type" for any other kind;
    // TypeException "Cannot handle deadlock predicate in E[], A<> and -->
    // formula" when E[], A<> or leads-to contains `deadlock`.
    void property(int kind) override;

    bool isPropertyBuilder() const override { return true; }

private:
    base::Handle<compiler::Compiler> compiler_;
    size_t errorMark_;
    size_t warningMark_;
    size_t positionMark_;
    std::vector<PropertyEntry> entries_;
    VORN::TypeChecker typeChecker_;
};

// True when the expression is, or holds at any depth, a `deadlock`
// predicate.
bool containsDeadlock(const VORN::expression_t& expression);

}  // namespace verifier
