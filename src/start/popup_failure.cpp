#include "start/popup_failure.h"

#include <algorithm>
#include <string>

#include "datasegment/morvel.h"
#include "mainscreen/reminder_screen.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_file.h"
#include "resident/manager/tsr_manager.h"
#include "store/event_file.h"
#include "video/screen.h"
#include "video/windows.h"

namespace morvel {

namespace {

constexpr std::string_view PressAKey = "Press any key to return...";
constexpr int NoticeTop = 10;
constexpr int NoticeBottom = 14;
constexpr int ScreenColumns = 80;
constexpr int NoticeMargin = 3;  // between the frame and the text

void ShowNotice(Morvel& m, const std::string& text) {
  const ColourSettings& c = m.colours();
  int width =
      int(std::min<size_t>(std::max(text.size(), PressAKey.size()) + 2 * NoticeMargin, ScreenColumns));
  int left = (ScreenColumns - width) / 2 + 1;
  int right = left + width - 1;
  FramedWindow(m, left, NoticeTop, right, NoticeBottom, DoubleFrame, c.DialogBackground, c.DialogText);
  uint8_t attr = uint8_t((c.DialogBackground & 7) << 4 | (c.DialogText & 0x0F));
  int textWidth = width - 2 * NoticeMargin;
  DirectWrite(m, rt::Copy(text, 1, textWidth), NoticeTop + 1, left + NoticeMargin, attr);
  DirectWrite(m, PressAKey, NoticeTop + 3, left + NoticeMargin, attr);
}

void PopupFailure(Morvel& m) {
  const rt::ExitState& e = m.runtime().exit;
  if (e.errorCode == 0 || !resident::PopupRunning(m)) return;
  ShowNotice(m, rt::RunErrorText(m));
  if (m.console().ReadKey() == 0) m.console().ReadKey();  // an extended key whole
  EndVisit(m);
  resident::EndPopupStayingResident(m);
}

}  // namespace

void WatchPopupFailures(Morvel& m) {
  rt::AddExitProc(m, [](rt::Program& p) {
    Morvel program(p.machine(), p.dataSegment());
    PopupFailure(program);
  });
}

}  // namespace morvel
