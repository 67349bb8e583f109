#pragma once

namespace morvel {

class Morvel;

// A run-time error inside a pop-up (a disk that fails, an event file that cannot be written)
// must not end the interrupted program: the error is shown in a framed notice, a key is waited
// for, the visit ends with the interrupted screen, cursor and attribute put back, and the copy
// stays resident. An exit procedure, ahead of the TSR manager's in the exit chain; outside a
// pop-up it leaves the error to the run-time's report.
void WatchPopupFailures(Morvel& m);

}  // namespace morvel
