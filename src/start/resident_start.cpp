#include "start/resident_start.h"

#include <algorithm>
#include <string>

#include "datasegment/morvel.h"
#include "mainscreen/reminder_screen.h"
#include "platform/runtime/exit_chain.h"
#include "platform/runtime/params.h"
#include "platform/runtime/text_file.h"
#include "resident/manager/swap_setup.h"
#include "resident/manager/tsr_manager.h"
#include "start/popup_failure.h"
#include "video/screen.h"
#include "video/windows.h"

namespace morvel {

namespace {

constexpr uint16_t DefaultHotkeyCode = 1066;  // 042Ah: Ctrl held, then left Shift
constexpr std::string_view DefaultHotkeyText = "<CTRL-LEFT SHIFT>";
constexpr std::string_view HotkeyFileName = "MRVHOTK.CFG";
constexpr size_t HotkeyCodeChars = 4;
constexpr int HotkeyTextChars = 60;
constexpr std::string_view HexDigits = "0123456789ABCDEF";
// The heap a visit on a 25-row screen needs: its whole-screen save and the calendar's box.
constexpr uint16_t ReserveParagraphs = 320;  // 5120 bytes
constexpr int ReserveRows = 25;
constexpr uint32_t Paragraph = 16;
constexpr std::string_view SwapFile1 = "C:\\MRVSWP1.$$$";
constexpr std::string_view SwapFile2 = "C:\\MRVSWP2.$$$";
constexpr uint8_t ResidentExitCode = 0;

constexpr std::string_view NotResident = "MORVEL not resident as a TSR. Cannot unload.";
constexpr std::string_view Unloaded = "MORVEL Unloaded";
constexpr std::string_view CannotUnload = "Unable to unload MORVEL....";
constexpr std::string_view AlreadyInstalled = "MORVEL is already installed!";
constexpr std::string_view InvalidOption = "Invalid Option ";
constexpr std::string_view CannotDefinePopup = "Error defining POP-UP procedure";
constexpr std::string_view InstallingSwapping = "MORVEL is being installed as a swapping TSR.";
constexpr std::string_view InstallingConventional = "MORVEL is being installed as a conventional TSR.";
constexpr std::string_view HowToUnload = "To remove from memory (unload) type MORVEL -r";
constexpr std::string_view CannotGoResident = "MORVEL is unable to go resident as a TSR....";

// The pop-up procedure: one visit of the main screen, with MORVEL's data segment.
machine::FarPtr PopupProcedure(Morvel& m) {
  machine::Machine* mp = &m.machine();
  uint16_t dataSegment = m.dataSegment();
  return m.InstallRoutine([mp, dataSegment](machine::Registers&) {
    Morvel program(*mp, dataSegment);
    ReminderScreen(program);
  });
}

// A taller text mode adds its further rows to the whole-screen save. The reserve is fixed at the
// install, so it is sized for the tallest text mode the adapter has, not for the rows it shows
// at that moment.
uint16_t PopupHeapParagraphs(Morvel& m) {
  int rows = std::max<int>(TallestTextRows(m), m.video().ScreenRows);
  uint32_t taller = MainScreenBytes(m, rows) - MainScreenBytes(m, ReserveRows);
  return uint16_t(ReserveParagraphs + (taller + Paragraph - 1) / Paragraph);
}

uint16_t ResidentParagraphs(Morvel& m) {
  return uint16_t(resident::MinResidentParagraphs(m) + PopupHeapParagraphs(m));
}

}  // namespace

uint16_t ParseHexCode(std::string_view text) {
  std::string upper = rt::UpCase(text);
  if (upper.empty() || upper.size() > HotkeyCodeChars) return 0;
  uint16_t value = 0;
  for (char c : upper) {
    size_t digit = HexDigits.find(c);
    value = uint16_t(value * 16 + (digit == std::string_view::npos ? 0 : digit));
  }
  return value;
}

void ReadHotkeyFile(Morvel& m) {
  ResidencyState& r = m.data().residency;
  rt::TextFile file(m, r.hotkeyFile);
  file.Assign(HotkeyFileName);
  file.Reset(rt::Untested);
  if (rt::IoResult(m) != 0) {
    r.HotkeyCode = DefaultHotkeyCode;
    r.HotkeyText = DefaultHotkeyText;
    return;
  }
  char code[HotkeyCodeChars];
  size_t length = file.ReadLine(code, sizeof code, rt::Tested);
  r.HotkeyCode = ParseHexCode(std::string_view(code, length));
  char text[HotkeyTextChars];
  length = file.ReadLine(text, sizeof text, rt::Tested);
  r.HotkeyText = rt::Copy("<" + std::string(text, length) + ">", 1, HotkeyTextChars);
  file.Close(rt::Tested);
}

void UnloadResident(Morvel& m) {
  rt::Console con = m.console();
  machine::FarPtr record = resident::FindInstance(m, ProgramIdentity);
  if (record.IsNull()) {
    con.WriteLn(NotResident);
    rt::Halt(m, 0);
  }
  machine::FarPtr entry = m.memory().At<resident::InstanceRecord>(record).remoteEntry;
  resident::RemoveHooks(m);
  // The resident copy's memory may be gone when the call returns: its unload result comes back
  // in DX:AX, and the record is not read again.
  machine::Registers r;
  r.ds = m.dataSegment();
  r.ax = r.dx = 0;
  if (!entry.IsNull()) m.machine().Call(entry, r);
  int32_t result = int32_t(uint32_t(r.dx) << 16 | r.ax);
  con.WriteLn(result == 1 ? Unloaded : CannotUnload);
}

void CheckOptions(Morvel& m) {
  ResidencyState& r = m.data().residency;
  for (int i = 1; i <= rt::ParamCount(m); ++i) {
    std::string parameter = rt::ParamStr(m, i);
    if (parameter.size() < 2 || (parameter[0] != '/' && parameter[0] != '-')) continue;
    switch (rt::UpCase(parameter.substr(1, 1))[0]) {
      case 'R': UnloadResident(m); rt::Halt(m, 0);
      case 'S': r.SwappingWanted = 1; break;
      case 'C': r.SwappingWanted = 0; break;
      case 'U':
      case 'M':
      case '0':
      case '1':
      case '2': break;  // read by every visit
      default: m.console().WriteLn(std::string(InvalidOption) + parameter); break;
    }
  }
}

void CheckNotInstalled(Morvel& m) {
  if (!resident::IsInstalled(m, ProgramIdentity)) return;
  m.console().WriteLn(AlreadyInstalled);
  rt::Halt(m, 0);
}

void ResidentStart(Morvel& m) {
  ResidencyState& r = m.data().residency;
  rt::Console con = m.console();
  r.SwappingWanted = 0;
  resident::AllowXms(m, true);
  ReadHotkeyFile(m);
  CheckOptions(m);
  CheckNotInstalled(m);
  bool fastSwap =
      resident::CanSwapToEms(m, ResidentParagraphs(m)) || resident::CanSwapToXms(m, ResidentParagraphs(m));
  resident::SetSwapMessages(m, !fastSwap);
  WatchPopupFailures(m);
  if (!resident::DefinePopup(m, r.HotkeyCode, PopupProcedure(m), resident::CurrentStack(m))) {
    con.WriteLn(CannotDefinePopup);
    rt::Halt(m, 0);
  }
  resident::RegisterInstance(m, ProgramIdentity, resident::RemoteUnloadProcAddress(m));
  con.WriteLn(r.SwappingWanted ? InstallingSwapping : InstallingConventional);
  con.WriteLn("Press " + r.HotkeyText.str() + " to activate...");
  con.WriteLn(HowToUnload);
  resident::EnablePopups(m);
  resident::GoResident(m, ResidentParagraphs(m), ResidentExitCode, SwapFile1, SwapFile2, r.SwappingWanted);
  con.WriteLn(CannotGoResident);
}

}  // namespace morvel
