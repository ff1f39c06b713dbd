#include "lang/xml/XMLReader.h"

#include <libxml/xmlreader.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "lang/TypeException.h"
#include "lang/parser/Keywords.h"
#include "lang/parser/SourcePositions.h"
#include "lang/xml/AttributeLimit.h"

namespace VORN {

namespace {

constexpr int kOptions = XML_PARSE_NOCDATA | XML_PARSE_NONET;

// Old-syntax and property keywords are refused as names.
constexpr int kRefusedKeywords = SYNTAX_OLD | SYNTAX_PROPERTY;

// A TypeException that left a parse or the position counter: no callback
// refused a construct, the load itself cannot go on. It is carried past the
// reader's handlers, which catch only what builder callbacks raise, and
// thrown again as it was once the reading has stopped.
struct LoadAbort {
    TypeException error;
};

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '#';
}

// Checks a name text as an identifier between white space. Returns null and
// the identifier in `name`, or the message that refuses the text.
const char* checkIdentifier(const std::string& text, std::string& name) {
    size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at == text.size()) return "Identifier expected";
    if (!isAlpha(text[at]) && text[at] != '_') return "Invalid identifier";
    const size_t start = at;
    while (at < text.size() && isIdentifierChar(text[at])) ++at;
    const size_t end = at;
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at != text.size()) return "Invalid identifier";
    name = text.substr(start, end - start);
    if (isKeyword(name.c_str(), kRefusedKeywords)) return "Keywords are not allowed here";
    return nullptr;
}

// The parse part of a label's kind at its place; -1 for a label that is not
// read there. Edge labels inside a location, or an invariant inside a
// transition, would act on another element than their own.
int labelPart(const std::string& kind, bool inLocation) {
    if (inLocation) return kind == "invariant" ? S_INVARIANT : -1;
    if (kind == "select") return S_SELECT;
    if (kind == "guard") return S_GUARD;
    if (kind == "synchronisation") return S_SYNC;
    if (kind == "assignment") return S_ASSIGN;
    return -1;
}

}  // namespace

void XMLReader::ReaderDeleter::operator()(_xmlTextReader* reader) const { xmlFreeTextReader(reader); }

// libxml2 reports the errors of a parse to the reader's own handler, but
// those that belong to no parse (a failed conversion from the document's
// encoding, an input error) to its process-wide handlers, which write to
// standard error. While a reader reads, they are its diagnostics too, and
// whatever else libxml2 would print is dropped; the handlers in place before
// are put back afterwards.
class XMLReader::DiagnosticRoute {
public:
    explicit DiagnosticRoute(XMLReader* reader)
        : structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(reader, keepDiagnostic);
        xmlSetGenericErrorFunc(nullptr, dropMessage);
    }
    DiagnosticRoute(const DiagnosticRoute&) = delete;
    DiagnosticRoute& operator=(const DiagnosticRoute&) = delete;
    ~DiagnosticRoute() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }

private:
    static void dropMessage(void*, const char*, ...) {}

    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

XMLReader::XMLReader(ReaderHandle reader, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax)
    : route_(std::make_unique<DiagnosticRoute>(this)),
      reader_(std::move(reader)),
      builder_(builder),
      stacks_(stacks),
      newSyntax_(newSyntax) {
    xmlTextReaderSetStructuredErrorHandler(reader_.get(), keepDiagnostic, this);
    next();
}

XMLReader::~XMLReader() = default;

// ---- libxml2 answers ----

int XMLReader::getNodeType() const { return xmlTextReaderNodeType(reader_.get()); }

bool XMLReader::isEmptyElement() const { return xmlTextReaderIsEmptyElement(reader_.get()) == 1; }

int XMLReader::getElement() const {
    const xmlChar* name = xmlTextReaderConstName(reader_.get());
    const int tag = name == nullptr ? -1 : lookupTag(reinterpret_cast<const char*>(name));
    if (tag < 0) throw XmlStructureError("Unknown tag in XML file");
    return tag;
}

std::optional<std::string> XMLReader::getAttribute(const char* name) const {
    const std::unique_ptr<xmlChar, XmlFree> value(
        xmlTextReaderGetAttribute(reader_.get(), reinterpret_cast<const xmlChar*>(name)));
    if (!value) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value.get()));
}

// ---- stepping ----

void XMLReader::next() {
    const int type = getNodeType();
    if (type == XML_READER_TYPE_END_ELEMENT || (type == XML_READER_TYPE_ELEMENT && isEmptyElement())) {
        if (path_.pop() != getElement()) throw XmlStructureError("Invalid nesting in XML document");
    }
    if (xmlTextReaderRead(reader_.get()) != 1) throw readingStopped();
    if (getNodeType() == XML_READER_TYPE_ELEMENT) path_.push(getElement());
}

bool XMLReader::seek(int tag, bool skipEmpty) {
    for (;;) {
        if (getNodeType() == XML_READER_TYPE_ELEMENT) {
            if (getElement() != tag) return false;
            if (!skipEmpty || !isEmptyElement()) return true;
        }
        next();
    }
}

std::optional<std::string> XMLReader::enterElement() {
    // An element written empty has no text; what follows it is not its own.
    const bool empty = isEmptyElement();
    next();
    if (empty) return std::nullopt;
    return collectText();
}

std::optional<std::string> XMLReader::collectText() {
    std::string text;
    bool holdsText = false;
    for (;;) {
        const int type = getNodeType();
        if (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT) break;
        const bool isText = type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA;
        if (isText || type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            // White space between the pieces keeps the lines of what follows.
            if (const xmlChar* value = xmlTextReaderConstValue(reader_.get())) {
                text += reinterpret_cast<const char*>(value);
            }
            holdsText = holdsText || isText;
        }
        next();
    }
    if (!holdsText) return std::nullopt;
    return text;
}

// ---- libxml2's diagnostics ----

namespace {

// libxml2's reason for an error. The reader parses in chunks, and at the
// end of the input it reports a document that stopped early as "Extra
// content at the end of the document", the same as one that goes on after
// its root element; the parser's state tells them apart.
std::string reasonOf(const xmlError& error) {
    const auto* parser = static_cast<const xmlParserCtxt*>(error.ctxt);
    const bool endOfInput = error.domain == XML_FROM_PARSER && error.code == XML_ERR_DOCUMENT_END &&
                            parser != nullptr && parser->instate != XML_PARSER_EPILOG;
    if (endOfInput) {
        if (parser->instate == XML_PARSER_START) return "Document is empty";
        if (parser->name != nullptr) {
            return std::string("Premature end of data in tag ") + reinterpret_cast<const char*>(parser->name);
        }
        return "Premature end of data";
    }
    if (error.message == nullptr || error.message[0] == '\0') return "XML parser error";
    return error.message;
}

}  // namespace

void XMLReader::keepDiagnostic(void* reader, _xmlError* error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    XMLReader& self = *static_cast<XMLReader*>(reader);
    const bool fatal = error->level == XML_ERR_FATAL;
    // libxml2 checks an entity's text in a parse of its own, whose lines
    // count from the entity's start, and then reports the failure again at
    // the reference: the first report has the cause, the last the line.
    if (fatal) self.lastFatalLine_ = error->line;
    Diagnostic& kept = fatal ? self.firstFatal_ : self.firstError_;
    if (!kept.reason.empty()) return;
    kept.reason = reasonOf(*error);
    kept.line = error->line;
}

XmlStructureError XMLReader::readingStopped() const {
    const bool fatal = !firstFatal_.reason.empty();
    if (!fatal && firstError_.reason.empty()) return XmlStructureError("Unexpected end of XML document");
    // An error that belongs to no parse (a failed conversion) has no line.
    const int line = fatal ? lastFatalLine_ : firstError_.line;
    return xmlFaultAtLine(line, fatal ? firstFatal_.reason : firstError_.reason);
}

// ---- parsing and reporting ----

int XMLReader::parse(const char* text, parse_part_t part) {
    const std::string path = path_.getXPath(kWholePath);
    try {
        return parseText(text, builder_, newSyntax_, part, path.c_str());
    } catch (const TypeException& error) {
        throw LoadAbort{error};
    }
}

void XMLReader::parseBalanced(const char* text, parse_part_t part) {
    const fragment_depths_t depths = stacks_.fragmentDepths();
    parse(text, part);
    stacks_.restoreFragmentDepths(depths);
}

void XMLReader::parseInvariant(const char* text, const fragment_depths_t& locationDepths) {
    const fragment_depths_t before = stacks_.fragmentDepths();
    const int result = parse(text, S_INVARIANT);
    const fragment_depths_t after = stacks_.fragmentDepths();
    const bool yielded =
        result == 0 && after.expressions == before.expressions + 1 && after.types == before.types;
    if (!yielded) {
        stacks_.restoreFragmentDepths(before);
        return;
    }
    // The invariant parsed last wins; an earlier one is still held just
    // above the location's depth.
    if (before.expressions > locationDepths.expressions) stacks_.removeExpression(locationDepths.expressions);
}

void XMLReader::startElementSegment(const std::string& path, size_t characters) {
    try {
        startSegment(builder_, path.c_str());
        stepPosition(builder_, characters);
    } catch (const TypeException& error) {
        throw LoadAbort{error};
    }
}

void XMLReader::announce(const std::string& path) { startElementSegment(path, 1); }

void XMLReader::report(const char* message) { errorf(builder_, "%s", message); }

std::optional<std::string> XMLReader::resolveReference(const std::optional<std::string>& id) {
    const auto found = id ? ids_.find(*id) : ids_.end();
    if (found != ids_.end()) return found->second;
    announce(path_.getXPath(kWholePath));
    if (id)
        errorf(builder_, "Missing reference: %s", id->c_str());
    else
        report("Missing reference");
    return std::nullopt;
}

// ---- the elements, in document order ----

void XMLReader::readDocument() {
    try {
        if (!seek(TAG_NTA, true)) throw XmlStructureError("Missing nta element");
        next();
        readDeclaration();
        while (readTemplate()) {
        }
        readInstantiation();
        readSystem();
        builder_.finish();
    } catch (const LoadAbort& abort) {
        throw abort.error;
    }
}

void XMLReader::readDeclaration() {
    if (!seek(TAG_DECLARATION, true)) return;
    if (const auto text = enterElement()) parseBalanced(text->c_str(), S_DECLARATION);
}

bool XMLReader::readTemplate() {
    if (!seek(TAG_TEMPLATE, true)) return false;
    const std::string path = path_.getXPath(kWholePath);
    try {
        next();
        const std::string name = readName();
        readParameter();
        announce(path);
        builder_.procBegin(name.c_str());
        readDeclaration();
        while (readLocation()) {
        }
        readInit(path);
        while (readTransition() || readExtraInit()) {
        }
        announce(path);
        builder_.procEnd();
    } catch (const TypeException& error) {
        report(error.what());
    }
    return true;
}

std::string XMLReader::readName() {
    if (!seek(TAG_NAME, true)) return "";
    const std::optional<std::string> value = enterElement();
    if (!value) return "";
    const std::string& text = *value;
    startElementSegment(path_.getXPath(kWholePath), text.size());
    std::string name;
    if (const char* refusal = checkIdentifier(text, name)) {
        report(refusal);
        return "";
    }
    return name;
}

void XMLReader::readParameter() {
    if (!seek(TAG_PARAMETER, true)) return;
    if (const auto text = enterElement()) parseBalanced(text->c_str(), S_PARAMETERS);
}

bool XMLReader::readLocation() {
    if (!seek(TAG_LOCATION, false)) return false;
    const std::string path = path_.getXPath(kWholePath);
    // A location without id is entered under the empty id.
    const std::string id = getAttribute("id").value_or("");
    const fragment_depths_t depths = stacks_.fragmentDepths();
    try {
        next();
        std::string name = readName();
        while (readLabel(LabelPlace::Location, depths)) {
        }
        const bool urgent = readFlag(TAG_URGENT);
        const bool committed = readFlag(TAG_COMMITTED);
        const bool winning = readFlag(TAG_WINNING);
        const bool losing = readFlag(TAG_LOSING);
        if (name.empty()) name = "_" + id;
        ids_[id] = name;
        const fragment_depths_t now = stacks_.fragmentDepths();
        const bool hasInvariant = now.expressions == depths.expressions + 1 && now.types == depths.types;
        announce(path);
        builder_.procState(name.c_str(), hasInvariant);
        if (committed) builder_.procStateCommit(name.c_str());
        if (urgent) builder_.procStateUrgent(name.c_str());
        if (winning) builder_.procStateWinning(name.c_str());
        if (losing) builder_.procStateLosing(name.c_str());
    } catch (const TypeException& error) {
        report(error.what());
    }
    stacks_.restoreFragmentDepths(depths);
    return true;
}

bool XMLReader::readInit(const std::string& templatePath) {
    if (!seek(TAG_INIT, false)) {
        announce(templatePath);
        report("Missing initial state");
        return false;
    }
    const std::optional<std::string> ref = getAttribute("ref");
    if (!ref) {
        announce(path_.getXPath(kWholePath));
        report("Missing initial state");
    } else if (const std::optional<std::string> name = resolveReference(ref)) {
        announce(path_.getXPath(kWholePath));
        try {
            builder_.procStateInit(name->c_str());
        } catch (const TypeException& error) {
            report(error.what());
        }
    }
    next();
    return true;
}

bool XMLReader::readExtraInit() {
    if (!seek(TAG_INIT, false)) return false;
    announce(path_.getXPath(kWholePath));
    report("Duplicate initial state");
    next();
    return true;
}

bool XMLReader::readTransition() {
    if (!seek(TAG_TRANSITION, true)) return false;
    const fragment_depths_t depths = stacks_.fragmentDepths();
    try {
        next();
        const std::optional<std::string> source = readEnd(TAG_SOURCE, "Missing source element");
        const std::optional<std::string> target = readEnd(TAG_TARGET, "Missing target element");
        if (!source || !target) {
            // Reported; the edge is left out, and its labels with it, which
            // could only speak of an edge that is not there.
            while (skipLabel()) {
            }
            while (seek(TAG_NAIL, true)) next();
        } else {
            builder_.procEdgeBegin(source->c_str(), target->c_str(), true);
            while (readLabel(LabelPlace::Transition, depths)) {
            }
            while (seek(TAG_NAIL, true)) next();
            builder_.procEdgeEnd(source->c_str(), target->c_str());
        }
    } catch (const TypeException& error) {
        report(error.what());
    }
    stacks_.restoreFragmentDepths(depths);
    return true;
}

std::optional<std::string> XMLReader::readEnd(int tag, const char* missing) {
    if (!seek(tag, false)) throw XmlStructureError(missing);
    std::optional<std::string> name = resolveReference(getAttribute("ref"));
    next();
    return name;
}

bool XMLReader::skipLabel() {
    if (!seek(TAG_LABEL, true)) return false;
    enterElement();
    return true;
}

bool XMLReader::readLabel(LabelPlace place, const fragment_depths_t& elementDepths) {
    if (!seek(TAG_LABEL, true)) return false;
    // A label without kind is consumed and ignored like one of an unknown kind.
    const std::optional<std::string> kind = getAttribute("kind");
    const std::optional<std::string> text = enterElement();
    if (!text || !kind) return true;
    const int part = labelPart(*kind, place == LabelPlace::Location);
    if (part == S_INVARIANT) {
        parseInvariant(text->c_str(), elementDepths);
    } else if (part >= 0) {
        parseBalanced(text->c_str(), static_cast<parse_part_t>(part));
    }
    return true;
}

bool XMLReader::readFlag(int tag) {
    if (!seek(tag, false)) return false;
    next();
    return true;
}

void XMLReader::readInstantiation() {
    if (!seek(TAG_INSTANTIATION, false)) return;
    const std::optional<std::string> text = enterElement();
    parseBalanced(text ? text->c_str() : "", S_INST);
}

void XMLReader::readSystem() {
    if (!seek(TAG_SYSTEM, false)) {
        announce("/nta");
        report("Missing system tag");
        return;
    }
    // Nothing after the system element is read, not even the node after an
    // empty one.
    std::optional<std::string> text;
    if (!isEmptyElement()) {
        next();
        text = collectText();
    }
    parseBalanced(text ? text->c_str() : "", S_SYSTEM);
}

// ---- entry points ----

int readXmlBuffer(const char* text, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax) {
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX)) return -1;
    if (const int line = findElementOverAttributeLimit(std::string_view(text, length))) {
        throw xmlFaultAtLine(line, "Element with more than " + std::to_string(kAttributeLimit) + " attributes");
    }
    XMLReader::ReaderHandle reader(
        xmlReaderForMemory(text, static_cast<int>(length), nullptr, nullptr, kOptions));
    if (!reader) return -1;
    XMLReader(std::move(reader), builder, stacks, newSyntax).readDocument();
    return 0;
}

int readXmlFile(const char* path, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax) {
    XMLReader::ReaderHandle reader(xmlReaderForFile(path, nullptr, kOptions | XML_PARSE_NOBLANKS));
    if (!reader) return -1;
    XMLReader(std::move(reader), builder, stacks, newSyntax).readDocument();
    return 0;
}

}  // namespace VORN
