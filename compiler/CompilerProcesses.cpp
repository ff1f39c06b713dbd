// Processes, locations and edges: every process declaration of the system
// line becomes one runtime Process per index combination, its members get
// their slots after everything laid out before, its locations become
// ControlStates with compiled invariants, and every edge record becomes one
// runtime Edge per combination of its select values.
//
// While a process is compiled its own node is the current node, so names in
// its initialisers, invariants, guards, updates and select ranges find its
// members first. The processes of an array share one element node; each is
// compiled while that node's offsets are its own, so every name inside it is
// right. From outside, where the element node's offsets are those of the
// last process, a member is found by index arithmetic when the processes
// laid out alike, and through the layout of the element the index names
// when they did not (ProcessArrayLayouts.cpp).

#include <algorithm>
#include <string>

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerLimits.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/ExpressionRewriting.h"
#include "model/RuntimeError.h"
#include "model/TCTLExpressionAdaptor.h"

using namespace model;
using base::Bug;

using VORN::expression_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

// One select variable of an edge and the values it runs through.
struct SelectValues {
    VORN::symbolref_t symbol;
    int32_t lower;
    int32_t upper;
    int32_t current;
};

const VORN::location_t& locationRecord(const Symbol& node) {
    if (node.data == nullptr) throw Bug("No location record for %s", node.name.c_str());
    return *static_cast<const VORN::location_t*>(node.data);
}

}  // namespace

void Compiler::compileProcess(const std::string& name, Symbol& node, std::vector<int32_t>& indexValues) {
    Symbol* const enclosing = currentSymbol_;
    node.setOffset(variables_->size());
    if (node.type.getBase() == typedesc_t::ARRAY) {
        const bool outermost = indexValues.empty();
        if (outermost) {
            processLayouts_.clear();
            processLayoutsDiffer_ = false;
        }
        // The index range was evaluated when the locations were counted.
        std::string elementName = name;
        for (int64_t index = node.lower; index <= node.upper; ++index) {
            elementName.resize(name.size());
            elementName += '[';
            elementName += std::to_string(index);
            elementName += ']';
            indexValues.push_back(static_cast<int32_t>(index));
            compileProcess(elementName, *node.firstChild(), indexValues);
            indexValues.pop_back();
        }
        node.size = variables_->size() - node.getOffset();
        if (outermost) describeElementLayouts(node);
    } else {
        compileProcessInstance(name, node, indexValues);
        node.size = variables_->size() - node.getOffset();
        if (!indexValues.empty()) noteProcessLayout(node);
    }
    setCurrentSymbol(enclosing);
}

void Compiler::compileProcessInstance(const std::string& name, Symbol& node, const std::vector<int32_t>& indexValues) {
    auto* record = static_cast<VORN::instantiation_t*>(node.data);
    if (record == nullptr || record->automaton == nullptr) throw Bug("No process record for %s", name.c_str());
    VORN::automaton_t& automaton = *record->automaton;
    setCurrentSymbol(&node);

    base::Handle<Process> process(new Process(static_cast<int>(automaton.locations.size()), name));
    process->setTemplateName(automaton.symbol.getName());
    system_->addProcess(process);

    // Members: the template-set symbols take the index values, parameters
    // their arguments, everything else its initialiser or defaults.
    Process::Parameters parameters;
    const std::string prefix = name + ".";
    for (size_t k = 0; k < node.children().size(); ++k) {
        Symbol& member = *node.children()[k];
        computeSize(member);
        if (k < indexValues.size()) {
            initialValues_.assign(1, indexValues[k]);
            nextInitialValue_ = 0;
            parameters.emplace_back(member.name, std::to_string(indexValues[k]));
        } else {
            if (member.hasArgument) parameters.emplace_back(member.name, member.initialiser.toString());
            collectInitialValues(member);
        }
        layoutSymbol(member, prefix);
    }
    process->setParameters(std::move(parameters));

    std::vector<base::Handle<Edge>> edges;
    int32_t number = 0;
    for (VORN::transition_t& edge : automaton.edges) compileEdgeRecord(edge, number++, *process, edges);
    process->setEdges(edges);

    const auto* initial = static_cast<const VORN::location_t*>(automaton.initial.getData());
    if (initial == nullptr) throw Bug("Template %s has no initial location", automaton.symbol.getName().c_str());
    process->setInitial(process->location(initial->index));
}

void Compiler::compileLocation(Symbol& node) {
    const VORN::location_t& location = locationRecord(node);
    const auto* process = node.parent() != nullptr ? static_cast<VORN::instantiation_t*>(node.parent()->data) : nullptr;
    if (process == nullptr || !system_ || system_->processCount() == 0)
        throw Bug("Location %s outside a process", node.name.c_str());
    Process& owner = system_->process(system_->processCount() - 1);
    const typedesc_t type = location.symbol.getType();
    ControlState* state =
        system_->locations().add(process->number, location.index, location.symbol.getName(),
                                 type.hasPrefix(VORN::prefix_t::COMMITTED), type.hasPrefix(VORN::prefix_t::URGENT));
    // The reservation counts every location of the model, so a full table
    // means the count and the templates disagree.
    if (state == nullptr) throw Bug("Location table full");
    if (location.invariant.empty())
        state->setInvariant(constantFormula(true), std::string());
    else
        state->setInvariant(compileTCTLExpression(location.invariant), location.invariant.toString(true));
    variables_->addLocation(owner.index(), state);
    owner.setLocation(location.index, state);
}

void Compiler::compileEdgeRecord(VORN::transition_t& record, int32_t number, Process& process,
                                 std::vector<base::Handle<Edge>>& edges) {
    auto addEdge = [&](const VORN::transition_t& compiled) {
        base::Handle<Edge> edge = compileEdge(compiled);
        edge->setNumber(number);
        edge->setSource(process.location(record.source->index));
        edge->setTarget(process.location(record.target->index));
        edges.push_back(edge);
    };

    const VORN::scope_t& select = record.select;
    if (select.getSize() == 0) {
        requireEdges(1);
        addEdge(record);
        return;
    }
    // Every range is evaluated and the combinations counted before the
    // first is compiled.
    std::vector<SelectValues> values;
    uint64_t combinations = 1;
    for (uint32_t k = 0; k < select.getSize(); ++k) {
        const VORN::symbolref_t symbol = select.getSymbol(k);
        const auto bounds = symbol.getType().getRange();
        const int32_t lower = evaluateConstant(bounds.first);
        const int32_t upper = evaluateConstant(bounds.second);
        values.push_back({symbol, lower, upper, lower});
        // Saturated above the limit, so the product never overflows.
        combinations = std::min(combinations * VORN::intrange_t(lower, upper).size(),
                                uint64_t{CompilerLimits::kMaxEdges} + 1);
    }
    // A select without values gives no edge: nothing could fire it.
    if (combinations == 0) return;
    requireEdges(combinations);

    VORN::transition_t copy = record;
    for (;;) {
        copy.guard = record.guard;
        copy.sync = record.sync;
        copy.update = record.update;
        for (const SelectValues& value : values) {
            copy.guard = substituteIdentifier(copy.guard, value.symbol, value.current);
            copy.sync = substituteIdentifier(copy.sync, value.symbol, value.current);
            copy.update = substituteIdentifier(copy.update, value.symbol, value.current);
        }
        addEdge(copy);
        // Like an odometer, the first select fastest.
        size_t k = 0;
        while (k < values.size() && values[k].current == values[k].upper) {
            values[k].current = values[k].lower;
            ++k;
        }
        if (k == values.size()) break;
        ++values[k].current;
    }
}

void refuseEdges() { throw RuntimeError("Too many edges (more than %u)", CompilerLimits::kMaxEdges); }

void Compiler::requireEdges(uint64_t more) {
    if (more > CompilerLimits::kMaxEdges - std::min<uint64_t>(edgeCount_, CompilerLimits::kMaxEdges)) refuseEdges();
    edgeCount_ += more;
}

base::Handle<Edge> Compiler::compileEdge(const VORN::transition_t& record) {
    base::Handle<Edge> edge(new Edge());
    const expression_t& guard = record.guard;
    const expression_t& update = record.update;
    const expression_t& sync = record.sync;

    const expression_t clockGuard = extractClockGuard(guard);
    TCTLExpressionHandle clockPart = clockGuard.empty() ? constantFormula(true) : compileTCTLExpression(clockGuard);
    ExpressionHandle discrete = guard.empty() ? ExpressionHandle(getConstant(1)) : makeExpression(guard);
    edge->setGuard(discrete, clockPart, guard.toString(true));

    const expression_t updateCode = update.empty() ? expression_t::createConstant({0, 0}, 1) : update;
    edge->setUpdate(makeProgramExpression(updateCode), update.toString(true));
    noteClockAssignments(update);

    std::set<int32_t> reads;
    std::set<int32_t> writes;
    analyser_->collectReads(guard, reads);
    analyser_->collectReads(sync, reads);
    analyser_->collectReads(update, reads);
    analyser_->collectWrites(update, writes);
    edge->setResets(variables_->getClockIndices(reads), variables_->getClockIndices(writes));
    edge->setVariables(variables_->getRegularIndices(reads), variables_->getRegularIndices(writes));

    if (sync.empty()) {
        edge->setSync(getConstant(0), {}, "tau");
    } else {
        std::set<PossibleIndex> channels;
        analyser_->collectPossibleIndex(sync[0], channels);
        std::set<int32_t> ids;
        collectChannelCodes(channels, ids);
        std::set<int> codes;
        const bool receives = sync.getSync() == 0;
        for (int32_t id : ids) codes.insert(receives ? -id : id);
        edge->setSync(makeExpression(sync), std::move(codes), sync.toString(true));
    }
    return edge;
}

void Compiler::collectChannelCodes(const std::set<PossibleIndex>& indices, std::set<int32_t>& out) const {
    for (const PossibleIndex& index : indices)
        out.insert(variables_->get(static_cast<int32_t>(index.address))->evaluate(nullptr));
}

}  // namespace compiler
