T  shortest=1  E<> S.B && R.B  :: the one binary synchronisation on go moves S and R to B together
F  E<> S.B && R.A  :: S leaves A only through go!, which needs R's go? at the same step
T  A[] S.B imply R.B  :: the only states are (A, A) and (B, B)
