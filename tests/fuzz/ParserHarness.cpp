#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Object.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"
#include "lang/parser/Parser.h"
#include "lang/parser/SystemBuilder.h"
#include "lang/parser/TypeChecker.h"
#include "lang/xml/ModelLoading.h"
#include "server/ClientFaults.h"
#include "server/Server.h"
#include "tests/fuzz/DiscardingStream.h"
#include "tests/fuzz/Harnesses.h"
#include "verifier/ModelChecker.h"
#include "verifier/PropertyBuilder.h"


namespace fuzz {

namespace {

constexpr int kPartCount = VORN::S_PROPERTY + 1;
constexpr uint8_t kOldSyntaxBit = 0x10;

// The model the property lists speak of: the smallest of the examples (a
// process with a clock, an invariant, a guard, an update and a dead end).
// Its text is read once; the model is loaded and compiled afresh for every
// input, since a model checker fills process-wide tables while it lives and
// every property parsed over a model record leaves its lines in the record.
const std::string& propertyModelText() {
    static const std::string text = [] {
        const char* path = ZELKOR_SOURCE_DIR "/examples/delayed_step.xml";
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        if (file) bytes << file.rdbuf();
        if (!file || bytes.str().empty()) {
            std::fprintf(stderr, "cannot read the property model %s\n", path);
            std::abort();
        }
        return bytes.str();
    }();
    return text;
}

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

// A property list, through the property builder of the compiled property
// model, as modelCheck parses a request. What a client's property can make
// fail is a client fault; anything else leaves the harness.
void checkProperties(const std::string& text) {
    VORN::TimedAutomataSystem system;
    VORN::loadXmlBuffer(propertyModelText().c_str(), system, true);
    if (system.errorsPresent()) {
        // The harness's own model must load; a change of the language broke it.
        for (const VORN::diagnostic_t& error : system.getErrors()) {
            std::fprintf(stderr, "property model: %s\n", error.message.c_str());
        }
        std::abort();
    }
    base::Handle<verifier::ModelChecker> checker(new verifier::ModelChecker(&system, server::kBuiltInOptions));
    base::Handle<verifier::PropertyBuilder> builder = checker->getPropertyBuilder();
    FILE* replies = openDiscardingStream();
    if (replies == nullptr) std::abort();
    server::answeringClientFaults(replies, [&] { builder->parse(text); });
    std::fclose(replies);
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
            checkProperties(text);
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
