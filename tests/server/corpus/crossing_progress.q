# Up counts a round 0..3 every 1 to 2 time units, Down counts b round 3..0
# every 2 to 3 units; the measures a, b, a - b and (while a == b) a move in
# opposite directions and come round to the same values again and again.
T  shortest=6  E<> a == 3 && b == 1  :: a needs three steps (0, 1, 2, 3) and b three (0, 3, 2, 1); both stepping at times 2, 4 and 6 get there
F  E<> Up.x > 2  :: the invariant x <= 2 holds in Up's only location
T  A[] Down.y <= 3  :: the invariant of Down's only location
F  E<> deadlock  :: Up may step from x = 1 up to its bound 2, Down from y = 2 up to its bound 3
T  E[] Up.x <= 2  :: every state has x <= 2 and no run ends (no deadlock, the row above)
F  E[] a < 3  :: every step needs a unit of time since the last, so time passes for ever, and x <= 2 makes Up step a up to 3 within three steps
T  A<> b == 2  :: y <= 3 makes Down step b at least every 3 units, and b goes 0, 3, 2
F  A<> Down.y > 3  :: the invariant y <= 3 holds in every state
T  true --> a == 2  :: x <= 2 makes Up step a round 0, 1, 2, 3 at least every 2 units, and time passes for ever
