// The count of the event file's records passes over the records it can without reading them
// into the buffers. It must end exactly as reading every record does: the same count, the
// same number of records read, and the buffers holding the file's last record, wherever the
// records fall against the ends of the file's buffer and however the file ends.
#include <gtest/gtest.h>

#include <string>

#include "store/event_file.h"
#include "support/morvel_dos_fixture.h"

namespace morvel::testing {
namespace {

using testing_support::MorvelOnDos;

struct Counted {
  uint16_t count = 0;
  uint32_t recordsRead = 0;
  std::string date, text;
  bool operator==(const Counted&) const = default;
};

Counted After(MorvelOnDos& pc, bool everyRecordRead) {
  Counted c;
  pc.Run([&](Morvel& m) {
    StoreState& s = m.store();
    s.EventFile = "C:\\COMEVENT";
    uint32_t before = s.recordsRead;
    if (everyRecordRead) {  // the count as reading every record gives it
      OpenEventFile(m);
      ParseHeader(m);
      uint32_t n = 0;
      EventWalk walk(m);
      while (!walk.Ended()) {
        walk.ReadEvent();
        ++n;
      }
      s.EventCount = uint16_t(n < 0xFFFF ? n : 0xFFFF);
    } else {
      CountEvents(m);
    }
    c = {s.EventCount, s.recordsRead - before, s.DateBuffer.str(), s.TextBuffer.str()};
    EndEventFileWalk(m);
  });
  return c;
}

// n records whose texts run from 1 to 200 characters, so that their ends fall at every place
// against the buffer's.
std::string Records(int n, const std::string& lineEnd = "\r\n") {
  std::string out = "14 " + lineEnd;
  for (int i = 0; i < n; ++i) {
    out += "03/" + std::to_string(10 + i % 19) + "/1993" + lineEnd;
    out += "Mon " + std::string(size_t(1 + (i * 7) % 200), char('a' + i % 26)) + std::to_string(i) + lineEnd;
  }
  return out;
}

// The header, then `lines` n times.
std::string Repeated(const std::string& lines, int n) {
  std::string out = "14 \r\n";
  for (int i = 0; i < n; ++i) out += lines;
  return out;
}

TEST(CountEvents, EndsAsReadingEveryRecordDoes) {
  const std::string many = Records(3000);
  const struct Case {
    const char* intent;
    std::string file;
  } cases[] = {
      {"the header alone", "14 \r\n"},
      {"one record", Records(1)},
      {"records over many buffers' ends", many},
      {"the last line without its CR LF", many.substr(0, many.size() - 2)},
      {"an end mark after the last record", many + "\x1a"},
      {"a CR alone inside a text", Records(40) + "03/20/1993\r\nSat a\rb\r\n" + Records(40).substr(5)},
      {"LF line ends throughout", Records(2000, "\n")},
      {"a text longer than the buffer holds",
       Records(5) + "03/21/1993\r\nSun " + std::string(300, 'x') + "\r\n"},
      {"records of empty lines, many ends to every 16 bytes", Repeated("\r\n\r\n", 5000)},
      {"a CR alone just before a line's CR LF",
       Records(40) + "03/20/1993\r\r\nSat a\r\n" + Records(40).substr(5)},
      {"an end mark inside the file, records after it", Records(40) + "\x1a" + Records(40).substr(5)},
      {"end marks after the last record's CR LF, then a line", Records(40) + "\x1a\x1a\r\nx\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    MorvelOnDos pc;
    pc.WriteFile("COMEVENT", c.file);
    Counted reference = After(pc, true);
    Counted counted = After(pc, false);
    EXPECT_EQ(counted.count, reference.count);
    EXPECT_EQ(counted.recordsRead, reference.recordsRead);
    EXPECT_EQ(counted.date, reference.date);
    EXPECT_EQ(counted.text, reference.text);
  }
}

}  // namespace
}  // namespace morvel::testing
