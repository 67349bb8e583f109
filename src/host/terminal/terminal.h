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
  // overShell: the terminal is shared with the user's shell, whose screen is the normal one; the
  // PC's screen is shown only between ShowPcScreen and ShowShellScreen.
  static std::unique_ptr<Terminal> Open(std::string& error, const char* path = "/dev/tty",
                                        bool overShell = false);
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
  // The kitty protocol keeps a stack of its own on each screen: pushed again on the alternate
  // screen when the shell has just entered it.
  void PushKeyboardProtocolAgain();
  // Sends every input report turned on again, and xterm's Meta mode (after the shell reset
  // the terminal).
  void RestoreReports();

  // Over a shell: shows the PC's screen on the alternate screen (entered first, with the
  // keyboard protocol pushed on its stack, unless the shell is on the alternate screen itself,
  // as the shell's modes last set say) with the cursor hidden, and gives the screen back to the
  // shell: the alternate screen is left when it was entered here (the terminal puts the shell's
  // screen and cursor back); otherwise the caller draws the shell's screen again.
  void ShowPcScreen();
  void ShowShellScreen();

  // What the shell's programs have left set on the terminal that would outlast them there (a
  // full-screen program ended by the end key or a signal leaves its alternate screen, mouse
  // reports and key encodings in force): reset when the terminal is given back, in the order
  // the terminal needs (key encodings first, then the alternate screen, then the cursor).
  struct ShellModes {
    static constexpr size_t MaxPrivateModes = 16;
    std::array<uint16_t, MaxPrivateModes> privateModes{};  // set; reset by CSI ? n l
    uint8_t privateModeCount = 0;
    static constexpr size_t KeyModifierResources = 8;
    // xterm's key modifier resources (CSI > n ; v m; modifyOtherKeys is 4): v, 0 when not set.
    std::array<uint8_t, KeyModifierResources> keyModifiers{};
    bool keypadApplication = false;  // ESC =, until ESC >
    uint16_t alternateScreen = 0;    // the mode the shell is on the alternate screen by (1047, 1049)
    bool cursorHidden = false;
    // The margins the shell set (CSI top ; bottom r; 0: none set, bottom 0: the last row) and
    // origin mode, which would move and cut the PC's screen: the host's own while it is shown.
    uint16_t marginTop = 0, marginBottom = 0;
    bool originMode = false;
    bool operator==(const ShellModes&) const = default;
  };
  // As the terminal has been sent them: the shell's output that went out so far.
  void SetShellModes(const ShellModes& modes);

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
