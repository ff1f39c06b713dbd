/*
 * Gathers the inputs the fuzzing harnesses start from out of the source tree: recorded sessions,
 * string literals of test sources, example models, verdict lists and folders of stored inputs. The
 * functions taking the source folder walk these places in a fixed order and return named byte
 * strings. The parser's seeds build on the XML ones, whose documents are split into element texts,
 * and each gets a selector byte in front that tells the harness how to parse it. A missing folder
 * contributes nothing and raises no error, so callers must check that enough seeds were found.
 */
#include "tests/fuzz/SeedCorpus.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "lang/parser/Parser.h"
#include "tests/fuzz/Harnesses.h"


namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives the same empty string
// as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The regular files of a folder whose names end in `extension` (every file
// for ""), in name order; none when the folder does not exist.
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    // Subfolders are walked too. The iteration order is unspecified, hence the sort below: it
    // keeps the seed order stable, and with it which name survives when duplicates are dropped.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Hidden files keep empty folders in the repository.
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        // The extension is compared whole, with its dot: ".in" matches "a.in" but not "a.xin".
        if (!extension.empty() && entry.path().extension() != extension) continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void addFilesOf(std::vector<Seed>& seeds, const fs::path& folder) {
    // The name is the file name without its folder, so files in different subfolders can share
    // one; names serve as labels, not as keys.
    for (const fs::path& file : filesIn(folder, "")) seeds.push_back({file.filename().string(), readFile(file)});
}

// The lines of a text, carriage returns dropped at their ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The text blocks that follow the model commands of a protocol session.
std::vector<std::string> modelBlocks(const std::string& session) {
    std::vector<std::string> blocks;
    const std::vector<std::string> lines = linesOf(session);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "syntaxCheck" && lines[i] != "newXMLSystem2") continue;
        std::string block;
        // The inner loop moves the outer index on to the closing "." line, which is left out of
        // the block, and the outer increment then steps past it. A block without a closing line
        // runs to the end of the session.
        for (++i; i < lines.size() && lines[i] != "."; ++i) block += lines[i] + "\n";
        blocks.push_back(block);
    }
    return blocks;
}


// The folders of the verdict corpus: models with their lists of properties.
const char* const kVerdictFolders[] = {"tests/server/corpus", "examples"};

std::vector<fs::path> sourcesUnder(const fs::path& folder) {
    std::vector<fs::path> sources = filesIn(folder, ".cpp");
    const std::vector<fs::path> headers = filesIn(folder, ".h");
    sources.insert(sources.end(), headers.begin(), headers.end());
    return sources;
}

// ---- string literals of C++ sources ----

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// Resolves the escape at text[at] (just after the backslash) into `out`
// and returns the position after it.
size_t readEscape(const std::string& text, size_t at, std::string& out) {
    if (at >= text.size()) return at;
    const char c = text[at];
    switch (c) {
        case 'n': out += '\n'; return at + 1;
        case 't': out += '\t'; return at + 1;
        case 'r': out += '\r'; return at + 1;
        case 'a': out += '\a'; return at + 1;
        case 'b': out += '\b'; return at + 1;
        case 'f': out += '\f'; return at + 1;
        case 'v': out += '\v'; return at + 1;
        case '\n': return at + 1;  // a continued line
        case 'x': {
            // As in C++, a hex escape takes all the hex digits that follow, however many. The cast
            // then keeps the low byte, and no digits at all give a zero byte.
            size_t end = at + 1;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
            const std::string digits = text.substr(at + 1, end - at - 1);
            out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16));
            return end;
        }
        default:
            break;
    }
    if (isOctal(c)) {
        // At most three octal digits belong to the escape: "\101" builds 1, 8, 65 and gives 'A',
        // while in "\1012" the final 2 is left as an ordinary character.
        size_t end = at;
        int value = 0;
        while (end < text.size() && end < at + 3 && isOctal(text[end])) value = value * 8 + (text[end++] - '0');
        out += static_cast<char>(value);
        return end;
    }
    out += c;  // \\ \" \' \?
    return at + 1;
}

// A raw literal starting at text[at] == 'R': its text, and the position
// after it in `end`.
std::string readRawLiteral(const std::string& text, size_t at, size_t& end) {
    // The two characters skipped are R and the quote; what stands between them and the parenthesis
    // is the delimiter.
    const size_t open = text.find('(', at + 2);
    if (open == std::string::npos) {
        end = text.size();
        return "";
    }
    // The delimiter is part of the closing mark, so R"x(a)"b)x" ends at )x" and not at the earlier
    // )", giving a)"b. Backslashes inside are left as they are. Without a closing mark the rest of
    // the source is the literal.
    const std::string closing = ")" + text.substr(at + 2, open - at - 2) + "\"";
    const size_t close = text.find(closing, open + 1);
    if (close == std::string::npos) {
        end = text.size();
        return text.substr(open + 1);
    }
    end = close + closing.size();
    return text.substr(open + 1, close - open - 1);
}

std::string readQuotedLiteral(const std::string& text, size_t at, size_t& end) {
    std::string out;
    size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\') {
            i = readEscape(text, i + 1, out);
        } else {
            out += text[i++];
        }
    }
    // For an unterminated literal this lies past the end of the text. The scanner only compares
    // its position with the size, so it simply stops there.
    end = i + 1;
    return out;
}

// An R that ends a longer identifier must not open a raw literal. With LR"(q)" the search back
// stops before the L, and the prefix "L" is accepted; with FOOR"(q)" the prefix is empty, and with
// xuR"(q)" the "u" follows an identifier character, so both are refused.
bool startsRawLiteral(const std::string& text, size_t at) {
    if (text.compare(at, 2, "R\"") != 0) return false;
    if (at == 0 || !isIdentifierChar(text[at - 1])) return true;
    // The encoding prefixes u8R, uR, UR and LR.
    const size_t prefixStart = text.find_last_not_of("u8UL", at - 1);
    const size_t begin = prefixStart == std::string::npos ? 0 : prefixStart + 1;
    const std::string prefix = text.substr(begin, at - begin);
    return (prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L") &&
           (begin == 0 || !isIdentifierChar(text[begin - 1]));
}

// ---- parser inputs ----

struct PartName {
    const char* name;
    int part;
};

// The names of the parts as the tests write them, longest first where one
// is the start of another.
constexpr PartName kPartNames[] = {
    {"S_MODEL", VORN::S_MODEL},           {"S_DECLARATION", VORN::S_DECLARATION},
    {"S_LOCAL_DECL", VORN::S_LOCAL_DECL}, {"S_INST", VORN::S_INST},
    {"S_SYSTEM", VORN::S_SYSTEM},         {"S_PARAMETERS", VORN::S_PARAMETERS},
    {"S_INVARIANT", VORN::S_INVARIANT},   {"S_SELECT", VORN::S_SELECT},
    {"S_GUARD", VORN::S_GUARD},           {"S_SYNC", VORN::S_SYNC},
    {"S_ASSIGN", VORN::S_ASSIGN},         {"S_EXPRESSION", VORN::S_EXPRESSION},
    {"S_PROPERTY", VORN::S_PROPERTY},     {"kDecl", VORN::S_DECLARATION},
    {"kExpr", VORN::S_EXPRESSION},
};

// The part named last on a source line, or -1.
int partNamedOn(const std::string& line) {
    // The caller passes only the text before a literal, so the last name is the one nearest to it.
    // Names are compared by position, not by their order in the table.
    int part = -1;
    size_t last = 0;
    for (const PartName& name : kPartNames) {
        const size_t at = line.rfind(name.name);
        if (at == std::string::npos || (part >= 0 && at < last)) continue;
        const size_t after = at + std::char_traits<char>::length(name.name);
        // A name that goes on as a longer identifier does not count: kDecl is not found in
        // kDeclaration.
        if (after < line.size() && isIdentifierChar(line[after])) continue;
        part = name.part;
        last = at;
    }
    return part;
}

Seed parserInput(const std::string& name, int part, bool oldSyntax, const std::string& text) {
    // The selector comes from the harness's own encoder, so seeds and harness agree on the byte's
    // layout.
    return {name, std::string(1, static_cast<char>(parserInputSelector(part, oldSyntax))) + text};
}

// The parse part of a label kind, or -1 for a kind that is not parsed.
int labelPart(const std::string& kind) {
    if (kind == "invariant") return VORN::S_INVARIANT;
    if (kind == "select") return VORN::S_SELECT;
    if (kind == "guard") return VORN::S_GUARD;
    if (kind == "synchronisation") return VORN::S_SYNC;
    if (kind == "assignment") return VORN::S_ASSIGN;
    return -1;
}

// Gives -1 for an element whose text is not parsed, including a label without a kind.
int elementPart(xmlNode* element) {
    const std::string name = reinterpret_cast<const char*>(element->name);
    if (name == "declaration") return VORN::S_DECLARATION;
    if (name == "parameter") return VORN::S_PARAMETERS;
    if (name == "instantiation") return VORN::S_INST;
    if (name == "system") return VORN::S_SYSTEM;
    if (name != "label") return -1;
    xmlChar* kind = xmlGetProp(element, reinterpret_cast<const xmlChar*>("kind"));
    const int part = kind != nullptr ? labelPart(reinterpret_cast<const char*>(kind)) : -1;
    // xmlGetProp returns a copy that the caller owns. The part is worked out before this, and
    // freeing null does nothing.
    xmlFree(kind);
    return part;
}

// Walks siblings in the loop and children by recursion, so texts come out in document order. A
// null node, as for a document without a root, adds nothing.
void collectElementTexts(xmlNode* node, const std::string& name, std::vector<Seed>& seeds) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const int part = elementPart(node);
        if (part >= 0) {
            xmlChar* content = xmlNodeGetContent(node);
            if (content != nullptr) {
                // The seed copies the text, so the library's buffer can be freed right after.
                seeds.push_back(parserInput(name, part, false, reinterpret_cast<const char*>(content)));
            }
            xmlFree(content);
        }
        collectElementTexts(node->children, name, seeds);
    }
}

// The texts of a document's elements with the parts the reader parses them as.
void addElementTexts(const Seed& document, std::vector<Seed>& seeds) {
    // Recovery mode yields a tree even from malformed documents, which the seeds may well contain,
    // so their readable texts are still used. CDATA sections are merged into plain text, nothing
    // is fetched over the network, and the parser prints no messages.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_RECOVER | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING;
    xmlDoc* tree = xmlReadMemory(document.bytes.data(), static_cast<int>(document.bytes.size()), nullptr, nullptr,
                                 options);
    if (tree == nullptr) return;
    collectElementTexts(xmlDocGetRootElement(tree), document.name, seeds);
    xmlFreeDoc(tree);
}

// Compares bytes only and keeps the first of equal seeds, with its name. The set holds its own
// copy of the bytes, so moving the seed afterwards is fine.
void dropDuplicates(std::vector<Seed>& seeds) {
    std::set<std::string> seen;
    std::vector<Seed> unique;
    for (Seed& seed : seeds) {
        if (seen.insert(seed.bytes).second) unique.push_back(std::move(seed));
    }
    seeds = std::move(unique);
}

}  // namespace

// A single pass over the source that skips comments and character literals, since quotes inside
// them open no string. Each result carries the resolved text and the part of its line before it,
// from which parserSeeds reads the parse part and the syntax.
std::vector<SourceLiteral> stringLiterals(const std::string& source) {
    std::vector<SourceLiteral> literals;
    size_t lineStart = 0;
    bool joinsPrevious = false;  // only blanks and comments since the last literal
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            lineStart = ++i;
        } else if (source.compare(i, 2, "//") == 0) {
            // Stops at the line break rather than after it, so that the branch above still sees it
            // and moves lineStart.
            i = std::min(source.find('\n', i), source.size());
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t close = source.find("*/", i + 2);
            i = close == std::string::npos ? source.size() : close + 2;
        } else if (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(source[i - 1])))) {
            // A character literal (not a digit separator).
            ++i;
            while (i < source.size() && source[i] != '\'') i += source[i] == '\\' ? 2 : 1;
            // Steps over the closing quote. Had '"' not been skipped whole, its double quote would
            // open a string; the hex digit test above leaves the separator in 1'000 alone.
            ++i;
            joinsPrevious = false;
        } else if (c == '"' || startsRawLiteral(source, i)) {
            const size_t start = i;
            size_t end = 0;
            std::string text = c == '"' ? readQuotedLiteral(source, i, end) : readRawLiteral(source, i, end);
            if (joinsPrevious && !literals.empty()) {
                literals.back().text += text;
            } else {
                literals.push_back({std::move(text), source.substr(lineStart, start - lineStart)});
            }
            // A literal can span lines. The start then moves behind its last line break, so that a
            // later literal on the closing line does not get the earlier lines as its prefix.
            const size_t lastBreak = source.rfind('\n', end - 1);
            if (lastBreak != std::string::npos && lastBreak >= start) lineStart = lastBreak + 1;
            i = end;
            joinsPrevious = true;
        } else {
            // A comma or any other code between two literals keeps them apart; blanks do not.
            if (std::isspace(static_cast<unsigned char>(c)) == 0) joinsPrevious = false;
            ++i;
        }
    }
    return literals;
}

std::vector<Seed> protocolSeeds(const fs::path& sourceDir) {
    std::vector<Seed> seeds;
    for (const fs::path& file : filesIn(sourceDir / "tests/server/sessions", ".in")) {
        // A session run under a memory limit searches until the limit ends
        // it: without the limit, for minutes and gigabytes.
        if (fs::exists(fs::path(file).replace_extension(".limit"))) continue;
        seeds.push_back({file.filename().string(), readFile(file)});
    }
    addFilesOf(seeds, sourceDir / "tests/fuzz/seeds/protocol");
    return seeds;
}

// Takes documents from sessions first, then from test sources, the verdict corpus and the stored
// seeds. That order decides which name a document found in several places keeps.
std::vector<Seed> xmlSeeds(const fs::path& sourceDir) {
    std::vector<Seed> seeds;
    for (const fs::path& file : filesIn(sourceDir / "tests/server/sessions", ".in")) {
        for (const std::string& block : modelBlocks(readFile(file))) seeds.push_back({file.filename().string(), block});
    }
    for (const fs::path& file : sourcesUnder(sourceDir / "tests")) {
        for (const SourceLiteral& literal : stringLiterals(readFile(file))) {
            if (literal.text.find("<nta") == std::string::npos) continue;
            seeds.push_back({file.filename().string(), literal.text});
        }
    }
    for (const char* folder : kVerdictFolders) {
        for (const fs::path& file : filesIn(sourceDir / folder, ".xml")) {
            seeds.push_back({file.filename().string(), readFile(file)});
        }
    }
    addFilesOf(seeds, sourceDir / "tests/fuzz/seeds/xml");
    dropDuplicates(seeds);
    return seeds;
}

std::vector<Seed> parserSeeds(const fs::path& sourceDir) {
    std::vector<Seed> seeds;
    for (const Seed& document : xmlSeeds(sourceDir)) addElementTexts(document, seeds);
    for (const fs::path& file : sourcesUnder(sourceDir / "tests/lang/parser")) {
        const std::string name = file.filename().string();
        for (const SourceLiteral& literal : stringLiterals(readFile(file))) {
            int part = partNamedOn(literal.line);
            if (part < 0) {
                // With no part named before it, a literal that mentions "system" is taken for a
                // whole model and any other for declarations.
                part = literal.text.find("system") != std::string::npos ? VORN::S_MODEL : VORN::S_DECLARATION;
            }
            const bool oldSyntax = literal.line.find("Syntax::Old") != std::string::npos;
            seeds.push_back(parserInput(name, part, oldSyntax, literal.text));
        }
    }
    for (const char* folder : kVerdictFolders) {
        for (const fs::path& file : filesIn(sourceDir / folder, ".q")) {
            const std::string properties = propertiesOfVerdictList(readFile(file));
            seeds.push_back(parserInput(file.filename().string(), VORN::S_PROPERTY, false, properties));
        }
    }
    addFilesOf(seeds, sourceDir / "tests/fuzz/seeds/parser");
    dropDuplicates(seeds);
    return seeds;
}

// A row is a verdict, an optional shortest= field, the property and an optional tail after " :: ".
// From "yes shortest=2 E<> P.B :: tail" the verdict goes first, then "shortest=2 ", then the tail,
// which leaves "E<> P.B". Blank rows and rows starting with # give no line.
std::string propertiesOfVerdictList(const std::string& list) {
    std::string properties;
    for (const std::string& line : linesOf(list)) {
        std::istringstream row(line);
        std::string verdict;
        if (!(row >> verdict) || verdict.starts_with("#")) continue;
        std::string rest;
        std::getline(row >> std::ws, rest);
        if (rest.starts_with("shortest=")) {
            const size_t blank = rest.find(' ');
            rest = blank == std::string::npos ? "" : rest.substr(rest.find_first_not_of(' ', blank));
        }
        // Without the separator, find returns npos and substr keeps the whole text.
        rest = rest.substr(0, rest.find(" :: "));
        // For a text of blanks only, npos + 1 wraps to 0 and everything is erased.
        rest.erase(rest.find_last_not_of(' ') + 1);
        properties += rest + "\n";
    }
    return properties;
}

// Makes four seeds for each model, one per trace value from 0 to 3. The model's position goes into
// a single byte, so the list must stay short enough for that.
std::vector<Seed> stateSeeds(const fs::path& sourceDir) {
    std::vector<Seed> seeds;
    const size_t models = stateModelFiles().size();
    for (size_t model = 0; model < models; ++model) {
        for (char trace = 0; trace < 4; ++trace) {
            // getTransitions, startState with modelCheck, modelCheck of the
            // second property, getInitialState; each state of zero bytes.
            const std::string zeroState(zeroStateLength(model), '\0');
            std::string bytes = {static_cast<char>(model), trace, 1};
            // Each + has a string on its left, so the command bytes are appended as characters,
            // zero byte included. With a state of 4 bytes the seed is 3 + 4 + 1 + 4 + 2 = 14 bytes
            // long.
            bytes += zeroState + '\x02' + zeroState + '\x07' + '\0';
            seeds.push_back({"model " + std::to_string(model) + " trace " + std::to_string(trace), bytes});
        }
    }
    addFilesOf(seeds, sourceDir / "tests/fuzz/seeds/state");
    return seeds;
}

// The harness name is also the name of its folder, so the two must match; a harness without a
// folder has no kept inputs.
std::vector<Seed> regressionInputs(const fs::path& sourceDir, const std::string& harness) {
    std::vector<Seed> inputs;
    addFilesOf(inputs, sourceDir / "tests/fuzz/regressions" / harness);
    return inputs;
}

}  // namespace fuzz
