#pragma once

namespace search {

// The process-wide state-space reduction mode, copied by the model checker
// from the server's "reduction" option: 0 none, 1 conservative, 2
// aggressive. It decides which successors the passed list forgets once they
// are explored (see SuccessorFilter) and which of them are regenerated when a
// stored state space is searched again.
int reductionMode();
void setReductionMode(int mode);

}  // namespace search
