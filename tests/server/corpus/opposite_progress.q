# The measures v and -v move in opposite directions round the cycle L0 L1.
T  shortest=1  E<> P.L1  :: the edge L0 -> L1 has no guard
F  E<> P.L2  :: no edge enters L2
T  A[] not P.L2  :: no edge enters L2
T  A[] (P.L0 && v == 0) || (P.L1 && v == 1)  :: v starts at 0 in L0 and each edge sets v to its target's value
F  E<> deadlock  :: L0 and L1 each have an edge without guard
T  E[] not P.L2  :: the run L0 L1 L0 ... goes round for ever outside L2
F  A<> P.L1  :: L0 has no invariant, so time may pass there for ever
F  P.L1 --> P.L0  :: L1 has no invariant, so time may pass there for ever
T  P.L2 --> P.L0  :: no state is in L2
