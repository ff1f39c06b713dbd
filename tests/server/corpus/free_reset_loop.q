# A has no invariant: a run may wait for ever, or take the loop at x >= 5.
# Each set of states is written several ways, as one constraint and as
# clauses that overlap or meet; every writing has the set's verdict.
F  E[] x < 4  :: time passes beyond 4 before the loop's guard x >= 5 is met, and no invariant stops it
F  E[] x < 3 || (x >= 2 && x < 4)  :: the set x < 4 of the row above, in two overlapping clauses
F  E[] (x >= 2 && x < 4) || x < 3  :: the same clauses in the other order
F  E[] x < 2 || (x >= 1 && x < 3) || (x >= 2 && x < 4)  :: x < 4 again, in a chain of three clauses
T  A<> x >= 4  :: the negation of E[] x < 4
T  A<> not (x < 3 || (x >= 2 && x < 4))  :: the same, through the overlapping clauses
F  E[] x < 5  :: the loop's guard x >= 5 lies outside the set, and time leaves it
F  E[] x < 3 || (x >= 3 && x < 5)  :: x < 5 in two clauses that meet at 3
T  E[] x <= 5  :: the run that takes the loop at x = 5 every time stays in the set for ever
T  E[] x < 3 || (x >= 2 && x <= 5)  :: x <= 5 in two overlapping clauses
T  E[] x < 6  :: the run that takes the loop at x = 5 every time stays below 6
T  E[] x < 3 || (x >= 2 && x < 6)  :: x < 6 in two overlapping clauses
T  E[] x < 2 || (x >= 1 && x < 4) || (x >= 3 && x < 6)  :: x < 6 in a chain of three
F  A<> x >= 6  :: the negation of E[] x < 6
F  A<> not (x < 3 || (x >= 2 && x < 6))  :: the same, through the clauses
T  true --> x >= 4  :: from x < 4 every run leaves x < 4 (E[] x < 4 is false); from x >= 4 the consequence holds at once
T  true --> not (x < 3 || (x >= 2 && x < 4))  :: the same consequence, through the overlapping clauses
