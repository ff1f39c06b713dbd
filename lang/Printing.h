#pragma once

#include <string>

namespace VORN {

class expression_t;
class typedesc_t;

// The expression and type printers call each other (a quantifier prints its
// variable's type, a type prints its range bounds), and both append to one
// shared buffer, so printing a deep tree builds no intermediate strings and
// keeps each recursive step's stack frame small.

// Appends the text of `expression`; oldAssign spells ASSIGN " := ".
void appendExpressionText(std::string& out, const expression_t& expression, bool oldAssign);

// Appends the type text of `type`.
void appendTypeText(std::string& out, const typedesc_t& type);

}  // namespace VORN
