#pragma once

#include <stdexcept>
#include <string>

namespace VORN {

// A fault in the element structure of a model document (an unknown element,
// a document that ends early, a missing `nta`, `source` or `target`), or a
// document that is no well-formed XML. (A reference to a location id not
// seen so far is an error of the model, at the referring element.) Unlike the faults of the model text, which become error
// records, it stops the reading at once; the server answers it as a failed
// load and goes on, which is why it has a class of its own and is not told
// from internal faults by its base alone.
class XmlStructureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest message of a fault at a line: the server sends it on one line
// of an error reply, and a reason may quote the client's own element names.
constexpr size_t kXmlFaultMessageLimit = 255;

// A fault found at a line of the document (counted from 1): "XML error at
// line N: " and the reason, or "XML error: " and the reason when the line is
// not known (0 or less). Line breaks and tabs in the reason become blanks,
// blanks at its ends are dropped, and the message is cut to
// kXmlFaultMessageLimit bytes, never inside a UTF-8 sequence.
XmlStructureError xmlFaultAtLine(int line, const std::string& reason);

}  // namespace VORN
