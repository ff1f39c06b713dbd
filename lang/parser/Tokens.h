#pragma once

// The parser's token numbers (T_ID, T_NAT, ...), generated with the grammar
// into the build tree.
#include "lang/parser/Grammar.hpp"
