#include "lang/xml/AttributeLimit.h"

namespace VORN {

namespace {

// A forward walk over the document that keeps the line number.
class Walk {
public:
    explicit Walk(std::string_view text) : text_(text) {}

    bool done() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    bool startsWith(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }
    int line() const { return line_; }

    void step() {
        if (text_[at_] == '\n') ++line_;
        ++at_;
    }
    void step(size_t count) {
        for (size_t i = 0; i < count && !done(); ++i) step();
    }
    // Steps past the next `end`, or to the end of the text.
    void skipPast(std::string_view end) {
        while (!done() && !startsWith(end)) step();
        step(end.size());
    }
    // Steps past a quoted value that starts at the current character.
    void skipQuoted() {
        const char quote = peek();
        step();
        while (!done() && peek() != quote) step();
        step();
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
};

bool isQuote(char c) { return c == '"' || c == '\''; }

// The document type declaration, its internal subset with declarations,
// quoted literals and comments included.
void skipDocumentType(Walk& walk) {
    int brackets = 0;
    while (!walk.done()) {
        if (walk.startsWith("<!--")) {
            walk.skipPast("-->");
            continue;
        }
        const char c = walk.peek();
        if (isQuote(c)) {
            walk.skipQuoted();
            continue;
        }
        walk.step();
        if (c == '[') ++brackets;
        if (c == ']') --brackets;
        if (c == '>' && brackets <= 0) return;
    }
}

// A start tag from its '<': the number of attributes, counted by their '='.
size_t countAttributes(Walk& walk) {
    size_t count = 0;
    walk.step();
    while (!walk.done()) {
        const char c = walk.peek();
        if (isQuote(c)) {
            walk.skipQuoted();
            continue;
        }
        walk.step();
        if (c == '=') ++count;
        if (c == '>') break;
    }
    return count;
}

}  // namespace

int findElementOverAttributeLimit(std::string_view document, size_t limit) {
    Walk walk(document);
    while (!walk.done()) {
        if (walk.peek() != '<') {
            walk.step();
        } else if (walk.startsWith("<!--")) {
            walk.skipPast("-->");
        } else if (walk.startsWith("<![CDATA[")) {
            walk.skipPast("]]>");
        } else if (walk.startsWith("<?")) {
            walk.skipPast("?>");
        } else if (walk.startsWith("<!")) {
            skipDocumentType(walk);
        } else if (walk.startsWith("</")) {
            walk.skipPast(">");
        } else {
            const int line = walk.line();
            if (countAttributes(walk) > limit) return line;
        }
    }
    return 0;
}

}  // namespace VORN
