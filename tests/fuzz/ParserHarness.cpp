#include <cstdio>
#include <cstdlib>
#include <string>

#include "lang/ExpressionBuilder.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"
#include "lang/parser/Parser.h"
#include "lang/parser/SystemBuilder.h"
#include "lang/parser/TypeChecker.h"
#include "lang/xml/ModelLoading.h"
#include "tests/fuzz/Harnesses.h"


namespace fuzz {

namespace {

constexpr int kPartCount = VORN::S_PROPERTY + 1;
constexpr uint8_t kOldSyntaxBit = 0x10;

// The model the property lists speak of: integers, an array and a record,
// clocks, channels and processes with locations, so that the property
// language's names resolve.
constexpr const char* kPropertyModel = R"(
const int N = 3;
int[0,N] k;
int a[N];
bool flag;
struct { int f; bool g; } r;
clock x, y;
chan c;
broadcast chan go;
process P(const int id) {
    clock z;
    state A { z <= 5 }, B, C;
    commit C;
    init A;
    trans A -> B { guard x > id; sync c!; assign k = id; },
          B -> C { sync go?; assign z = 0; },
          C -> A { };
}
process Q() {
    state W, G;
    init W;
    trans W -> G { sync c?; assign a[0] = 1; };
}
P1 = P(1);
P2 = P(2);
system P1, P2, Q;
)";

// Takes every property of a list and checks it against the model, as the
// property builder of a loaded model does before compiling it.
class PropertyChecker : public VORN::ExpressionBuilder {
public:
    explicit PropertyChecker(VORN::TimedAutomataSystem* system) : ExpressionBuilder(system), system_(system) {}

    void property(int kind) override {
        VORN::ExpressionFragments& fragments = getExpressions();
        const size_t operands = kind == VORN::kind_t::LEADSTO ? 2 : 1;
        if (fragments.size() < operands) return;
        VORN::expression_t property;
        if (operands == 2) {
            property = VORN::expression_t::createBinary(span_, kind, fragments[1], fragments[0], VORN::typedesc_t());
        } else {
            property = VORN::expression_t::createUnary(span_, kind, fragments[0], VORN::typedesc_t());
        }
        fragments.pop(operands);
        VORN::TypeChecker(system_).validateProperty(property);
    }

private:
    VORN::TimedAutomataSystem* system_;
};

// A whole model, its declarations or another of its texts, into a fresh
// record; type-checked when the parse left no error, as the loaders do.
void parseModelText(const char* text, VORN::parse_part_t part, bool newSyntax) {
    VORN::TimedAutomataSystem system;
    {
        VORN::SystemBuilder builder(&system);
        VORN::parseText(text, builder, newSyntax, part, "");
    }
    if (system.errorsPresent()) return;
    VORN::TypeChecker checker(&system);
    system.traverse(checker);
}

// A property list against the property model.
void checkProperties(const char* text) {
    VORN::TimedAutomataSystem system;
    if (!VORN::loadTextBuffer(kPropertyModel, system, true)) {
        // The harness's own model must load; a change of the language broke it.
        for (const VORN::diagnostic_t& error : system.getErrors()) {
            std::fprintf(stderr, "property model: %s\n", error.message.c_str());
        }
        std::abort();
    }
    PropertyChecker checker(&system);
    VORN::parseProperties(text, checker);
}

}  // namespace

int parserInputPart(uint8_t selector) { return (selector & 0x0F) % kPartCount; }

bool parserInputIsOldSyntax(uint8_t selector) { return (selector & kOldSyntaxBit) != 0; }

uint8_t parserInputSelector(int part, bool oldSyntax) {
    return static_cast<uint8_t>(part | (oldSyntax ? kOldSyntaxBit : 0));
}

int fuzzParser(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto part = static_cast<VORN::parse_part_t>(parserInputPart(data[0]));
    const bool newSyntax = !parserInputIsOldSyntax(data[0]);
    // The parser reads up to the first NUL.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (part == VORN::S_PROPERTY) {
            checkProperties(text.c_str());
        } else if (part == VORN::S_EXPRESSION) {
            VORN::TimedAutomataSystem system;
            VORN::loadExpression(text.c_str(), system, newSyntax);
        } else {
            parseModelText(text.c_str(), part, newSyntax);
        }
    } catch (const VORN::TypeException&) {
        // A text the scanner could not take at all ("Model text too large").
    }
    return 0;
}

}  // namespace fuzz
