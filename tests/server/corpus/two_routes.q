T  shortest=2  E<> P.G  :: A, S, G reaches G in two steps; no edge leads from A to G directly
F  shortest=2  A[] not P.G  :: G is reachable (the row above), so the invariant fails after two steps at the earliest
