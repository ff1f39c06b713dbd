#include "lang/Type.h"

#include "lang/Expression.h"
#include "lang/Printing.h"
#include "lang/Symbol.h"

namespace VORN {

class TypeNode : public CountedNode {
public:
    TypeNode() = default;

    // A built-in base type: its own base. Counted twice, for that base and
    // for the typedesc_t constant that names it, so that no handle ever
    // brings the count to zero.
    struct Builtin {};
    constexpr explicit TypeNode(Builtin) : CountedNode(2), base(this, typedesc_t::Adopt()) {}

    // Fields are released from the last to the first: upper, lower, size,
    // frame, sub, base.
    int32_t prefix = 0;
    typedesc_t base;
    typedesc_t sub;
    scope_t frame;
    typedesc_t size;
    expression_t lower;
    expression_t upper;
};

constexpr typedesc_t::typedesc_t(TypeNode* node, Adopt adopt) : CountedHandle(node, adopt) {}

typedesc_t::typedesc_t(TypeNode* node, Share share) : CountedHandle(node, share) {}

namespace {

constexpr int kBuiltinCount = 22;

// The built-in nodes are constant-initialised, so a dynamic initialiser in
// any other file can already copy them, and they are never destroyed: a
// union member's destructor only runs when asked to.
union BuiltinType {
    constexpr BuiltinType() : node(TypeNode::Builtin()) {}
    ~BuiltinType() {}
    TypeNode node;
};

// The explicit "= {}" matters: GCC 12 leaves a default-initialised constinit
// array of this union zero-filled without a word.
constinit BuiltinType builtins[kBuiltinCount] = {};

}  // namespace

constinit const typedesc_t typedesc_t::INT(&builtins[0].node, Adopt());
constinit const typedesc_t typedesc_t::BOOL(&builtins[1].node, Adopt());
constinit const typedesc_t typedesc_t::CLOCK(&builtins[2].node, Adopt());
constinit const typedesc_t typedesc_t::CHANNEL(&builtins[3].node, Adopt());
constinit const typedesc_t typedesc_t::SCALAR(&builtins[4].node, Adopt());
constinit const typedesc_t typedesc_t::RECORD(&builtins[5].node, Adopt());
constinit const typedesc_t typedesc_t::ARRAY(&builtins[6].node, Adopt());
constinit const typedesc_t typedesc_t::FUNCTION(&builtins[7].node, Adopt());
constinit const typedesc_t typedesc_t::TEMPLATE(&builtins[8].node, Adopt());
constinit const typedesc_t typedesc_t::PROCESS(&builtins[9].node, Adopt());
constinit const typedesc_t typedesc_t::INSTANCE(&builtins[10].node, Adopt());
constinit const typedesc_t typedesc_t::LOCATION(&builtins[11].node, Adopt());
constinit const typedesc_t typedesc_t::TYPEDEF(&builtins[12].node, Adopt());
constinit const typedesc_t typedesc_t::VOID(&builtins[13].node, Adopt());
constinit const typedesc_t typedesc_t::CONSTRAINT(&builtins[14].node, Adopt());
constinit const typedesc_t typedesc_t::GUARD(&builtins[15].node, Adopt());
constinit const typedesc_t typedesc_t::INVARIANT(&builtins[16].node, Adopt());
constinit const typedesc_t typedesc_t::INVARIANT_WITH_RATE(&builtins[17].node, Adopt());
constinit const typedesc_t typedesc_t::DIFF(&builtins[18].node, Adopt());
constinit const typedesc_t typedesc_t::RATE(&builtins[19].node, Adopt());
constinit const typedesc_t typedesc_t::COST(&builtins[20].node, Adopt());
constinit const typedesc_t typedesc_t::UNKNOWN(&builtins[21].node, Adopt());

// ---- accessors -------------------------------------------------------------

typedesc_t typedesc_t::getBase() const { return empty() ? typedesc_t() : node()->base; }

typedesc_t typedesc_t::getSub() const { return empty() ? typedesc_t() : node()->sub; }

scope_t typedesc_t::getFrame() const { return empty() ? scope_t() : node()->frame; }

scope_t typedesc_t::getRecordFields() const { return getFrame(); }

scope_t typedesc_t::getParameters() const { return getFrame(); }

typedesc_t typedesc_t::getArraySize() const { return empty() ? typedesc_t() : node()->size; }

std::pair<expression_t, expression_t> typedesc_t::getRange() const {
    if (empty()) return {};
    return {node()->lower, node()->upper};
}

bool typedesc_t::hasPrefix(int32_t bits) const { return !empty() && (node()->prefix & bits) != 0; }

typedesc_t typedesc_t::setPrefix(bool on, int32_t bits) const {
    if (empty()) return typedesc_t();
    const TypeNode& original = *node();
    typedesc_t copy = make(original.base, original.sub, original.frame, original.size, original.lower, original.upper);
    copy.node()->prefix = on ? (original.prefix | bits) : (original.prefix & ~bits);
    return copy;
}

// ---- factories -------------------------------------------------------------

typedesc_t typedesc_t::make(const typedesc_t& base, const typedesc_t& sub, const scope_t& frame,
                            const typedesc_t& size, const expression_t& lower, const expression_t& upper) {
    typedesc_t type(new TypeNode(), Adopt());
    TypeNode& fields = *type.node();
    fields.base = base;
    fields.sub = sub;
    fields.frame = frame;
    fields.size = size;
    fields.lower = lower;
    fields.upper = upper;
    return type;
}

typedesc_t typedesc_t::createInteger(const expression_t& lower, const expression_t& upper) {
    return make(INT, {}, {}, {}, lower, upper);
}

typedesc_t typedesc_t::createScalarSet(const expression_t& lower, const expression_t& upper) {
    return make(SCALAR, {}, {}, {}, lower, upper);
}

typedesc_t typedesc_t::createRecord(const scope_t& fields) { return make(RECORD, {}, fields, {}, {}, {}); }

typedesc_t typedesc_t::createFunction(const scope_t& parameters, const typedesc_t& returnType) {
    return make(FUNCTION, returnType, parameters, {}, {}, {});
}

typedesc_t typedesc_t::createArray(const typedesc_t& size, const typedesc_t& element) {
    return make(ARRAY, element, {}, size, {}, {});
}

typedesc_t typedesc_t::createTypeName(const typedesc_t& named) { return make(TYPEDEF, named, {}, {}, {}, {}); }

typedesc_t typedesc_t::createTemplate(const scope_t& parameters) { return make(TEMPLATE, {}, parameters, {}, {}, {}); }

typedesc_t typedesc_t::createProcess(const scope_t& frame) { return make(PROCESS, {}, frame, {}, {}, {}); }

// ---- type text -------------------------------------------------------------

namespace {

// The name of a type by its base; "unknown" for bases without a name of
// their own (type names, void, instances, costs, rates, ...).
const char* baseName(const typedesc_t& base) {
    static const struct {
        const typedesc_t* base;
        const char* name;
    } names[] = {
        {&typedesc_t::INT, "int"},
        {&typedesc_t::SCALAR, "scalar"},
        {&typedesc_t::BOOL, "bool"},
        {&typedesc_t::CLOCK, "clock"},
        {&typedesc_t::CHANNEL, "channel"},
        {&typedesc_t::INVARIANT, "invariant"},
        {&typedesc_t::GUARD, "guard"},
        {&typedesc_t::DIFF, "diff"},
        {&typedesc_t::CONSTRAINT, "constraint"},
        {&typedesc_t::LOCATION, "location"},
        {&typedesc_t::PROCESS, "process"},
        {&typedesc_t::TEMPLATE, "template"},
        {&typedesc_t::FUNCTION, "function"},
    };
    for (const auto& entry : names) {
        if (*entry.base == base) return entry.name;
    }
    return "unknown";
}

void appendRecordText(std::string& out, const scope_t& fields) {
    out += "struct { ";
    for (uint32_t i = 0, n = fields.getSize(); i < n; ++i) {
        symbolref_t field = fields.getSymbol(i);
        appendTypeText(out, field.getType());
        out += ' ';
        out += field.getName();
        out += "; ";
    }
    out += '}';
}

// Appends "[size]" for every array level of `type`, the outermost first,
// and returns the element type below the last level.
typedesc_t appendArraySuffix(std::string& suffix, typedesc_t type) {
    while (type.getBase() == typedesc_t::ARRAY) {
        suffix += '[';
        appendTypeText(suffix, type.getArraySize());
        suffix += ']';
        type = type.getSub();
    }
    return type;
}

}  // namespace

void appendTypeText(std::string& out, const typedesc_t& type) {
    if (type.empty()) {
        out += "null";
        return;
    }
    std::string suffix;
    typedesc_t element = appendArraySuffix(suffix, type);
    typedesc_t base = element.getBase();
    if (base == typedesc_t::RECORD) {
        appendRecordText(out, element.getRecordFields());
    } else {
        out += baseName(base);
    }
    // Only the type being printed shows its range: an array's element
    // range is left out.
    auto [lower, upper] = type.getRange();
    if ((base == typedesc_t::INT || base == typedesc_t::SCALAR) && !lower.empty() && !upper.empty()) {
        out += '(';
        appendExpressionText(out, lower, false);
        out += ',';
        appendExpressionText(out, upper, false);
        out += ')';
    }
    if (type.hasPrefix(prefix_t::REFERENCE)) out += '&';
    out += suffix;
}

std::string typedesc_t::toString() const {
    std::string text;
    appendTypeText(text, *this);
    return text;
}

}  // namespace VORN
