#include "mainscreen/key_input.h"

#include "platform/runtime/console.h"
#include "start/morvel.h"

namespace morvel {

namespace {
constexpr int LastInputColumn = 80;
}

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

void LineInput(Morvel& m) {
  KeyInputState& in = m.input();
  rt::Console con = m.console();
  int startColumn = con.WhereX();
  in.InputText.Clear();
  do {
    ReadKeyStroke(m);
    if (in.ExtendedKey) continue;  // arrows and function keys edit nothing
    if (in.LastKey == EscKey) return;
    if (in.LastKey == BackspaceKey) {
      if (con.WhereX() > startColumn) {
        con.Write(BackspaceKey);
        std::string text = in.InputText.str();
        rt::Delete(text, con.WhereX() - startColumn + 1, 1);
        in.InputText = text;
        con.Write(' ');
        con.GotoXY(con.WhereX() - 1, con.WhereY());
      }
    } else if (in.LastKey != EnterKey && con.WhereX() < LastInputColumn) {
      con.Write(in.LastKey);
      in.InputText.Append(in.LastKey);
    }
  } while (in.ExtendedKey || (in.LastKey != EnterKey && in.LastKey != EscKey));
}

}  // namespace morvel
