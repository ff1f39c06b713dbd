#pragma once

// The expression kind codes that the grammar passes to the builder. They are
// the model library's expression kinds; kept here until the grammar can take
// them from the expression handles.
namespace VORN::parser::kinds {

enum : int {
    PLUS = 0, MINUS = 1, MULT = 2, DIV = 3, MOD = 4,
    BIT_AND = 5, BIT_OR = 6, BIT_XOR = 7, BIT_LSHIFT = 8, BIT_RSHIFT = 9,
    AND = 10, OR = 11, MIN = 12, MAX = 13, RATE = 14,
    LT = 20, LEQ = 21, EQ = 22, NEQ = 23, GEQ = 24, GT = 25,
    NOT = 30,
    ASSIGN = 40, ASSPLUS = 41, ASSMINUS = 42, ASSDIV = 43, ASSMOD = 44, ASSMULT = 45,
    ASSAND = 46, ASSOR = 47, ASSXOR = 48, ASSLSHIFT = 49, ASSRSHIFT = 50,
    EF = 60, EG = 61, AF = 62, AG = 63, LEADSTO = 64,
};

}  // namespace VORN::parser::kinds
