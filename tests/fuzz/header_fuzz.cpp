// ParseHeader on any header line: the password it finds is short and plain, and writing the
// header back and reading it again gives the same days notice and password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dates/clock_fixture.h"
#include "store/event_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static morvel::testing::MorvelWithClock f;
  morvel::StoreState& s = f.m.store();
  s.EventFileHeader = std::string(reinterpret_cast<const char*>(data), size);

  morvel::ParseHeader(f.m);
  int16_t days = f.m.dates().DaysNotice;
  std::string password = s.HeaderPassword.str();
  if (password.size() > 10) std::abort();
  for (char c : password) {
    if (uint8_t(c) >= 0x80) std::abort();
  }

  s.EventPassword = password;
  std::string header = morvel::BuildHeader(f.m);
  if (header.size() > 17) std::abort();
  s.EventFileHeader = header;
  morvel::ParseHeader(f.m);
  if (f.m.dates().DaysNotice != days || s.HeaderPassword.str() != password) std::abort();
  return 0;
}
