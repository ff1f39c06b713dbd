# Properties of broadcast_committed.xml, one per line:
#   VERDICT [shortest=N] PROPERTY :: PROOF
T  E<> S.D && R1.G && R2.G  :: the broadcast takes both waiting receivers to G, then C leads to D
F  E<> S.C && R1.W  :: the broadcast moves every receiver that waits in W, and nothing else moves before it
T  A[] S.C imply k == 0  :: k is incremented only on leaving C, which S enters once
T  E<> deadlock  :: (D, G, G) has no edge
T  S.C --> S.D  :: C is committed and its one edge leads to D
F  S.A --> S.D  :: A has no invariant, so S may stay in A for ever
T  E[] not S.D  :: the run of the row above never reaches D
