# Properties of timed_mutex.xml, one per line:
#   VERDICT [shortest=N] PROPERTY :: PROOF
T  A[] not (P1.cs && P2.cs)  :: a process enters cs only more than K after writing id, and every writer of id wrote it within K of reading 0, so the last writer is alone
T  A[] incs <= 1  :: incs counts the processes in cs, at most one by the row above
T  E<> P1.cs  :: P1 alone: A, req, wait, and cs after waiting more than K
T  A[] not deadlock  :: id != 0 means its writer is in wait (it enters cs after K) or in cs (it may leave); id == 0 lets every process move on
T  P1.req --> P1.wait  :: req's invariant x <= K forces its only edge, which leads to wait
F  P1.req --> P1.cs  :: wait has no invariant, so P1 may stay in wait for ever
F  A<> P1.cs  :: A has no invariant, so P1 may stay in A for ever
T  E[] not P1.cs  :: the run of the row above never reaches cs
