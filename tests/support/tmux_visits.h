#pragma once
#include "support/tmux.h"

namespace testing_support {

// In MORVEL's main screen in tmux: the add dialog, an event "Lunch" on 03/16/1993, until the
// listing shows it. Fails the test (fatally) at the step that does not come.
void AddLunch(Tmux& tmux);

}  // namespace testing_support
