#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "dos_fixture.h"

namespace {

using dos_test::DosMachine;
using machine::FarPtr;
using machine::Registers;

constexpr FarPtr NameAt{0x8000, 0x0000};
constexpr FarPtr BufferAt{0x8000, 0x0200};
constexpr uint16_t InfoCharDevice = 0x0080;

// A pipe, both ends closed with it.
struct Pipe {
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    CloseWriter();
    if (fds[0] >= 0) ::close(fds[0]);
  }
  void CloseWriter() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  int reader() const { return fds[0]; }
  int writer() const { return fds[1]; }
  // What is in the pipe now, without waiting for more.
  std::string Drain() const {
    int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    ::fcntl(fds[0], F_SETFL, flags);
    return out;
  }
  int fds[2] = {-1, -1};
};

// A pseudo-terminal: the slave is what a program's terminal would be.
struct Pty {
  Pty() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  std::string Drain() const {
    int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    ::fcntl(master, F_SETFL, flags);
    return out;
  }
  int master = -1;
  int slave = -1;
};

// INT 21h handle calls from DOS's own PSP, whose handles every program inherits.
struct Streams : DosMachine {
  explicit Streams(dos::HostStreams streams)
      : DosMachine([streams](dos::Settings& s) { s.streams = streams; }) {}
  Streams() = default;

  Registers Transfer(uint8_t fn, uint16_t handle, uint16_t count) {
    return DosMachine::Transfer(fn, handle, count, BufferAt);
  }
  Registers Write(uint16_t handle, const std::string& bytes) {
    m.memory().Write(BufferAt.Linear(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return Transfer(0x40, handle, uint16_t(bytes.size()));
  }
  std::string Read(uint16_t handle, uint16_t count) {
    Registers r = Transfer(0x3F, handle, count);
    if (r.Carry()) return "error";
    std::string s;
    for (uint16_t i = 0; i < r.ax; ++i) s += char(m.memory().Byte(BufferAt + i));
    return s;
  }
  Registers Ioctl(uint8_t al, uint16_t handle, uint16_t dx = 0) {
    Registers r;
    r.ax = uint16_t(0x4400 | al);
    r.bx = handle;
    r.dx = dx;
    return Int21(r);
  }
  Registers Open(const std::string& name) {
    PutText(NameAt, name);
    Registers r;
    r.ax = 0x3D02;
    r.ds = NameAt.seg;
    r.dx = NameAt.off;
    return Int21(r);
  }
  void Close(uint16_t handle) {
    Registers r;
    r.ah(0x3E);
    r.bx = handle;
    Int21(r);
  }
};

// Every byte passes as it is, code page 437 and line ends alike: the program converts.
const std::string Binary = std::string("\x81\xB0\xDB", 3) + "\r\n" + std::string("\x00\x1A\xFF", 3);

// Handles 1 and 2 write to the host descriptors bound to them, and nothing reaches the screen.
TEST(DosHostStreams, WritesPassTheBytesUnchangedToTheirOwnDescriptor) {
  Pipe out, err;
  Streams s({.output = out.writer(), .error = err.writer()});
  struct Case {
    const char* intent;
    uint16_t handle;
    const Pipe& gets;
    const Pipe& not_;
  };
  const Case cases[] = {
      {"standard output", 1, out, err},
      {"standard error", 2, err, out},
  };
  for (const Case& k : cases) {
    Registers r = s.Write(k.handle, Binary);
    ASSERT_FALSE(r.Carry()) << k.intent;
    EXPECT_EQ(r.ax, Binary.size()) << k.intent;
    EXPECT_EQ(k.gets.Drain(), Binary) << k.intent;
    EXPECT_EQ(k.not_.Drain(), "") << k.intent;
  }
  EXPECT_EQ(s.Row(0), "");
}

// Handle 0 reads what has come, unchanged; the end of the stream is a read of 0 bytes, no error.
TEST(DosHostStreams, ReadsGiveTheBytesThenZeroAtTheEnd) {
  Pipe in;
  Streams s({.input = in.reader()});
  ASSERT_EQ(::write(in.writer(), Binary.data(), Binary.size()), ssize_t(Binary.size()));
  EXPECT_EQ(s.Read(0, 4), Binary.substr(0, 4));
  EXPECT_EQ(s.Read(0, 100), Binary.substr(4));
  in.CloseWriter();
  Registers r = s.Transfer(0x3F, 0, 100);
  EXPECT_FALSE(r.Carry());
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(s.Ioctl(0x06, 0).al(), 0xFF) << "at the end a read does not wait";
}

// IOCTL 4406h: a file behind handle 0 is ready until its end, as DOS has it for a file; a pipe
// whenever a read would not wait, its end included.
TEST(DosHostStreams, InputStatusOfAFileEndsAtItsEnd) {
  dos_test::TempFolder folder;
  dos_test::WriteHostFile(folder.path() / "in.txt", "ab");
  int file = ::open((folder.path() / "in.txt").c_str(), O_RDONLY | O_CLOEXEC);
  Pipe pipe;
  struct Case {
    const char* intent;
    int fd;
    uint8_t before, after;  // before and after both bytes are read
  };
  const Case cases[] = {
      {"a file", file, 0xFF, 0x00},
      {"a pipe whose writer is gone", pipe.reader(), 0xFF, 0xFF},
  };
  ASSERT_EQ(::write(pipe.writer(), "ab", 2), 2);
  pipe.CloseWriter();
  for (const Case& k : cases) {
    Streams s({.input = k.fd});
    EXPECT_EQ(s.Ioctl(0x06, 0).al(), k.before) << k.intent;
    EXPECT_EQ(s.Read(0, 10), "ab") << k.intent;
    EXPECT_EQ(s.Ioctl(0x06, 0).al(), k.after) << k.intent;
  }
  ::close(file);
}

// IOCTL 4400h tells a terminal (a character device, as CON) from a pipe or a file (a file on C:).
TEST(DosHostStreams, DeviceInformationTellsATerminalFromAFile) {
  Pty pty;
  Pipe pipe;
  dos_test::TempFolder folder;
  int file = ::open((folder.path() / "out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  struct Case {
    const char* intent;
    int fd;
    bool device;
  };
  const Case cases[] = {
      {"a terminal", pty.slave, true},
      {"a pipe", pipe.writer(), false},
      {"a file", file, false},
  };
  for (const Case& k : cases) {
    Streams s({.output = k.fd});
    Registers r = s.Ioctl(0x00, 1);
    ASSERT_FALSE(r.Carry()) << k.intent;
    EXPECT_EQ(bool(r.dx & InfoCharDevice), k.device) << k.intent;
  }
  ::close(file);
}

// Without the setting the handles are CON, as DOS boots: a write shows on the screen.
TEST(DosHostStreams, WithoutTheSettingTheHandlesStayOnTheConsole) {
  Streams s;
  EXPECT_TRUE(s.Ioctl(0x00, 1).dx & InfoCharDevice);
  s.Write(1, "on the screen");
  EXPECT_EQ(s.Row(0), "on the screen");
}

// A program inherits the handles; its end, and a close, leave the host's descriptor open.
TEST(DosHostStreams, AProgramWritesThroughTheInheritedHandleAndClosesNothingOfTheHost) {
  Pipe out;
  {
    Streams s({.output = out.writer()});
    s.RunProgram([](dos_test::TestProgram<dos_test::NoData>& p) {
      Registers r;
      r.ah(0x40);
      r.bx = 1;
      r.cx = 5;
      r.ds = 0x8000;
      r.dx = 0x0200;
      p.memory().Write(FarPtr{0x8000, 0x0200}.Linear(), std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
      p.machine().Interrupt(0x21, r);
      r = {};
      r.ah(0x3E);
      r.bx = 1;
      p.machine().Interrupt(0x21, r);
    });
    s.Close(1);
  }
  EXPECT_EQ(out.Drain(), "hello");
  EXPECT_EQ(::write(out.writer(), "x", 1), 1) << "the descriptor is still the host's";
}

// A seek on a pipe stays where it is, as on a device.
TEST(DosHostStreams, ASeekOnAPipeIsNoError) {
  Pipe in;
  Streams s({.input = in.reader()});
  Registers r;
  r.ax = 0x4201;
  r.bx = 0;
  r = s.Int21(r);
  EXPECT_FALSE(r.Carry());
  EXPECT_EQ(r.ax, 0);
}

// The device TTY is the user's terminal: cooked, the terminal echoes what is typed; raw
// (IOCTL 4401h bit 5), nothing shows, even typed before the read, and the terminal's modes are
// as before once the handle is closed.
TEST(DosHostStreams, TheTerminalDeviceReadsRawWithoutEcho) {
  struct Case {
    const char* intent;
    bool raw;
    const char* echoed;
  };
  const Case cases[] = {
      {"cooked: the terminal echoes", false, "typed\r\n"},
      {"raw: nothing shows", true, ""},
  };
  for (const Case& k : cases) {
    Pty pty;
    termios before{};
    ::tcgetattr(pty.slave, &before);
    Streams s({.terminal = pty.slave});
    Registers opened = s.Open("TTY");
    ASSERT_FALSE(opened.Carry()) << k.intent;
    uint16_t handle = opened.ax;
    if (k.raw) {
      uint16_t info = s.Ioctl(0x00, handle).dx;
      ASSERT_FALSE(s.Ioctl(0x01, handle, uint16_t((info & 0xFF) | 0x20)).Carry()) << k.intent;
      EXPECT_TRUE(s.Ioctl(0x00, handle).dx & 0x20) << k.intent;
    }
    ASSERT_EQ(::write(pty.master, "typed\r", 6), 6);
    std::string read = s.Read(handle, 20);
    EXPECT_EQ(read, k.raw ? "typed\r" : "typed\n") << k.intent;
    EXPECT_EQ(pty.Drain(), k.echoed) << k.intent;
    s.Close(handle);
    termios after{};
    ::tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << k.intent;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << k.intent;
  }
}

// Without a terminal there is no such device.
TEST(DosHostStreams, WithoutATerminalThereIsNoTerminalDevice) {
  Pipe out;
  Streams s({.output = out.writer()});
  Registers r = s.Open("TTY");
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ax, 2);
}

}  // namespace
