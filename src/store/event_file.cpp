#include "store/event_file.h"

#include "platform/runtime/text_file.h"
#include "start/morvel.h"
#include "store/event_table.h"

namespace morvel {

namespace {
constexpr uint16_t MostEvents = 0xFFFF;
constexpr std::string_view SaveExtension = "$$$";
constexpr std::string_view OtherSaveExtension = "$$_";

rt::TextFile EventText(Morvel& m) { return rt::TextFile(m, m.store().eventFileRec); }
}  // namespace

std::string SaveFileName(std::string_view eventFile) {
  size_t base = eventFile.find_last_of("\\/:");
  base = base == std::string_view::npos ? 0 : base + 1;
  std::string_view name = eventFile.substr(base);
  size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::string_view save = rt::UpCase(extension) == SaveExtension ? OtherSaveExtension : SaveExtension;
  return std::string(eventFile.substr(0, base)) + std::string(stem) + "." + std::string(save);
}

void OpenEventFile(Morvel& m, rt::IoMode mode) {
  StoreState& s = m.store();
  RecoverEventFile(m);
  rt::TextFile f = EventText(m);
  f.CloseIfOpen(rt::Untested);
  f.Assign(s.EventFile);
  f.Reset(mode);
  f.ReadLn(s.EventFileHeader, mode);
  s.recordsRead = 0;
}

void ReadEvent(Morvel& m, rt::IoMode mode) {
  StoreState& s = m.store();
  rt::TextFile f = EventText(m);
  f.ReadLn(s.DateBuffer, mode);
  f.ReadLn(s.TextBuffer, mode);
  ++s.recordsRead;
}

bool EventFileEnded(Morvel& m, rt::IoMode mode) { return EventText(m).Eof(mode); }

void CountEvents(Morvel& m) {
  StoreState& s = m.store();
  OpenEventFile(m);
  ParseHeader(m);
  uint32_t count = 0;
  while (!EventFileEnded(m)) {
    ReadEvent(m);
    ++count;
  }
  s.EventCount = uint16_t(count < MostEvents ? count : MostEvents);
}

}  // namespace morvel
