# A (x <= 6) -> C (committed) on x >= 2 -> U (urgent) -> A resetting x on
# x <= 7, or U -> D on x > 7. No time passes in C or U, so D is never
# reached. Each set of states is written several ways; every writing has
# the set's verdict.
T  E[] not P.D  :: x <= 6 when A is left and no time passes in C and U, so U always goes back to A
T  E[] x < 4  :: the run that leaves A at x = 2 every time keeps x < 4
T  E[] x < 2 || (x >= 1 && x < 4)  :: x < 4 in two overlapping clauses
F  A<> x >= 4  :: the negation of E[] x < 4
F  A<> not (x < 2 || (x >= 1 && x < 4))  :: the same, through the clauses
F  E[] x < 2  :: A is left only at x >= 2, and the invariant forces it out
F  E[] x < 1 || (x >= 1 && x < 2)  :: x < 2 in two clauses that meet at 1
T  A<> x >= 2  :: the negation of E[] x < 2
T  A<> not (x < 1 || (x >= 1 && x < 2))  :: the same, through the clauses
T  E[] P.A || (P.C && x < 3) || (P.U && x >= 2)  :: the run that leaves A at x = 2 every time passes C and U with x = 2
T  E[] P.A || (P.C && x < 2) || (P.C && x >= 1 && x < 3) || (P.U && x >= 2 && x < 5) || (P.U && x >= 4)  :: the set of the row above with C's and U's parts in overlapping clauses
F  E[] (P.A && x < 2) || P.C || P.U  :: A must be left at x >= 2, outside the set
F  E[] (P.A && x < 1) || (P.A && x >= 1 && x < 2) || P.C || P.U  :: the set of the row above with A's part in two clauses
