// Layout: every declared leaf gets its slots in the variable table, in
// declaration order, and its registration in the runtime tables.
//
// Sizes and element counts are computed in 64 bits and checked against the
// slot limit before they go into the 32-bit fields of the scope nodes, and
// before any initial value is collected or slot added, so that a model
// declaring billions of slots is refused at once instead of exhausting
// memory. Process declarations are laid out with their processes; here they
// are only counted, for the location limit.

#include <algorithm>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerLimits.h"
#include "compiler/LayoutNames.h"
#include "model/ControlState.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"

using namespace model;
using base::Bug;

using VORN::intrange_t;
using VORN::prefix_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

bool isProcessDeclaration(const Symbol& node) { return elementBase(node.type).getBase() == typedesc_t::PROCESS; }

bool isIntegerBase(const typedesc_t& base) { return base == typedesc_t::INT || base == typedesc_t::SCALAR; }

}  // namespace

void refuseSlots() { throw RuntimeError("Too many variable slots (more than %u)", CompilerLimits::kMaxVariableSlots); }

void Compiler::layoutGlobals() {
    // By index: laying out a function adds no global, but the vector must
    // not be walked by iterator while anything could append to it.
    for (size_t i = 0; i < root_->children().size(); ++i) {
        Symbol& node = *root_->children()[i];
        if (isProcessDeclaration(node)) continue;
        computeSize(node);
        collectInitialValues(node);
        layoutSymbol(node, std::string());
    }
}

int Compiler::countLocations() {
    constexpr uint64_t kTooMany = uint64_t{ControlStateVector::kMaxLocations} + 1;
    uint64_t total = 0;
    for (VORN::instantiation_t& process : model_->getProcesses()) {
        Symbol* node = root_->find(process.symbol);
        if (node == nullptr) throw Bug("No scope node for %s", process.symbol.getName().c_str());
        const uint64_t locations = process.automaton != nullptr ? process.automaton->locations.size() : 0;
        // Each factor is at most kTooMany, so nothing overflows before the
        // total saturates.
        total = std::min(kTooMany, total + processCount(*node) * std::min(locations, kTooMany));
    }
    if (total >= kTooMany)
        throw RuntimeError("Cannot handle systems with more than %d locations", ControlStateVector::kMaxLocations);
    return static_cast<int>(total);
}

uint64_t Compiler::processCount(Symbol& processNode) {
    constexpr uint64_t kTooMany = uint64_t{ControlStateVector::kMaxLocations} + 1;
    uint64_t count = 1;
    for (Symbol* level = &processNode; level->type.getBase() == typedesc_t::ARRAY; level = level->firstChild())
        count = std::min(kTooMany, count * static_cast<uint64_t>(evaluateIndexRange(*level)));
    return count;
}

int64_t Compiler::evaluateIndexRange(Symbol& arrayNode) {
    const auto bounds = arrayNode.type.getArraySize().getRange();
    arrayNode.lower = evaluateConstant(bounds.first);
    arrayNode.upper = evaluateConstant(bounds.second);
    return arrayNode.indexCount();
}

void Compiler::computeSize(Symbol& node) { requireSlots(sizeOf(node)); }

void Compiler::requireSlots(uint64_t slots) const {
    if (slots > CompilerLimits::kMaxVariableSlots - variables_->size()) refuseSlots();
}

uint64_t Compiler::sizeOf(Symbol& node) {
    uint64_t size = 0;
    const typedesc_t base = node.type.getBase();
    if (node.isReference) {
        sizeOf(*node.firstChild());
        size = 1;
    } else if (base == typedesc_t::RECORD) {
        for (const base::Handle<Symbol>& field : node.children()) {
            field->offset = static_cast<uint32_t>(size);
            size += sizeOf(*field);
            if (size > CompilerLimits::kMaxVariableSlots) refuseSlots();
        }
    } else if (base == typedesc_t::ARRAY) {
        const uint64_t elementSize = sizeOf(*node.firstChild());
        const uint64_t elements = static_cast<uint64_t>(evaluateIndexRange(node));
        // Elements are laid out one by one even when they take no slot.
        if (elements > CompilerLimits::kMaxVariableSlots) refuseSlots();
        size = elements * elementSize;
    } else if (node.children().empty()) {
        size = 1;
    } else {
        return node.size;  // processes and functions are sized as they are laid out
    }
    if (size > CompilerLimits::kMaxVariableSlots) refuseSlots();
    node.size = static_cast<uint32_t>(size);
    return size;
}

void Compiler::collectInitialValues(Symbol& node) {
    initialValues_.clear();
    nextInitialValue_ = 0;
    if (node.initialiser.empty()) {
        defaultValues(node, initialValues_);
        return;
    }
    const bool isAddress = evaluateValues(node.initialiser, initialValues_, node.isReference);
    if (node.isReference && !isAddress) {
        // The reference designates constants of its own, holding the values.
        // A bool one holds 0 or 1, as every bool slot does.
        const bool booleans = node.firstChild()->type.getBase() == typedesc_t::BOOL;
        requireSlots(initialValues_.size());
        const int32_t first = static_cast<int32_t>(variables_->size());
        for (int32_t value : initialValues_) variables_->addConstant(booleans && value != 0 ? 1 : value);
        initialValues_.assign(1, first);
    }
}

void Compiler::defaultValues(const Symbol& node, std::vector<int32_t>& out) {
    const typedesc_t base = node.type.getBase();
    if (!node.isReference && isIntegerBase(base)) {
        const intrange_t range = evaluateRange(node.type);
        out.push_back(range.contains(0) ? 0 : range.lower);
    } else if (!node.isReference && base == typedesc_t::RECORD) {
        for (const base::Handle<Symbol>& field : node.children()) defaultValues(*field, out);
    } else if (!node.isReference && base == typedesc_t::ARRAY) {
        // Every element has the same defaults: collected once, copied.
        const size_t first = out.size();
        defaultValues(*node.firstChild(), out);
        const size_t elementValues = out.size() - first;
        const int64_t elements = node.indexCount();
        out.reserve(first + static_cast<size_t>(elements) * elementValues);
        for (int64_t element = 1; element < elements; ++element)
            for (size_t k = 0; k < elementValues; ++k) out.push_back(out[first + k]);
        if (elements == 0) out.resize(first);
    } else {
        out.push_back(0);
    }
}

int32_t Compiler::nextValue() {
    if (nextInitialValue_ >= initialValues_.size()) throw Bug("Initial values exhausted");
    return initialValues_[nextInitialValue_++];
}

intrange_t Compiler::evaluateRange(const typedesc_t& type) {
    const auto bounds = type.getRange();
    if (bounds.first.empty() || bounds.second.empty()) return intrange_t(INT32_MIN, INT32_MAX);
    const int32_t lower = evaluateConstant(bounds.first);
    const int32_t upper = evaluateConstant(bounds.second);
    return intrange_t(lower, std::max(lower, upper));
}

void Compiler::layoutSymbol(Symbol& node, const std::string& prefix) {
    std::string fullName = prefix + node.name;
    leafRanges_.clear();
    layoutLeaves(node, fullName);
}

void Compiler::layoutLeaves(Symbol& node, std::string& fullName) {
    node.setOffset(variables_->size());
    const typedesc_t base = node.type.getBase();
    if (node.isReference) {
        variables_->addConstant(nextValue());
    } else if (base == typedesc_t::CLOCK) {
        variables_->addClock(ClockInfo::add(fullName));
    } else if (base == typedesc_t::CHANNEL) {
        variables_->addConstant(ChannelInfo::add(node.type.hasPrefix(prefix_t::URGENT),
                                                 node.type.hasPrefix(prefix_t::BROADCAST), fullName, 0));
    } else if (isIntegerBase(base)) {
        layoutInteger(node, fullName);
    } else if (base == typedesc_t::BOOL) {
        layoutBoolean(node, fullName);
    } else if (base == typedesc_t::RECORD) {
        forEachField(node, fullName, [&](Symbol& field) { layoutLeaves(field, fullName); });
    } else if (base == typedesc_t::ARRAY) {
        forEachElement(node, fullName, [&](Symbol& element) { layoutLeaves(element, fullName); });
    } else if (base == typedesc_t::LOCATION) {
        compileLocation(node);
    } else if (base == typedesc_t::FUNCTION) {
        compileFunction(node, fullName);
    }
    node.size = variables_->size() - node.getOffset();
}

void Compiler::layoutInteger(Symbol& node, const std::string& fullName) {
    const int32_t value = nextValue();
    if (node.type.hasPrefix(prefix_t::CONSTANT)) {
        variables_->addConstant(value);
        return;
    }
    // The elements of an array share their node, and with it their range:
    // evaluated once per layout.
    auto known = leafRanges_.find(&node);
    if (known == leafRanges_.end()) known = leafRanges_.emplace(&node, evaluateRange(node.type)).first;
    const intrange_t range = known->second;
    // An initial value outside the range moves to the nearer bound.
    const int32_t initial = std::max(range.lower, std::min(value, range.upper));
    if (node.type.hasPrefix(prefix_t::META))
        variables_->addMeta(VariableInfo::metas().add(fullName, range.lower, range.upper, initial));
    else
        variables_->addRegular(VariableInfo::integers().add(fullName, range.lower, range.upper, initial));
}

void Compiler::layoutBoolean(Symbol& node, const std::string& fullName) {
    const int32_t value = nextValue() != 0 ? 1 : 0;
    if (node.type.hasPrefix(prefix_t::CONSTANT))
        variables_->addConstant(value);
    else if (node.type.hasPrefix(prefix_t::META))
        variables_->addMeta(VariableInfo::metas().add(fullName, 0, 1, value));
    else
        variables_->addRegular(VariableInfo::integers().add(fullName, 0, 1, value));
}

}  // namespace compiler
