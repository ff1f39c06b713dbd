#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace VORN {

// The elements a model document may hold, by tag code.
enum XmlTag : int {
    TAG_NTA = 0,
    TAG_IMPORTS = 1,
    TAG_DECLARATION = 2,
    TAG_TEMPLATE = 3,
    TAG_INSTANTIATION = 4,
    TAG_SYSTEM = 5,
    TAG_NAME = 6,
    TAG_PARAMETER = 7,
    TAG_LOCATION = 8,
    TAG_INIT = 9,
    TAG_TRANSITION = 10,
    TAG_URGENT = 11,
    TAG_COMMITTED = 12,
    TAG_WINNING = 13,
    TAG_LOSING = 14,
    TAG_SOURCE = 15,
    TAG_TARGET = 16,
    TAG_LABEL = 17,
    TAG_NAIL = 18,
};

constexpr int kTagCount = 19;
// A stop code that matches no element: the path of all open elements.
constexpr int kWholePath = kTagCount;

// The tag code of an element name (exact, case-sensitive), or -1 when the
// name is no element of a model document.
int lookupTag(const char* name);

// The open elements of a document, for the element paths of diagnostics
// ("/nta/template[2]/transition[1]/label[3]") and the check that every
// element closes the way it opened.
//
// A level holds, for the children met so far under one open element, the
// code of the last one and a count per tag code; the bottom level belongs to
// the document itself. Keeping counts instead of the list of children makes
// a path cost the depth of the document, however many siblings precede it.
class ElementPath {
public:
    ElementPath();

    // An element start: counts it in the innermost level and opens a level
    // for its children.
    void push(int tag);
    // An element end: drops the innermost level and returns the code of the
    // element it belonged to; -1 when only the document level is open.
    int pop();

    // The path of the open elements from `nta` down: each element's name,
    // with its 1-based position among the siblings of the same name met so
    // far for `template`, `location`, `transition`, `label` and `nail`. Stops
    // at a level without children, after the last level, or after the first
    // element whose code is `stopTag` (kWholePath stops nowhere). Throws
    // std::logic_error "XPath is corrupted" on a code outside the tags.
    std::string getXPath(int stopTag) const;

    size_t depth() const { return levels_.size(); }

private:
    struct Level {
        int last = -1;
        std::array<uint32_t, kTagCount> counts{};
    };
    std::vector<Level> levels_;
};

}  // namespace VORN
