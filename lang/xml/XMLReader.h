#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lang/ParserBuilder.h"
#include "lang/parser/Parser.h"
#include "lang/xml/ElementPath.h"
#include "lang/xml/FragmentStacks.h"
#include "lang/xml/XmlStructureError.h"

struct _xmlTextReader;
struct _xmlError;

namespace VORN {

// Reads a model document held in memory (NUL-terminated) in one pass and
// drives `builder` with it: templates, locations with their kinds, initial
// locations and edges through the builder's callbacks, every element text
// through the parser with its parse part and element path. `stacks` are the
// builder's fragment stacks (see FragmentStacks).
//
// Returns 0 when the document was read, -1 when libxml2 cannot open it (a
// text longer than libxml2 can address). Faults of the model text are
// reported to the builder and the reading goes on; faults of the element
// structure throw XmlStructureError and stop it, and so does a document that
// is no well-formed XML, with libxml2's reason and line (see
// xmlFaultAtLine); libxml2 writes nothing to standard error. A document with
// an element of more than kAttributeLimit attributes is refused the same
// way before libxml2 reads it (lang/xml/AttributeLimit.h). A TypeException that leaves
// a parse (the scanner's own failures, "Model text too large") stops the
// reading too and reaches the caller as it is. The builder keeps whatever
// was built before an exception.
//
// External entities and DTDs are never loaded, nor anything from the
// network: an entity reference is no text.
int readXmlBuffer(const char* text, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax);

// The same for a document file; blank text is dropped while reading. The
// attribute limit is not checked here.
int readXmlFile(const char* path, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax);

// One pass over one document, front to back, in a fixed order of elements:
// `nta` with an optional global `declaration`, the `template`s, then
// `instantiation` and `system`; nothing after `system` is read. Each element
// start must be the next one that order allows, wherever it sits: the reader
// checks the order of element starts, not which element contains which.
class XMLReader {
public:
    struct ReaderDeleter {
        void operator()(_xmlTextReader* reader) const;
    };
    using ReaderHandle = std::unique_ptr<_xmlTextReader, ReaderDeleter>;

    // Takes the libxml2 reader and steps onto the first node of the document.
    XMLReader(ReaderHandle reader, ParserBuilder& builder, FragmentStacks& stacks, bool newSyntax);
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    void readDocument();

private:
    enum class LabelPlace { Location, Transition };

    int getNodeType() const;
    bool isEmptyElement() const;
    int getElement() const;
    std::optional<std::string> getAttribute(const char* name) const;

    void next();
    bool seek(int tag, bool skipEmpty);
    // After a successful seek: steps into the element and returns its text
    // (see collectText); none for an element written empty.
    std::optional<std::string> enterElement();
    // The text of the element just entered: every text and CDATA node up to
    // its end or its first child element, joined in document order, with the
    // white space between them; comments, processing instructions and entity
    // references are stepped over. None when no text or CDATA node holds
    // more than white space. Stops on the end or the child element.
    std::optional<std::string> collectText();

    int parse(const char* text, parse_part_t part);
    // Parses a text whose fragments must not outlive its parse.
    void parseBalanced(const char* text, parse_part_t part);
    void parseInvariant(const char* text, const fragment_depths_t& locationDepths);

    // A new position segment at line 1 of `path` that spans its first
    // `characters` characters, for diagnostics of the element's own text.
    void startElementSegment(const std::string& path, size_t characters);
    // A new position segment for an element's own diagnostics: one character
    // at line 1, column 1 of `path`.
    void announce(const std::string& path);
    void report(const char* message);
    // The name of the location with the id. An id that names no location
    // read so far, or none at all, is reported at the path of the element
    // that holds it ("Missing reference: ID", "Missing reference") and
    // answers none.
    std::optional<std::string> resolveReference(const std::optional<std::string>& id);

    // libxml2's diagnostics while it reads the document.
    static void keepDiagnostic(void* reader, _xmlError* error);
    // The fault to throw when libxml2 stops reading: the reason of its first
    // fatal error at the line of its last one, else its first error, else
    // "Unexpected end of XML document".
    XmlStructureError readingStopped() const;

    void readDeclaration();
    bool readTemplate();
    std::string readName();
    void readParameter();
    bool readLocation();
    bool readInit(const std::string& templatePath);
    // An `init` after the first one of a template: reported at its own path
    // and stepped over.
    bool readExtraInit();
    bool readTransition();
    // The location a `source` or `target` refers to; none when the
    // reference is missing (reported). XmlStructureError `missing` when the
    // element is not there.
    std::optional<std::string> readEnd(int tag, const char* missing);
    // Steps over one label without reading it; false when none is next.
    bool skipLabel();
    bool readLabel(LabelPlace place, const fragment_depths_t& elementDepths);
    bool readFlag(int tag);
    void readInstantiation();
    void readSystem();

    // libxml2's diagnostics, declared before the libxml2 reader so that they
    // outlive it: it may report while it is freed.
    class DiagnosticRoute;
    // Sends libxml2's process-wide diagnostics to this reader while it reads.
    std::unique_ptr<DiagnosticRoute> route_;
    // The first fatal error and the first other error libxml2 reported,
    // with their lines; an empty reason when there was none.
    struct Diagnostic {
        std::string reason;
        int line = 0;
    };
    Diagnostic firstFatal_;
    Diagnostic firstError_;
    int lastFatalLine_ = 0;

    ReaderHandle reader_;
    ParserBuilder& builder_;
    FragmentStacks& stacks_;
    bool newSyntax_;
    ElementPath path_;
    // Location id to location name, for every location read so far in the
    // whole document; a later location with the same id replaces the entry.
    std::map<std::string, std::string> ids_;
};

}  // namespace VORN
