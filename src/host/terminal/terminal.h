#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/terminal/terminal_size.h"

namespace host {

// The host terminal, taken over for the length of a run: raw mode, the alternate screen, the
// cursor hidden, Meta sent as an ESC prefix (xterm's mode 1036, saved and put back), and given
// back as it was on every way out — normal end, exit(), the signals that end a process (INT,
// TERM, HUP, QUIT, PIPE) and the fatal ones (SEGV, BUS, FPE, ILL, ABRT, which are then raised
// again with their default action). A suspend (TSTP) gives the terminal back, stops, and on
// resuming takes it again and asks for a full redraw; so does a resize. Input still pending when
// the terminal is given back is discarded, so that none of it reaches the shell as typed text.
//
// A run's loop:
//   if (term.TakeRedrawRequest()) renderer.Invalidate();
//   if (term.FrameDue()) term.Write(renderer.Render(CaptureFrame(m), term.Size()));
// and waits for input with poll() on InputFd() and WakeFd(), up to UntilFrameDue().
class Terminal {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration FrameInterval = std::chrono::microseconds(1'000'000 / 60);
  // How long the end of a run waits for input the terminal still owes.
  static constexpr std::chrono::milliseconds SettleTimeout{300};

  // Input the terminal still owes when it is given back: the answers to queries sent, the
  // release reports of keys still held. Arriving after the end of the run, it would reach the
  // shell as typed text.
  class OwedInput {
   public:
    virtual ~OwedInput() = default;
    virtual bool Settled() const = 0;               // nothing more is owed
    virtual void Take(std::string_view bytes) = 0;  // input read while waiting for it
  };

  // Takes over the terminal at path (the controlling terminal unless a test passes a pty).
  // Only one terminal can be open at a time. Null, with error set, when it cannot be opened.
  // shared: the terminal is shared with a guest program whose screen is the normal one; the
  // alternate screen is entered and the cursor hidden only when its guest modes say so.
  static std::unique_ptr<Terminal> Open(std::string& error, const char* path = "/dev/tty",
                                        bool shared = false);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Sends bytes in full. Nothing is sent while the terminal is given back (suspended and
  // continued in the background): the redraw on retaking it shows the screen.
  void Write(std::string_view bytes);
  // The window's size now; 80 x 25 when the terminal does not say.
  TerminalSize Size() const;

  // The terminal's input, for the key decoder: raw bytes, blocking reads.
  int InputFd() const;
  // Becomes readable when a redraw is requested; TakeRedrawRequest empties it.
  int WakeFd() const;
  // Whether the screen must be drawn anew (after a resize or a resume), clearing the request.
  bool TakeRedrawRequest();

  // The frame-rate cap: true at most once per FrameInterval, and then counts the frame as sent.
  bool FrameDue(Clock::time_point now = Clock::now());
  Clock::duration UntilFrameDue(Clock::time_point now = Clock::now()) const;

  // Input reports the key side turns on. Each is sent at once, sent again whenever the terminal
  // is retaken, and turned off first (before leaving the alternate screen) on every way out.
  void PushKeyboardProtocol();  // the kitty keyboard protocol, flags 15: CSI >15u ... CSI <u
  void EnableBracketedPaste();  // CSI ?2004h ... CSI ?2004l
  void EnableFocusReports();    // CSI ?1004h ... CSI ?1004l
  bool KeyboardProtocolPushed() const;
  // Sends every input report turned on again, and xterm's Meta mode (after a guest program
  // reset the terminal).
  void RestoreReports();

  // Another program's share of the terminal (a program the host runs over, whose screen is the
  // normal one): what it has left set there, which the terminal resets on every way out and
  // sets again when it is retaken after a suspend, around its own modes; and whether the
  // alternate screen and the hidden cursor are the host's at the moment. Plain data of a fixed
  // size, since the signal handlers read it.
  struct GuestModes {
    // Bytes held without allocating.
    struct Bytes {
      static constexpr size_t Capacity = 256;
      std::array<char, Capacity> data{};
      uint16_t size = 0;
      // Whether they all fit; nothing is added when they do not.
      bool Append(std::string_view bytes);
      std::string_view View() const { return {data.data(), size}; }
      bool operator==(const Bytes& other) const { return View() == other.View(); }
    };
    // The host enters and leaves the alternate screen, and hides and shows the cursor.
    bool alternateScreenOurs = true;
    bool cursorOurs = true;
    // The normal screen is the guest's: the host's keyboard flags go on its stack as well as on
    // that of the screen entered over it, and come off both.
    bool keyboardFlagsBelow = false;
    // The guest's own alternate screen, when it is on it: entered first when the terminal is
    // retaken (the keyboard flags pushed under it), and left last on the way out.
    Bytes enterScreen, leaveScreen;
    Bytes retake;               // set again when the terminal is retaken, once the guest's screen is entered
    Bytes leaveFirst;           // on the way out, right after the host's keyboard flags are popped
    Bytes leaveThen;            // after the host's reports and Meta mode, before the screen is left
    bool cursorHidden = false;  // by the guest: shown again on the way out
    bool operator==(const GuestModes&) const = default;
  };
  // From now on, and sends now (unless the terminal is given back, when the next retake's own
  // bytes stand for it) in the same breath, so that a signal sees both or neither.
  void SetGuestModes(const GuestModes& modes, std::string_view now = {});

  // Before the terminal is given back at the end of the run (not on a signal), its input is
  // read, up to SettleTimeout, until owed is settled or the terminal hangs up. Only while owed
  // lives.
  void SetOwedInput(std::weak_ptr<OwedInput> owed) { owed_ = std::move(owed); }

  struct State;  // what the signal handlers see

 private:
  explicit Terminal(std::unique_ptr<State> state);
  void EnableReport(int report);
  void Settle();

  std::unique_ptr<State> state_;
  std::weak_ptr<OwedInput> owed_;
  bool framed_ = false;
  Clock::time_point lastFrame_{};
};

}  // namespace host
