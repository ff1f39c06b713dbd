# I (x <= 4) -> A on x >= 2, A (x <= 10) -> B on x >= 10; B has neither
# invariant nor edge. Each set of states is written several ways; every
# writing has the set's verdict.
F  E[] P.I || P.A  :: the invariants force every run on, from I to A and from A to B
F  E[] P.I || (P.A && x < 3) || (P.A && x >= 3)  :: the set of the row above with A split at 3; A with 2 <= x < 3 can still wait to 10 and move on
F  E[] P.I || (P.A && x <= 5) || (P.A && x >= 4)  :: the same set with the halves of A overlapping
T  A<> P.B  :: the negation of E[] P.I || P.A
T  A<> not (P.I || (P.A && x < 3) || (P.A && x >= 3))  :: the same, through the split
F  E[] x <= 101  :: in B time passes beyond 101
F  E[] (x <= 100 && x >= 0) || (x <= 101 && x >= 1)  :: x <= 101 of the row above (clocks are never negative) in two overlapping clauses
T  A<> x > 101  :: the negation of E[] x <= 101
T  A<> not ((x <= 100 && x >= 0) || (x <= 101 && x >= 1))  :: the same, through the clauses
T  E[] P.B || x <= 10  :: x <= 10 holds in I and A by their invariants, and every run ends in B waiting for ever
T  E[] P.B || x < 3 || (x >= 2 && x <= 10)  :: the set of the row above with x <= 10 in two overlapping clauses
T  P.I --> P.B  :: every run reaches B (A<> P.B above)
T  P.I --> not (P.I || (P.A && x < 3) || (P.A && x >= 3))  :: P.B again, as the negation of the split set
