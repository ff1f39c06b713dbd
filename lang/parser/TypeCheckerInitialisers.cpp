/*
 * Checks an initialiser against the type it must fill and returns the expression to use in its
 * place, with brace lists rebuilt to carry the target type. One recursive method does the work:
 * arrays recurse for each cell, records for each field, and integers and booleans end the
 * recursion. A mismatch of shape throws an InitialiserException, which abandons the whole nested
 * fit, while faults in single elements of a record list are reported directly. Sizes and ranges
 * are evaluated over the system's constant valuation.
 */
#include <vector>

#include "lang/parser/TypeChecker.h"

namespace VORN {

namespace {

// The name an element of a brace list was given, empty when none: the
// list's own record type holds one field per element.
std::string elementName(const expression_t& list, uint32_t index) {
    // An index past the last field yields an empty name, the same answer as for an element written
    // without one.
    const scope_t names = list.getType().getRecordFields();
    return index < names.getSize() ? names.getSymbol(index).getName() : std::string();
}

}  // namespace

expression_t TypeChecker::fitInitialiser(const typedesc_t& type, const expression_t& initialiser) {
    const typedesc_t kind = type.getBase();

    if (kind == typedesc_t::ARRAY) {
        if (initialiser.getKind() != kind_t::LIST) throw InitialiserException(initialiser, "Invalid array initialiser");
        const typedesc_t size = type.getArraySize();
        if (size.getBase() != typedesc_t::INT) {
            throw InitialiserException(initialiser, "Arrays of scalarsets cannot have initialisers");
        }
        intrange_t range;
        try {
            Interpreter interpreter(system->getConstantValuation());
            range = interpreter.evaluateRange(size.getRange());
        } catch (const InterpreterFault&) {
            // The size is in error, reported with the type.
            return initialiser;
        } catch (const InterpreterException&) {
            throw InitialiserException(initialiser, "Arrays with parameterized size cannot have an initialiser");
        }
        // Compared as an unsigned number: a size below zero is never
        // exceeded, only missed.
        const auto cells = static_cast<uint32_t>(int64_t{range.upper} - range.lower + 1);
        // For a size of int[0,3], cells is 3 - 0 + 1 = 4, so three elements are missing one and
        // five are excess. The bounds are subtracted in 64 bits because far-apart 32-bit bounds
        // would overflow.
        const uint32_t count = initialiser.operandCount();
        if (count > cells) throw InitialiserException(initialiser, "Excess elements in array initialiser");
        std::vector<expression_t> elements;
        elements.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (!elementName(initialiser, i).empty()) {
                throw InitialiserException(initialiser[i], "Unknown field specified in initialiser");
            }
            elements.push_back(fitInitialiser(type.getSub(), initialiser[i]));
        }
        if (count < cells) throw InitialiserException(initialiser, "Missing fields in initialiser");
        return expression_t::createNary(initialiser.getPosition(), kind_t::LIST, elements, type);
    }

    if (kind == typedesc_t::BOOL || kind == typedesc_t::INT) {
        if (!fitsValue(initialiser)) throw InitialiserException(initialiser, "Invalid initialiser");
        // A type without bounds skips this test. With int[0,5], a constant 7 is refused, while a
        // value the interpreter cannot evaluate passes unchecked.
        if (kind == typedesc_t::INT && !type.getRange().first.empty()) {
            bool outOfRange = false;
            try {
                Interpreter interpreter(system->getConstantValuation());
                const int32_t value = interpreter.evaluate(initialiser);
                outOfRange = !interpreter.evaluateRange(type.getRange()).contains(value);
            } catch (const InterpreterException&) {
                // Not known before the model runs.
            }
            if (outOfRange) throw InitialiserException(initialiser, "Initialiser is out of range");
        }
        return initialiser;
    }

    if (kind == typedesc_t::RECORD) {
        const scope_t fields = type.getRecordFields();
        // A value that already has this record type, such as another variable of it, is taken
        // whole; otherwise a brace list is required.
        if (hasRecordType(initialiser) && initialiser.getType().getRecordFields() == fields) return initialiser;
        if (initialiser.getKind() != kind_t::LIST) {
            throw InitialiserException(initialiser, "Invalid initialiser for struct");
        }
        const uint32_t fieldCount = fields.getSize();
        std::vector<expression_t> slots(fieldCount);
        uint32_t position = 0;
        // The position advances with each element, and a name moves it. For fields a, b, c the
        // list {b: 1, 2} puts 1 in b and 2 in c; a stays empty and the list is incomplete.
        for (uint32_t i = 0; i < initialiser.operandCount(); ++i, ++position) {
            const expression_t& element = initialiser[i];
            const std::string name = elementName(initialiser, i);
            if (!name.empty()) {
                const int32_t named = fields.getIndexOf(name);
                if (named < 0) {
                    reportError(element, "Unknown field");
                    break;
                }
                position = static_cast<uint32_t>(named);
            }
            if (position >= fieldCount) {
                reportError(element, "Excess elements in intialiser");
                break;
            }
            // An empty slot marks a field not yet given, so the first initialiser of a field wins
            // and a repeat is only reported.
            if (slots[position].empty()) {
                slots[position] = fitInitialiser(fields.getSymbol(position).getType(), element);
            } else {
                reportError(element, "Multiple initialisers for field");
            }
        }
        for (const expression_t& slot : slots) {
            if (slot.empty()) throw InitialiserException(initialiser, "Incomplete initialiser");
        }
        // The operands now stand in the order the fields are declared, whatever order the source
        // named them in.
        return expression_t::createNary(initialiser.getPosition(), kind_t::LIST, slots, type);
    }

    throw InitialiserException(initialiser, "Invalid initialiser");
}

}  // namespace VORN
