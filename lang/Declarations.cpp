#include "lang/Declarations.h"

#include "lang/Statement.h"

namespace VORN {

// Out of line: the body's class is only complete here.
funcdecl_t::funcdecl_t() = default;
funcdecl_t::funcdecl_t(funcdecl_t&&) noexcept = default;
funcdecl_t& funcdecl_t::operator=(funcdecl_t&&) noexcept = default;
funcdecl_t::~funcdecl_t() = default;

}  // namespace VORN
