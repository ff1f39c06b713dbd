#pragma once

// The full names of the parts of a laid-out node: an array element is
// "<array>[<index>]", a record field "<record>.<field>". Both layouts (the
// declared leaves, and the static slots of functions) walk the parts with
// one growing name, extended for each part and restored after it.

#include <cstdint>
#include <string>

#include "base/Object.h"
#include "compiler/Symbol.h"

namespace compiler {

// Calls layOut(element node) once per index of the array node, from lower
// to upper, with fullName ending in "[index]" meanwhile. The element node is
// shared: its offset and size end as those of the last element.
template <class LayOut>
void forEachElement(Symbol& array, std::string& fullName, LayOut&& layOut) {
    Symbol& element = *array.firstChild();
    const size_t nameLength = fullName.size();
    for (int64_t index = array.lower; index <= array.upper; ++index) {
        fullName += '[';
        fullName += std::to_string(index);
        fullName += ']';
        layOut(element);
        fullName.resize(nameLength);
    }
}

// Calls layOut(field node) for each field of the record node in order, with
// fullName ending in ".field" meanwhile.
template <class LayOut>
void forEachField(Symbol& record, std::string& fullName, LayOut&& layOut) {
    const size_t nameLength = fullName.size();
    for (const base::Handle<Symbol>& field : record.children()) {
        fullName += '.';
        fullName += field->name;
        layOut(*field);
        fullName.resize(nameLength);
    }
}

}  // namespace compiler
