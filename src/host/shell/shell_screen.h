#pragma once
#include <string>
#include <string_view>

#include "host/terminal/terminal_size.h"

struct VTerm;
struct VTermScreen;

namespace host {

// The margins the shell set (as CSI top ; bottom r gave them; top 0: none, bottom 0: the last
// row) and its origin mode.
struct ShellRegion {
  int top = 0, bottom = 0;
  bool origin = false;
};

// A model of the user's shell's screen, fed what the shell wrote, so that the host can draw it
// again where the terminal cannot put it back by itself: a full-screen program (less, an
// editor) on the alternate screen, which the pop-up drew over.
class ShellScreen {
 public:
  explicit ShellScreen(TerminalSize size);
  ~ShellScreen();
  ShellScreen(const ShellScreen&) = delete;
  ShellScreen& operator=(const ShellScreen&) = delete;

  void Feed(std::string_view shellOutput);
  void Resize(TerminalSize size);
  TerminalSize Size() const { return size_; }
  bool OnAlternate() const { return props_.alternate; }
  bool CursorVisible() const { return props_.cursorVisible; }

  // The bytes that draw the whole screen as the shell left it on a terminal of the model's
  // size: every cell in its colours and attributes, then the cursor where the shell had it,
  // shown or hidden as it had it, and the shell's current colours and attributes. It draws
  // with the whole screen as its margins and origin mode off, and leaves the shell's region:
  // the margins it set and its origin mode.
  std::string Repaint(ShellRegion region = ShellRegion()) const;

  // What the model's callbacks keep of the terminal's properties.
  struct Props {
    bool alternate = false;
    bool cursorVisible = true;
  };

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  TerminalSize size_;
  Props props_;
};

}  // namespace host
