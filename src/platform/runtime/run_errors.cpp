#include "platform/runtime/run_errors.h"

namespace rt {

namespace {

struct ErrorText {
  uint16_t code;
  std::string_view text;
};
constexpr ErrorText Texts[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "file access denied"},
    {6, "invalid file handle"},
    {12, "invalid file access code"},
    {15, "invalid drive number"},
    {16, "cannot remove current directory"},
    {17, "cannot rename across drives"},
    {100, "disk read error"},
    {101, "disk write error"},
    {102, "file not assigned"},
    {103, "file not open"},
    {104, "file not open for input"},
    {105, "file not open for output"},
    {150, "disk is write-protected"},
    {151, "unknown unit"},
    {152, "drive not ready"},
    {153, "unknown command"},
    {154, "CRC error in data"},
    {155, "bad drive request structure length"},
    {156, "disk seek error"},
    {157, "unknown media type"},
    {158, "sector not found"},
    {159, "printer out of paper"},
    {160, "device write fault"},
    {161, "device read fault"},
    {162, "hardware failure"},
};

}  // namespace

std::string_view IoErrorText(uint16_t code) {
  for (const ErrorText& t : Texts) {
    if (t.code == code) return t.text;
  }
  return "I/O error";
}

}  // namespace rt
