T  shortest=1  E<> P.G  :: A has no invariant, so x reaches 5 and the direct edge to G is enabled
F  A[] not P.G  :: the same run reaches G
T  A[] P.G imply x >= 1  :: both edges into G need x >= 1 and G resets no clock
