#pragma once

// Helpers shared by the parser tests: parse one text into a recording
// builder, and scan one text token by token.

#include <string>

#include "lang/parser/Keywords.h"
#include "lang/parser/Parser.h"
#include "lang/parser/ParserState.h"
#include "lang/parser/Tokens.h"
#include "tests/lang/parser/RecordingBuilder.h"

namespace testing_support {

enum class Syntax { New, Old, Property };

inline const char* syntaxName(Syntax syntax) {
    return syntax == Syntax::New ? "new" : syntax == Syntax::Old ? "old" : "property";
}

// Parses `text` as `part` (a property list for Syntax::Property).
inline int parse(Syntax syntax, int part, const std::string& text, RecordingBuilder& builder,
                 const char* path = "") {
    if (syntax == Syntax::Property) return VORN::parseProperties(text.c_str(), builder);
    return VORN::parseText(text.c_str(), builder, syntax == Syntax::New,
                           static_cast<VORN::parse_part_t>(part), path);
}

// The name a syntax-error message gives the token, with the token's value
// for identifiers, type names and numbers: "T_ID(a)", "T_NAT(1)", "';'".
inline std::string describeToken(int token, const VORN::parser::ParserValue& value) {
    std::string name = VORN::parser::terminalName(VORN::parser::terminalOfToken(token));
    if (token == T_ID || token == T_TYPENAME) return name + "(" + value.text + ")";
    if (token == T_NAT) return name + "(" + std::to_string(value.number) + ")";
    return name;
}

// Scans the whole text as the scanner of a parse in `syntax` would, and
// describes the tokens and the scanner's messages in order, separated by
// blanks: a message appears as "!message@start-end" before the token it came
// with, and the end of the text as "$end".
inline std::string scanAll(Syntax syntax, const std::string& text, RecordingBuilder& builder) {
    VORN::parser::ParserState scanner(builder);
    scanner.syntax = syntax == Syntax::New   ? VORN::SYNTAX_NEW
                     : syntax == Syntax::Old ? VORN::SYNTAX_OLD
                                             : VORN::SYNTAX_PROPERTY;
    scanner.scanString(text.c_str());
    scanner.beginSegment("");
    std::string out;
    size_t seen = builder.log().size();
    VORN::parser::ParserValue value{};
    VORN::parser::ParserSpan span{0, 0};
    for (;;) {
        const int token = scanner.nextToken(&value, &span);
        for (; seen < builder.log().size(); ++seen) {
            const auto& entry = builder.log()[seen];
            if (entry.call.rfind("error(", 0) != 0 && entry.call.rfind("warning(", 0) != 0) continue;
            out += "!" + entry.call + "@" + std::to_string(entry.span.start) + "-" +
                   std::to_string(entry.span.end) + " ";
        }
        out += describeToken(token, value);
        if (token == 0) break;
        out += " ";
    }
    return out;
}

}  // namespace testing_support
