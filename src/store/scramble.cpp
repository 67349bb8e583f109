#include "datasegment/morvel.h"
#include "store/event_file.h"

// Scrambling uses no key: the password only decides whether it applies. Doubling loses the top
// bit, so bytes of 80h and above come back with it cleared, and 85h and 8Dh scramble to the line
// feed and the DOS end-of-file byte; the text-file layer reads both inside a line as data.

namespace morvel {

namespace {
constexpr int PrefixLength = 4;  // "Mon " and so on, always stored plain
}  // namespace

void ScrambleText(Morvel& m) {
  rt::Str<TextLineLength>& t = m.store().TextBuffer;
  for (int i = 1; i <= t.Length(); ++i) t.SetAt(i, char(uint8_t(t.At(i)) << 1));
}

void UnscrambleText(Morvel& m) {
  rt::Str<TextLineLength>& t = m.store().TextBuffer;
  if (t.Length() < PrefixLength + 1) return;
  for (int i = PrefixLength + 1; i <= t.Length(); ++i) t.SetAt(i, char(uint8_t(t.At(i)) >> 1));
}

void ScrambleTable(Morvel& m) {
  StoreState& s = m.store();
  for (int slot = 1; slot < s.NextSlot && slot <= EventTableSlots; ++slot) {
    EventRecord& r = s.Slot(slot);
    std::string prefix = rt::Copy(r.text, 1, PrefixLength);
    s.TextBuffer = rt::Copy(r.text, PrefixLength + 1, TextLineLength);
    ScrambleText(m);
    r.text = prefix + s.TextBuffer.str();
  }
}

}  // namespace morvel
