#include "host/shell/shell_terminal.h"

#include <algorithm>

#include "host/terminal/escape_sequences.h"

namespace host {
namespace {

size_t PrivateModeCount(const ShellModes& modes) {
  return std::min<size_t>(modes.privateModeCount, ShellModes::MaxPrivateModes);
}

// Origin mode off and the margins the whole screen, as the PC's screen is drawn.
void AppendHostRegion(std::string& out) {
  out += escape::OriginModeOff;
  out += escape::FullMargins;
}

bool HasRegion(const ShellModes& modes) {
  return modes.marginTop != 0 || modes.originMode;
}

void Fill(Terminal::GuestModes::Bytes& bytes, const std::string& text) {
  // Every mode the filter tracks fits, each of them set at once.
  [[maybe_unused]] bool fits = bytes.Append(text);
}

}  // namespace

Terminal::GuestModes ShellTerminal::GuestModesOf(const ShellModes& modes, bool pcScreen) {
  Terminal::GuestModes guest;
  guest.alternateScreenOurs = pcScreen && modes.alternateScreen == 0;
  guest.cursorOurs = pcScreen;
  guest.keyboardFlagsBelow = true;
  guest.cursorHidden = modes.cursorHidden;
  std::string text;
  if (modes.alternateScreen != 0) {
    escape::AppendPrivateMode(modes.alternateScreen, 'h', text);
    Fill(guest.enterScreen, text);
    text.clear();
    escape::AppendPrivateMode(modes.alternateScreen, 'l', text);
    Fill(guest.leaveScreen, text);
    text.clear();
  }

  for (size_t i = 0; i < PrivateModeCount(modes); ++i)
    escape::AppendPrivateMode(modes.privateModes[i], 'h', text);
  if (modes.keypadApplication) text += escape::KeypadApplication;
  for (size_t resource = 0; resource < modes.keyModifiers.size(); ++resource) {
    if (modes.keyModifiers[resource] == 0) continue;
    text += escape::CsiGreater;
    escape::AppendNumber(resource, text);
    text += ';';
    escape::AppendNumber(unsigned(modes.keyModifiers[resource]), text);
    text += 'm';
  }
  if (modes.cursorHidden && !pcScreen) text += escape::HideCursor;
  Fill(guest.retake, text);
  text.clear();

  for (size_t resource = 0; resource < modes.keyModifiers.size(); ++resource) {
    if (modes.keyModifiers[resource] == 0) continue;
    text += escape::CsiGreater;
    escape::AppendNumber(resource, text);
    text += 'm';  // back to the terminal's own setting
  }
  Fill(guest.leaveFirst, text);
  text.clear();

  for (size_t i = 0; i < PrivateModeCount(modes); ++i)
    escape::AppendPrivateMode(modes.privateModes[i], 'l', text);
  if (modes.keypadApplication) text += escape::KeypadNumeric;
  // The shell's margins and origin mode: on the normal screen the cursor stays where it is.
  bool shellOnNormal = !guest.alternateScreenOurs && modes.alternateScreen == 0;
  if (HasRegion(modes) && shellOnNormal) text += escape::SaveCursor;
  if (HasRegion(modes)) AppendHostRegion(text);
  if (HasRegion(modes) && shellOnNormal) text += escape::RestoreCursor;
  Fill(guest.leaveThen, text);
  return guest;
}

void ShellTerminal::SetShellModes(const ShellModes& modes) {
  modes_ = modes;
  terminal_.SetGuestModes(GuestModesOf(modes_, pcScreen_));
}

void ShellTerminal::ShowPcScreen() {
  if (pcScreen_) return;
  pcScreen_ = true;
  bool shellOnAlternate = modes_.alternateScreen != 0;
  std::string now;
  if (!shellOnAlternate) now += escape::EnterAlternateScreen;
  if (!shellOnAlternate && terminal_.KeyboardProtocolPushed()) now += escape::PushKeyboardFlags;
  now += escape::HideCursor;
  if (HasRegion(modes_)) AppendHostRegion(now);
  // Given back meanwhile, the terminal shows the PC's screen when it is retaken.
  terminal_.SetGuestModes(GuestModesOf(modes_, true), now);
}

void ShellTerminal::ShowShellScreen() {
  if (!pcScreen_) return;
  bool ours = modes_.alternateScreen == 0;  // the alternate screen was entered for the PC's
  pcScreen_ = false;
  std::string now;
  now += escape::CancelSequence;
  now += escape::SynchronizedUpdateEnd;
  if (ours && terminal_.KeyboardProtocolPushed()) now += escape::PopKeyboardFlags;
  now += escape::ResetPen;
  // The shell's margins and origin mode again, before the cursor is put back (the caller's
  // repaint does it over the shell's alternate screen).
  if (ours && modes_.marginTop != 0) escape::AppendMargins(modes_.marginTop, modes_.marginBottom, now);
  if (ours && modes_.originMode) now += escape::OriginModeOn;
  if (ours) now += escape::LeaveAlternateScreen;  // the terminal brings the shell's screen and cursor back
  terminal_.SetGuestModes(GuestModesOf(modes_, false), now);
}

void ShellTerminal::PushKeyboardProtocolAgain() {
  // Written only while the terminal is held; a retake pushes it under the shell's screen.
  if (terminal_.KeyboardProtocolPushed()) terminal_.Write(escape::PushKeyboardFlags);
}

}  // namespace host
