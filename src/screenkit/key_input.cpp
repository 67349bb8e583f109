#include "screenkit/key_input.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "datasegment/morvel.h"
#include "platform/runtime/console.h"

namespace morvel {

namespace {
constexpr char FirstPrintable = ' ';
constexpr uint8_t FirstHighByte = 0x80;

// Where an answer is shown: the window column and row it starts at, and how many columns it
// has. It ends before the window's right edge, so that the cursor behind a full field still
// stands inside the window and nothing wraps onto the next row or scrolls the window.
struct Field {
  int column;
  int row;
  size_t width;
};

Field FieldAtCursor(rt::Console& con) {
  int windowWidth = con.WindowRight() - con.WindowLeft() + 1;
  return {con.WhereX(), con.WhereY(), size_t(std::max(0, windowWidth - con.WhereX()))};
}

// An answer longer than its field: as much of its end as the field holds, the cursor behind it.
void ShowAnswerEnd(rt::Console& con, const Field& field, std::string_view text) {
  size_t shown = std::min(text.size(), field.width);
  con.GotoXY(field.column, field.row);
  con.Write(text.substr(text.size() - shown));
  con.GotoXY(field.column + int(shown), field.row);
}
}  // namespace

void ReadKeyStroke(Morvel& m) {
  KeyInputState& in = m.input();
  rt::Console con = m.console();
  char key = con.ReadKey();
  if (key != 0) {
    in.LastKey = key;
    in.ExtendedKey = 0;
  } else {
    in.LastKey = con.ReadKey();
    in.ExtendedKey = 1;
  }
}

bool FitsEventText(Morvel& m, char key) {
  return !(m.store().FileProtected && uint8_t(key) >= FirstHighByte);
}

void LineInput(Morvel& m, size_t longest, Answer answer) {
  KeyInputState& in = m.input();
  rt::Console con = m.console();
  Field field = FieldAtCursor(con);
  size_t most = std::min(std::max(longest, field.width), LongestAnswer);
  in.InputText.Clear();
  do {
    ReadKeyStroke(m);
    if (in.ExtendedKey) continue;  // arrows and function keys edit nothing
    if (in.LastKey == EscKey) return;
    std::string text = in.InputText.str();
    if (in.LastKey == BackspaceKey) {
      if (text.empty()) continue;
      bool scrolled = text.size() > field.width;
      text.pop_back();
      in.InputText = text;
      if (scrolled) {
        ShowAnswerEnd(con, field, text);
      } else {
        con.Write("\b \b");
      }
    } else if (answer == Answer::EventText && !FitsEventText(m, in.LastKey)) {
      con.Bell();
    } else if (uint8_t(in.LastKey) >= uint8_t(FirstPrintable) && text.size() < most) {
      // A control character is taken by no answer: a line feed or an end-of-file marker in an
      // event's text would break the event file's lines.
      text.push_back(in.LastKey);
      in.InputText = text;
      if (text.size() <= field.width) {
        con.Write(in.LastKey);
      } else {
        ShowAnswerEnd(con, field, text);
      }
    }
  } while (in.ExtendedKey || (in.LastKey != EnterKey && in.LastKey != EscKey));
}

}  // namespace morvel
