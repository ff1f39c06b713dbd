# Properties of delayed_step.xml, one per line:
#   VERDICT [shortest=N] PROPERTY :: PROOF
# Send a property to the server as the text block of `modelCheck`.
T  shortest=1  E<> P.B  :: A lets x reach 2 (its invariant allows up to 5), where the guard enables A to B
F  E<> false  :: no state satisfies false
T  A[] true  :: every state satisfies true
F  shortest=1  A[] i == 0  :: the step to B sets i = 1
F  E<> P.A && x > 5  :: A's invariant keeps x <= 5 while P is in A
T  E<> P.A && x >= 5  :: time passes in A up to the invariant's bound 5
T  E<> deadlock  :: B has no edge, so no action is possible there now or after any delay
F  A[] not deadlock  :: the dead end B is reachable (the row above)
F  A[] deadlock  :: the initial state can take the step to B after a delay of 2
T  A<> P.B  :: x <= 5 forces the step out of A, and its only edge leads to B
F  E[] P.A  :: every run leaves A by x = 5
T  A<> P.A  :: every run starts in A
F  E[] i == 0  :: every run takes the step to B, which sets i = 1
T  A<> i == 1  :: every run reaches B with i = 1
T  P.A --> i == 1  :: from A every run reaches B, where i == 1
T  P.A --> P.B  :: from A every run reaches B
T  true --> P.B  :: every state is in A, which leads to B, or in B
T  i == 5 --> P.A  :: i is never 5, so there is nothing to lead anywhere
T  P.A --> true  :: every state satisfies true
F  P.B --> P.A  :: B is never left
