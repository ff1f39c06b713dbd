// The slots and runtime edges of all processes, counted before any process
// is laid out, as the locations are: a template set of ten thousand
// processes each declaring a thousand slots, or one whose selects multiply
// its edges past the limit, is refused at once instead of after laying out
// and compiling processes up to the limit, for seconds and hundreds of
// megabytes.
//
// Sizes and select ranges may depend on the process: on its template-set
// indices and its arguments. They are evaluated for each process with the
// constant interpreter over the model's constants, the process's arguments
// and its indices. What the interpreter cannot evaluate counts as nothing,
// and a function as its entry, parameters and locals, without the
// temporaries of its calls: the counts are lower bounds, so they refuse only
// what laying the processes out would refuse as well, and the layout still
// checks every slot and edge it adds.

#include <algorithm>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerLimits.h"
#include "lang/Interpreter.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

// Counts saturate just above the largest limit.
constexpr uint64_t kSaturated = uint64_t{CompilerLimits::kMaxVariableSlots} + CompilerLimits::kMaxEdges + 1;

uint64_t saturatedSum(uint64_t a, uint64_t b) { return std::min(kSaturated, a + b); }
uint64_t saturatedProduct(uint64_t a, uint64_t b) {
    return a == 0 || b <= kSaturated / a ? std::min(kSaturated, a * b) : kSaturated;
}

// The slots of a variable of the type; 0 when the interpreter cannot size it.
uint64_t slotsOf(const typedesc_t& type, VORN::Interpreter& interpreter) {
    try {
        return static_cast<uint64_t>(interpreter.sizeOf(type));
    } catch (const VORN::InterpreterException&) {
        return 0;
    }
}

// The slots of a member of a process: a reference holds an address, a
// location and a function's entry take one, a function's parameters and
// declared locals (its children after "return value") theirs.
uint64_t memberSlots(const Symbol& member, VORN::Interpreter& interpreter) {
    if (member.isReference) return 1;
    const typedesc_t base = member.type.getBase();
    if (base == typedesc_t::LOCATION) return 1;
    if (base == typedesc_t::FUNCTION) {
        uint64_t slots = 1;
        const size_t parameters = member.type.getParameters().getSize();
        const auto& locals = member.children();
        for (size_t k = 1; k < locals.size(); ++k) {
            const Symbol& local = *locals[k];
            if (k > parameters && local.data == nullptr) continue;
            slots = saturatedSum(slots, local.isReference ? 1 : slotsOf(local.type, interpreter));
        }
        return slots;
    }
    return slotsOf(member.type, interpreter);
}

// The combinations of the edge's select values; 0 when a range cannot be
// evaluated or holds no value.
uint64_t combinationsOf(const VORN::transition_t& edge, VORN::Interpreter& interpreter) {
    uint64_t combinations = 1;
    for (uint32_t k = 0; k < edge.select.getSize(); ++k) {
        try {
            const VORN::intrange_t range = interpreter.evaluateRange(edge.select.getSymbol(k).getType().getRange());
            combinations = saturatedProduct(combinations, range.size());
        } catch (const VORN::InterpreterException&) {
            return 0;
        }
    }
    return combinations;
}

// The slots and the runtime edges one process takes at least, added to
// `slots` and `edges`; its constants, arguments and template-set indices
// are the interpreter's.
void countProcess(const Symbol& processNode, VORN::Interpreter& interpreter, uint64_t& slots, uint64_t& edges) {
    for (const base::Handle<Symbol>& member : processNode.children())
        slots = saturatedSum(slots, memberSlots(*member, interpreter));
    const auto* record = static_cast<const VORN::instantiation_t*>(processNode.data);
    if (record == nullptr || record->automaton == nullptr) return;
    for (const VORN::transition_t& edge : record->automaton->edges)
        edges = saturatedSum(edges, combinationsOf(edge, interpreter));
}

}  // namespace

void Compiler::requireRoomForProcesses() {
    uint64_t slots = variables_->size();
    uint64_t edges = 0;
    for (const VORN::instantiation_t& process : model_->getProcesses()) {
        const Symbol& declaration = *nodeOf(process.symbol);
        // The array levels (index ranges evaluated when the locations were
        // counted) and the process node below them, whose first members
        // are the template-set symbols.
        std::vector<const Symbol*> levels;
        const Symbol* node = &declaration;
        for (; node->type.getBase() == typedesc_t::ARRAY; node = node->firstChild()) levels.push_back(node);
        if (levels.size() > node->children().size()) throw Bug("Process %s lacks template-set members", node->name.c_str());
        if (std::any_of(levels.begin(), levels.end(), [](const Symbol* level) { return level->indexCount() == 0; }))
            continue;

        std::vector<int64_t> indices;
        for (const Symbol* level : levels) indices.push_back(level->lower);
        for (;;) {
            VORN::valuation_t valuation = process.arguments;
            for (size_t k = 0; k < levels.size(); ++k)
                valuation[node->children()[k]->symbol()] =
                    expression_t::createConstant({0, 0}, static_cast<int32_t>(indices[k]));
            VORN::Interpreter interpreter(model_->getConstantValuation());
            interpreter.addValuation(valuation);
            countProcess(*node, interpreter, slots, edges);
            if (slots > CompilerLimits::kMaxVariableSlots) refuseSlots();
            if (edges > CompilerLimits::kMaxEdges) refuseEdges();
            // The last index fastest, as the processes are compiled.
            size_t k = levels.size();
            while (k > 0 && indices[k - 1] == levels[k - 1]->upper) {
                indices[k - 1] = levels[k - 1]->lower;
                --k;
            }
            if (k == 0) break;
            ++indices[k - 1];
        }
    }
}


}  // namespace compiler
