# The first edge divides by j, which is 0: every search that expands the
# initial state fails to evaluate it.
M  E<> P.B  :: the only edge into B evaluates 1 / j with j == 0, so the search cannot decide
M  E[] P.A  :: leaving A is forced by x <= 1, and the edges out of A include the one that divides by zero
M  P.A --> P.C  :: the initial state satisfies P.A and its expansion divides by zero
