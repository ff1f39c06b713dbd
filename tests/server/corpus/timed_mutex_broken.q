# timed_mutex.xml without the wait in front of cs: the guard of wait to cs is id == pid alone.
F  A[] not (P1.cs && P2.cs)  :: both read id == 0; P1 writes 1 and enters cs at once; P2 then writes 2 within K and enters cs too
