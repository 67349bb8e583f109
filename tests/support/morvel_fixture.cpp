#include "support/morvel_fixture.h"

#include <map>

namespace testing_support {

void MorvelOnBareMachine::Type(const std::string& text) {
  static const std::map<char, uint8_t> scan = [] {
    std::map<char, uint8_t> t;
    const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const uint8_t firsts[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int r = 0; r < 4; ++r) {
      for (int i = 0; rows[r][i]; ++i) t[rows[r][i]] = uint8_t(firsts[r] + i);
    }
    t[' '] = 0x39;
    t['\r'] = 0x1C;
    t['\x1b'] = 0x01;
    t['\b'] = 0x0E;
    t['-'] = 0x0C;
    t['.'] = 0x34;
    t['/'] = 0x35;
    return t;
  }();
  for (char c : text) Press(scan.at(c));
}

}  // namespace testing_support
