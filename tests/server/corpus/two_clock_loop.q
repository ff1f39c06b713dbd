# A (x <= 4) loops on x >= 3, resetting x; y is never reset, so it grows
# by 3 at least each round. Each set of states is written several ways;
# every writing has the set's verdict.
T  E[] x <= 4  :: the invariant keeps x <= 4 in A, the only location, and the loop is always enabled at its bound
T  E[] (x < 2 && y < 7) || (x < 2 && y >= 6) || (x >= 1 && x <= 4)  :: x <= 4 in overlapping clauses, its part x < 2 split on y
F  E[] y < 10 || x < 2  :: once y >= 10, x must reach 3 for the loop before the invariant runs out
F  E[] (y < 10 && x < 3) || (y < 10 && x >= 2) || x < 2  :: the set of the row above in three clauses
T  A<> y >= 10 && x >= 2  :: the negation of E[] y < 10 || x < 2
T  A<> not ((y < 10 && x < 3) || (y < 10 && x >= 2) || x < 2)  :: the same, through the clauses
T  E[] y < 10 || x < 4  :: the run that takes the loop at x = 3 every time keeps x < 4
T  E[] y < 10 || (x < 4 && y >= 9)  :: the set of the row above: x < 4 matters only where y >= 10
F  A<> y >= 10 && x >= 4  :: the negation of E[] y < 10 || x < 4
F  A<> not (y < 10 || (x < 4 && y >= 9))  :: the same, through the clauses
