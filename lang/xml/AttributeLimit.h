#pragma once

#include <cstddef>
#include <string_view>

namespace VORN {

// The most attributes one element of a model document may carry. libxml2
// compares every attribute of an element with each one before it, so one
// element with a hundred thousand attributes keeps it busy for many
// seconds; the elements of a model carry a handful.
constexpr size_t kAttributeLimit = 256;

// The line (counted from 1) of the first start tag in `document` that holds
// more than `limit` attributes, or 0 when there is none. One pass over the
// text, before libxml2 sees it: comments, CDATA sections, processing
// instructions and the document type declaration are stepped over, and an
// attribute is counted by its '=' outside quoted values. For a document
// that is not well-formed the count may be off; libxml2 refuses such a
// document anyway.
int findElementOverAttributeLimit(std::string_view document, size_t limit = kAttributeLimit);

}  // namespace VORN
