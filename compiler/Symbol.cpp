#include "compiler/Symbol.h"

#include <iostream>

#include "lang/Declarations.h"
#include "lang/Statement.h"
#include "lang/TimedAutomataSystem.h"
#include "model/RuntimeError.h"

using namespace model;

using VORN::prefix_t;
using VORN::typedesc_t;

namespace compiler {

typedesc_t elementBase(typedesc_t type) {
    while (type.getBase() == typedesc_t::ARRAY) type = type.getSub();
    return type;
}

namespace {

bool isScalarBase(const typedesc_t& base) {
    return base == typedesc_t::INT || base == typedesc_t::BOOL || base == typedesc_t::CLOCK ||
           base == typedesc_t::CHANNEL || base == typedesc_t::LOCATION || base == typedesc_t::SCALAR;
}

}  // namespace

typedesc_t copyPrefixes(const typedesc_t& from, const typedesc_t& to) {
    typedesc_t result = to;
    if (from.hasPrefix(prefix_t::CONSTANT)) result = result.setPrefix(true, prefix_t::CONSTANT);
    if (from.hasPrefix(prefix_t::META)) result = result.setPrefix(true, prefix_t::META);
    return result;
}

void refuseDifferingElements(const Symbol& array) {
    // Inner levels are element nodes without a name of their own; the
    // layouts of inner levels are copies of those that carry the name on.
    const Symbol* named = &array;
    while (named->name.empty() && named->parent() != nullptr) named = named->parent();
    throw RuntimeError("Elements of process array %s differ in layout", named->name.c_str());
}

Symbol* Symbol::elementLayout(int64_t index) const {
    if (index < lower || index > upper) return nullptr;
    const auto position = static_cast<size_t>(index - lower);
    return position < elementLayouts.size() ? elementLayouts[position].get() : nullptr;
}

void Symbol::setSymbol(const VORN::symbolref_t& symbol) {
    symbol_ = symbol;
    if (parent_ != nullptr && !symbol.empty()) parent_->childBySymbol_.emplace(symbol, this);
}

Symbol* Symbol::addChild(const std::string& childName, const typedesc_t& childType) {
    base::Handle<Symbol> child(new Symbol());
    child->name = childName;
    child->type = childType;
    child->parent_ = this;
    children_.push_back(child);
    return child.get();
}

// The first matching case makes the node:
// 1. a reference: the node, with one child describing the referenced value;
// 2. int, bool, clock, channel, location or scalar: a leaf;
// 3. an array: the node, with one unnamed element node carrying the same
//    data and the array's constant and meta prefixes;
// 4. a record: the node, with one child per field (prefixes copied);
// 5. a process: the node, with one child per member of its template's frame
//    (template-set symbols, parameters, then the template's declarations and
//    locations); a member the process gives an argument for gets it as
//    initialiser;
// 6. a function: the node, with "return value", then the parameters and
//    locals found by walking its body;
// 7. void: a node is added, but the answer is null;
// 8. anything else (type names, templates, instances): nothing.
// After cases 1 to 4, a node with data whose element base is int, record,
// bool or scalar takes the initialiser of its variable declaration record.
Symbol* Symbol::addDeclaration(const std::string& declarationName, const typedesc_t& declarationType,
                               void* declarationData) {
    const typedesc_t base = declarationType.getBase();
    Symbol* node = nullptr;
    if (declarationType.hasPrefix(prefix_t::REFERENCE)) {
        node = addChild(declarationName, declarationType);
        node->isReference = true;
        node->addDeclaration(declarationName, declarationType.setPrefix(false, prefix_t::REFERENCE), nullptr);
        node->data = declarationData;
    } else if (isScalarBase(base)) {
        node = addChild(declarationName, declarationType);
        node->data = declarationData;
    } else if (base == typedesc_t::ARRAY) {
        node = addChild(declarationName, declarationType);
        node->data = declarationData;
        node->addDeclaration(std::string(), copyPrefixes(declarationType, declarationType.getSub()), declarationData);
    } else if (base == typedesc_t::RECORD) {
        node = addChild(declarationName, declarationType);
        node->data = declarationData;
        const VORN::scope_t fields = declarationType.getRecordFields();
        for (uint32_t i = 0; i < fields.getSize(); ++i) {
            const VORN::symbolref_t field = fields.getSymbol(i);
            Symbol* fieldNode =
                node->addDeclaration(field.getName(), copyPrefixes(declarationType, field.getType()), field.getData());
            if (fieldNode != nullptr) {
                fieldNode->id = static_cast<int32_t>(i);
                fieldNode->setSymbol(field);
            }
        }
    } else if (base == typedesc_t::PROCESS) {
        node = addChild(declarationName, declarationType);
        node->data = declarationData;
        auto* process = static_cast<VORN::instantiation_t*>(declarationData);
        const VORN::scope_t members = process != nullptr && process->automaton != nullptr
                                          ? process->automaton->frame
                                          : declarationType.getFrame();
        for (uint32_t i = 0; i < members.getSize(); ++i) {
            const VORN::symbolref_t member = members.getSymbol(i);
            Symbol* memberNode = node->addDeclaration(member.getName(), member.getType(), member.getData());
            if (memberNode == nullptr) continue;
            memberNode->id = static_cast<int32_t>(i);
            memberNode->setSymbol(member);
            if (process == nullptr) continue;
            auto argument = process->arguments.find(member);
            if (argument != process->arguments.end()) {
                memberNode->hasArgument = true;
                memberNode->initialisable = true;
                memberNode->initialiser = argument->second;
            }
        }
        return node;
    } else if (base == typedesc_t::FUNCTION) {
        node = addChild(declarationName, declarationType);
        node->data = declarationData;
        node->addDeclaration("return value", declarationType.getReturnType(), nullptr);
        auto* function = static_cast<VORN::funcdecl_t*>(declarationData);
        if (function != nullptr && function->body) function->body->accept(*node);
        return node;
    } else if (base == typedesc_t::VOID) {
        addChild(declarationName, declarationType);
        return nullptr;
    } else {
        return nullptr;
    }

    if (node->data != nullptr) {
        const typedesc_t element = elementBase(declarationType).getBase();
        if (element == typedesc_t::INT || element == typedesc_t::RECORD || element == typedesc_t::BOOL ||
            element == typedesc_t::SCALAR) {
            node->initialisable = true;
            node->initialiser = static_cast<VORN::vardecl_t*>(node->data)->initialiser;
        }
    }
    return node;
}

void Symbol::build(const VORN::scope_t& scope) {
    for (uint32_t i = 0; i < scope.getSize(); ++i) {
        const VORN::symbolref_t symbol = scope.getSymbol(i);
        Symbol* node = addDeclaration(symbol.getName(), symbol.getType(), symbol.getData());
        if (node != nullptr) {
            node->id = static_cast<int32_t>(i);
            node->setSymbol(symbol);
        }
    }
}

Symbol* Symbol::find(const VORN::symbolref_t& wanted) const {
    for (const Symbol* scope = this; scope != nullptr; scope = scope->parent_) {
        auto found = scope->childBySymbol_.find(wanted);
        if (found != scope->childBySymbol_.end()) return found->second;
    }
    return nullptr;
}

Symbol* Symbol::getChild(int32_t childId) const {
    for (const base::Handle<Symbol>& child : children_)
        if (child->id == childId) return child.get();
    return nullptr;
}

uint32_t Symbol::getOffset() const {
    uint32_t absolute = 0;
    for (const Symbol* node = this; node != nullptr; node = node->parent_) absolute += node->offset;
    return absolute;
}

void Symbol::setOffset(uint32_t absolute) { offset = parent_ != nullptr ? absolute - parent_->getOffset() : absolute; }

void Symbol::dump(const std::string& prefix) const { dump(std::cout, prefix); }

void Symbol::dump(std::ostream& out, const std::string& prefix) const {
    out << prefix << "name: '" << name << "', array: " << lower << " to " << upper << ", size: " << size
        << ", offset: " << offset << ", ref: " << (isReference ? 1 : 0) << ", type: " << type.toString() << '\n';
    const std::string childPrefix = prefix + "    ";
    for (const base::Handle<Symbol>& child : children_) child->dump(out, childPrefix);
}

int Symbol::visitBlockStatement(VORN::BlockStatement& block) {
    build(block.frame);
    return AbstractStatementVisitor::visitBlockStatement(block);
}

}  // namespace compiler
