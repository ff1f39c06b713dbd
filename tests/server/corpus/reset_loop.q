T  E<> P.A && x >= 10  :: from x = 0 the invariant lets time pass up to 10
F  E<> P.A && x > 10  :: the invariant x <= 10 holds in A, the only location
F  E<> deadlock  :: in A the self-loop is enabled from x = 5 up to the invariant's bound 10
T  E[] P.A  :: A is the only location and its self-loop resets x, so the run loops for ever
F  A<> not P.A  :: the run of the row above never leaves A
T  P.A --> P.A  :: every state is in A
