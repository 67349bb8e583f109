#include "mainscreen/views.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "platform/runtime/console.h"
#include "platform/runtime/strings.h"
#include "screenkit/dialog_window.h"
#include "screenkit/key_input.h"
#include "video/screen.h"

namespace morvel {

namespace {
// The view-past window: framed at columns 10-40, rows 8-12, and written in that same rectangle.
constexpr int PastLeft = 10;
constexpr int PastTop = 8;
constexpr int PastRight = 40;
constexpr int PastBottom = 12;
constexpr int PastPromptColumn = 3;
constexpr int PastPromptRow = 3;
constexpr std::string_view PastPrompt = "How many days past? ";

// The days-notice window: framed at columns 8-64, rows 8-12; its text in columns 10-62.
constexpr int NoticeLeft = 8;
constexpr int NoticeTop = 8;
constexpr int NoticeRight = 64;
constexpr int NoticeBottom = 12;
constexpr int NoticeTextLeft = 10;
constexpr int NoticeTextRight = 62;
constexpr int CurrentNoticeRow = 2;
constexpr int NewNoticeRow = 4;
constexpr std::string_view CurrentNoticeText = "Number of days notice is currently ";
constexpr std::string_view NewNoticePrompt = "Enter number of days notice you would like....";
// Only the answer's first characters are read as the number; the rest is ignored.
constexpr int NoticeNumberLength = 10;

// DaysNotice is 16 bits and the past view negates the answer, so a number of days must fit
// either way round; a larger one cannot be read, like any text that is not a whole number.
constexpr long MostDays = INT16_MAX;

std::optional<int16_t> DaysNumber(std::string_view answer) {
  std::optional<long> number = rt::WholeNumber(answer);
  if (!number || *number < -MostDays || *number > MostDays) return std::nullopt;
  return int16_t(*number);
}
}  // namespace

AfterCommand ViewPastDays(Morvel& m) {
  const ColourSettings& c = m.colours();
  KeyInputState& in = m.input();
  VisitState& v = m.visit();
  rt::Console con = m.console();

  // The past view, unless the answer cancels it.
  v.ViewPast = 1;
  DialogWindow(m, PastLeft, PastTop, PastRight, PastBottom, DoubleFrame, c.PastBackground, c.PastText);
  // How many days back.
  con.GotoXY(PastPromptColumn, PastPromptRow);
  con.Write(PastPrompt);
  LineInput(m, LongestAnswer);  // a number longer than the field scrolls in it: every digit counts
  // No answer, ESC or no whole number: the coming view after all.
  std::optional<int16_t> days = DaysNumber(in.InputText);
  if (in.InputText.Empty() || in.LastKey == EscKey || !days) {
    v.ViewPast = 0;
    return AfterCommand::ListAgain;
  }
  // The range reaches that many days back; the heading and ShowEvent take the number back from
  // its negation.
  m.dates().DaysNotice = int16_t(-*days);
  con.TextBackground(c.ScreenBackground);
  in.ExtendedKey = 0;
  return AfterCommand::ListAgain;
}

AfterCommand ViewAllEvents(Morvel& m) {
  m.visit().ViewAll = 1;
  m.input().ExtendedKey = 0;
  return AfterCommand::ListAgain;
}

AfterCommand ListAgain(Morvel& m) {
  // The previous listing cleared the view flags: this one is the coming view.
  m.input().ExtendedKey = 0;
  return AfterCommand::ListAgain;
}

AfterCommand ChangeDaysNotice(Morvel& m) {
  const ColourSettings& c = m.colours();
  KeyInputState& in = m.input();
  VisitState& v = m.visit();
  DateState& d = m.dates();
  rt::Console con = m.console();

  // The notice's window.
  DialogWindow(m, NoticeLeft, NoticeTop, NoticeRight, NoticeBottom, DoubleFrame, c.AccentColour,
               c.DialogText);
  con.Window(NoticeTextLeft, NoticeTop, NoticeTextRight, NoticeBottom);
  // The notice now, and the question.
  con.GotoXY(1, CurrentNoticeRow);
  con.Write(std::string(CurrentNoticeText) + IntToText(d.DaysNotice));
  con.GotoXY(1, NewNoticeRow);
  con.Write(NewNoticePrompt);
  LineInput(m, NoticeNumberLength);  // longer than the field: it scrolls in it
  // No answer, ESC or no whole number in its first 10 characters: nothing changes.
  std::optional<int16_t> days = DaysNumber(rt::Copy(in.InputText, 1, NoticeNumberLength));
  if (in.InputText.Empty() || in.LastKey == EscKey || !days) return AfterCommand::ListAgain;
  // The new number for the rest of the visit; the file's header keeps its own.
  v.DefaultDaysNotice = *days;
  d.DaysNotice = *days;
  v.ViewPast = *days < 0;
  in.LastKey = 0;
  in.ExtendedKey = 0;
  con.TextBackground(c.ScreenBackground);
  con.TextColor(c.ListTextColour);
  return AfterCommand::ListAgain;
}

}  // namespace morvel
