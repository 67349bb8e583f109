#include "store/archive.h"

#include <string>

#include "datasegment/morvel.h"
#include "platform/runtime/console.h"
#include "platform/runtime/text_file.h"
#include "screenkit/dialog_window.h"
#include "store/event_file.h"

namespace morvel {

namespace {
// The flush notice: framed at columns 8-64, rows 8-14; its text in columns 10-62, rows 8-13.
constexpr int NoticeLeft = 8;
constexpr int NoticeTop = 8;
constexpr int NoticeRight = 64;
constexpr int NoticeBottom = 14;
constexpr int NoticeTextLeft = 10;
constexpr int NoticeTextTop = 8;
constexpr int NoticeTextRight = 62;
constexpr int NoticeTextBottom = 13;

constexpr std::string_view AboutToFlushBefore = "MORVEL is about to flush events prior to ";
constexpr std::string_view AboutToFlushAll = "MORVEL is about to flush ALL events.";
constexpr std::string_view WouldYouArchive = "Would you like to ARCHIVE all flushed events? ";
constexpr std::string_view Adding = "Adding flushed events to file MRVARC.EVT";
constexpr size_t AnswerLength = 255;

rt::TextFile Archive(Morvel& m) {
  return rt::TextFile(m, m.archive().archiveRec);
}
}  // namespace

void AskArchive(Morvel& m, char choice) {
  const ColourSettings& c = m.colours();
  rt::Console con = m.console();
  // The notice's window and its text window. The notice is part of asking, whose answer sets
  // ArchiveRequested, and both flushes that ask share it; so the store draws it, with the
  // screen kit's dialog window, and the flush goes on under it.
  DialogWindow(m, NoticeLeft, NoticeTop, NoticeRight, NoticeBottom, DoubleFrame, c.BarBackground,
               c.BarForeground);
  con.Window(NoticeTextLeft, NoticeTextTop, NoticeTextRight, NoticeTextBottom);
  // What is about to be flushed.
  con.GotoXY(1, 2);
  if (choice == FlushBeforeDate) con.Write(std::string(AboutToFlushBefore) + m.visit().SearchText.str());
  if (choice == FlushAll) con.Write(AboutToFlushAll);
  // The question; one line, echoed.
  con.GotoXY(1, 3);
  con.Write(WouldYouArchive);
  std::string answer = con.ReadLn(AnswerLength);
  // Y or y archives, and says so; any other answer does not.
  m.archive().ArchiveRequested = rt::UpCase(rt::Copy(answer, 1, 1)) == "Y";
  if (m.archive().ArchiveRequested) {
    con.GotoXY(1, 5);
    con.Write(Adding);
  }
  // The list's colours; the window stays on the screen for the flush.
  con.TextColor(c.ListTextColour);
  con.TextBackground(c.ScreenBackground);
}

void OpenArchive(Morvel& m) {
  rt::TextFile archive = Archive(m);
  bool pendingBefore = rt::IoPending(m);
  archive.CloseIfOpen(rt::Untested);
  // Is there one?
  archive.Assign(ArchiveFile);
  archive.Reset(rt::Untested);
  if (!archive.IsOpen()) {
    // None: a new one under the event file's header. A file of that name that cannot be read is
    // emptied. Only this open's own failure is forgotten: an error pending from before stops the
    // program here, before anything is emptied.
    if (!pendingBefore) rt::IoResult(m);
    archive.Rewrite();
    archive.WriteLn(BuildHeader(m));
    return;
  }
  // One there: made writable again, and reopened.
  archive.Close();
  rt::SetFileAttributes(m, ArchiveFile, ArchiveOnly);
  archive.Reset();
}

void ArchiveEvent(Morvel& m) {
  const StoreState& s = m.store();
  rt::TextFile archive = Archive(m);
  OpenArchive(m);
  // Appended behind the archive's last line, whatever wrote it.
  OpenToAppend(archive);
  // The record whole or not at all.
  AppendRecord(m, archive, s.TextBuffer);
  archive.Close();
}

}  // namespace morvel
