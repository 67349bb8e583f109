#include "support/tmux_visits.h"

#include <gtest/gtest.h>

namespace testing_support {

void AddLunch(Tmux& tmux) {
  tmux.Send("F2");
  ASSERT_TRUE(tmux.WaitFor("Enter the date of the event (mm/dd/yyyy):")) << tmux.Capture();
  tmux.Send("-l 03/16/1993");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Enter event:")) << tmux.Capture();
  tmux.Send("-l Lunch");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("Duplicate? [N]")) << tmux.Capture();
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("03/16/1993 Tue Lunch")) << tmux.Capture();
}

}  // namespace testing_support
