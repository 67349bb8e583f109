#include "listview/printer.h"

#include "datasegment/morvel.h"
#include "platform/runtime/text_file.h"
#include "video/screen.h"

namespace morvel {

namespace {
constexpr std::string_view PrinterDevice = "LPT1";
constexpr std::string_view PrinterFailedNotice =
    "The printer is not ready: printing has stopped. Press any key...";
constexpr int NoticeRow = 23;

// A failed printer write would stop the program (the listing's own output is checked) and, in
// a pop-up, the interrupted program with it: every printer write is untested and its error is
// turned into one notice instead.
void NoticePrinterFailure(Morvel& m) {
  m.visit().printerFailed = 1;
  DirectWrite(m, PrinterFailedNotice, NoticeRow, 1,
              uint8_t((m.colours().ScreenBackground & 7) << 4 | m.colours().PromptColour));
  // The whole key: an extended key's scan code left behind would reach the next reader.
  if (m.console().ReadKey() == 0) m.console().ReadKey();
  DirectWrite(m, std::string(PrinterFailedNotice.size(), ' '), NoticeRow, 1,
              uint8_t((m.colours().ScreenBackground & 7) << 4 | m.colours().ListTextColour));
}

// An error pending from elsewhere is not the printer's: it is left for the next tested
// operation, and nothing is printed meanwhile.
template <typename Put>
void Print(Morvel& m, Put put) {
  if (m.visit().printerFailed || rt::IoPending(m)) return;
  rt::TextFile printer(m, m.printer().lpt1);
  put(printer);
  if (rt::IoResult(m) != 0) NoticePrinterFailure(m);
}
}  // namespace

void OpenPrinter(Morvel& m) {
  rt::TextFile printer(m, m.printer().lpt1);
  printer.Assign(PrinterDevice);
  printer.Rewrite(rt::Untested);
  rt::IoResult(m);  // a printer that cannot be opened shows when something is printed
}

void StartPrintout(Morvel& m) {
  m.visit().printerFailed = 0;
}

void PrintText(Morvel& m, std::string_view text) {
  Print(m, [&](rt::TextFile& printer) { printer.Write(text, rt::Untested); });
}

void PrintLine(Morvel& m, std::string_view text) {
  Print(m, [&](rt::TextFile& printer) { printer.WriteLn(text, rt::Untested); });
}

}  // namespace morvel
