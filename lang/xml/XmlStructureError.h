#pragma once

#include <stdexcept>

namespace VORN {

// A fault in the element structure of a model document (an unknown element,
// a document that ends early, a missing `nta`, `source` or `target`, a
// reference to a location id not seen so far). Unlike the faults of the
// model text, which become error records, it stops the reading at once; the
// server answers it as a failed load and goes on, which is why it has a class
// of its own and is not told from internal faults by its base alone.
class XmlStructureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace VORN
