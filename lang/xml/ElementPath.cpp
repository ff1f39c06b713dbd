/*
 * Keeps a stack of levels from which the path of the current element can be rebuilt on demand. A
 * push records the child in the innermost level and opens an empty one for its children. A pop
 * discards that empty level but leaves the parent's counts, so the next sibling is numbered
 * onward.
 */
#include "lang/xml/ElementPath.h"

#include <cstring>
#include <stdexcept>

namespace VORN {

namespace {

// Indexed by tag code, so the order must follow XmlTag.
constexpr const char* kTagNames[kTagCount] = {
    "nta",      "imports",   "declaration", "template", "instantiation", "system",   "name",
    "parameter", "location", "init",        "transition", "urgent",      "committed", "winning",
    "losing",   "source",    "target",      "label",    "nail",
};

// Elements that repeat among their siblings carry their position in a path.
bool isNumbered(int tag) {
    return tag == TAG_TEMPLATE || tag == TAG_LOCATION || tag == TAG_TRANSITION || tag == TAG_LABEL ||
           tag == TAG_NAIL;
}

}  // namespace

int lookupTag(const char* name) {
    for (int tag = 0; tag < kTagCount; ++tag) {
        if (std::strcmp(name, kTagNames[tag]) == 0) return tag;
    }
    return -1;
}

ElementPath::ElementPath() : levels_(1) {}

void ElementPath::push(int tag) {
    Level& level = levels_.back();
    level.last = tag;
    ++level.counts[static_cast<size_t>(tag)];
    levels_.emplace_back();
}

int ElementPath::pop() {
    if (levels_.size() < 2) return -1;
    levels_.pop_back();
    return levels_.back().last;
}

std::string ElementPath::getXPath(int stopTag) const {
    std::string path;
    for (const Level& level : levels_) {
        const int tag = level.last;
        // A freshly opened level still holds -1, which ends the path.
        if (tag < 0) break;
        if (tag >= kTagCount) throw std::logic_error("XPath is corrupted");
        path += '/';
        path += kTagNames[tag];
        if (isNumbered(tag)) {
            path += '[';
            // The second template pushed under nta has count 2, giving /nta/template[2].
            path += std::to_string(level.counts[static_cast<size_t>(tag)]);
            path += ']';
        }
        if (tag == stopTag) break;
    }
    return path;
}

}  // namespace VORN
