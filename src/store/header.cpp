#include <limits>

#include "datasegment/morvel.h"
#include "store/event_file.h"

// The header line: days notice as a signed decimal, one space, then the password with every byte
// doubled. At most 17 characters.

namespace morvel {

namespace {
// The days notice is a 16-bit signed value: a text outside that range is not one.
int16_t DaysNoticeValue(std::string_view text) {
  long value = rt::ToNumber(text);
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) return 0;
  return int16_t(value);
}
}  // namespace

void ParseHeader(Morvel& m) {
  StoreState& s = m.store();
  std::string_view h = s.EventFileHeader;
  // The first space ends the days text.
  int p = rt::Pos(" ", h);
  if (p == 0) {
    // None: the whole line is the number, and there is no password.
    m.dates().DaysNotice = DaysNoticeValue(h);
    s.HeaderPassword.Clear();
    return;
  }
  // Behind the space, up to 10 password characters, each byte halved.
  std::string daysText = rt::Copy(h, 1, p - 1);
  std::string password = rt::Copy(h, p + 1, PasswordLength);
  for (char& c : password) c = char(uint8_t(c) >> 1);
  s.HeaderPassword = password;
  // The days notice from the text before the space.
  m.dates().DaysNotice = DaysNoticeValue(daysText);
}

std::string BuildHeader(Morvel& m) {
  // The days notice in its shortest form.
  std::string line = rt::IntToText(m.dates().DaysNotice);
  // One space, then the password with every byte doubled.
  line += ' ';
  for (char c : m.store().EventPassword.view()) line += char(uint8_t(c) << 1);
  return line;
}

bool TakePassword(Morvel& m, std::string_view typed) {
  StoreState& s = m.store();
  if (typed != s.HeaderPassword.view()) return false;
  s.EventPassword = typed;
  return true;
}

}  // namespace morvel
