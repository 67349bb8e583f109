// DIR, TYPE, DEL, REN and COPY, through INT 21h alone.
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/commands.h"

namespace shell {

namespace {

using dos::Error;

constexpr std::string_view RequiredParameterMissing = "Required parameter missing\n";
constexpr std::string_view FileNotFound = "File not found\n";
constexpr std::string_view PathNotFound = "Path not found\n";
constexpr std::string_view InvalidDrive = "Invalid drive specification\n";
constexpr std::string_view VolumeLine = " Volume in drive C has no label\n";
constexpr std::string_view DirectoryOf = " Directory of ";
constexpr std::string_view AllFilesWarning = "All files in directory will be deleted!\nAre you sure (Y/N)?";
constexpr std::string_view RenameFailed = "Duplicate file name or file not found\n";
constexpr std::string_view InvalidParameter = "Invalid parameter\n";
constexpr std::string_view OntoItself = "File cannot be copied onto itself\n";
constexpr std::string_view DiskFull = "Insufficient disk space\n";
constexpr std::string_view AccessDenied = "Access denied";
constexpr const char* CopiedLine = "%9u file(s) copied\n";

constexpr uint8_t ReadAccess = 0x00;
constexpr uint8_t EndOfText = 0x1A;  // Ctrl-Z ends a text
constexpr std::string_view EveryName = "*.*";
constexpr std::string_view EveryTemplate = "???????????";

std::string TooManyParameters(const std::string& word) {
  return "Too many parameters - " + word + "\n";
}
std::string InvalidSwitch(const std::string& word) {
  return "Invalid switch - " + word + "\n";
}
std::string NotFoundMessage(Error e, const std::string& name) {
  if (e == Error::PathNotFound) return "Path not found - " + Upper(name) + "\n";
  if (e == Error::AccessDenied) return std::string(AccessDenied) + " - " + Upper(name) + "\n";
  return "File not found - " + Upper(name) + "\n";
}

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// Whether a name without wildcards is a directory.
bool IsDirectory(DosCalls& dos, const std::string& path) {
  auto [directory, name] = SplitPath(path);
  if (name == "." || name == "..") return true;
  if (HasWildcards(name) || name.empty()) return false;
  return dos.FindFirst(path, dos::attr::Directory) == Error::None &&
         (dos.data().found.attributes & dos::attr::Directory);
}

// A path that names a directory as the search for all it holds.
std::string AllOfDirectory(DosCalls& dos, const std::string& path) {
  if (path.empty()) return std::string(EveryName);
  if (EndsInSeparator(path)) return path + std::string(EveryName);
  if (IsDirectory(dos, path)) return path + "\\" + std::string(EveryName);
  return path;
}

// The names a search finds (files only), in its order; the error of its first call.
struct Found {
  Error error = Error::None;
  std::vector<std::string> names;
};
Found FindFiles(DosCalls& dos, const std::string& pattern) {
  Found found;
  found.error = dos.FindFirst(pattern, 0);
  if (found.error != Error::None) return found;
  do found.names.emplace_back(dos.data().found.name);
  while (dos.FindNext() == Error::None);
  return found;
}

bool OtherDrive(const std::string& canonical) {
  return canonical.size() >= 2 && Upper(canonical.substr(0, 1)) != "C";
}

std::string Copied(uint32_t files) {
  char line[40];
  std::snprintf(line, sizeof line, CopiedLine, files);
  return line;
}

}  // namespace

void Dir(DosCalls& dos, const Arguments& args) {
  if (auto bad = UnknownSwitch(args)) return dos.Say(InvalidSwitch(*bad));
  if (args.words.size() > 1) return dos.Say(TooManyParameters(args.words[1]));
  std::string pattern = AllOfDirectory(dos, args.words.empty() ? "" : args.words[0]);
  auto [directoryPart, name] = SplitPath(pattern);
  if (name.find('.') == std::string::npos) pattern += ".*";  // "DIR A*" is "DIR A*.*"
  auto directory = dos.Truename(directoryPart.empty() ? "." : directoryPart);
  if (!directory.ok()) return dos.Say(PathNotFound);
  if (OtherDrive(directory.value)) return dos.Say(InvalidDrive);
  Error first = dos.FindFirst(pattern, dos::attr::Directory);
  if (first == Error::PathNotFound) return dos.Say(PathNotFound);
  dos.Say("\n");
  dos.Say(VolumeLine);
  dos.Say(std::string(DirectoryOf) + directory.value + "\n\n");
  if (first != Error::None) return dos.Say(FileNotFound);
  uint32_t entries = 0;
  uint64_t bytes = 0;
  do {
    const dos::search::FoundEntry& entry = dos.data().found;
    dos.Say(ListingLine(entry) + "\n");
    ++entries;
    if (!(entry.attributes & dos::attr::Directory)) bytes += entry.size;
  } while (dos.FindNext() == Error::None);
  dos.Say(CountLine(entries, bytes) + "\n");
  if (std::optional<uint64_t> free = dos.FreeBytes()) dos.Say(FreeLine(*free) + "\n");
}

void Type(DosCalls& dos, const Arguments& args) {
  if (auto bad = UnknownSwitch(args)) return dos.Say(InvalidSwitch(*bad));
  if (args.words.empty()) return dos.Say(RequiredParameterMissing);
  if (args.words.size() > 1) return dos.Say(TooManyParameters(args.words[1]));
  const std::string& name = args.words[0];
  auto handle = dos.Open(name, ReadAccess);
  if (!handle.ok()) return dos.Say(NotFoundMessage(handle.error, name));
  for (bool ended = false; !ended;) {
    auto got = dos.Read(handle.value, TransferBytes);
    if (!got.ok() || got.value == 0) break;
    uint16_t shown = 0;
    while (shown < got.value && dos.data().buffer[shown] != EndOfText) ++shown;
    ended = shown < got.value;
    dos.Show(shown);
  }
  dos.Close(handle.value);
}

void Del(DosCalls& dos, const Arguments& args) {
  if (auto bad = UnknownSwitch(args)) return dos.Say(InvalidSwitch(*bad));
  if (args.words.empty()) return dos.Say(RequiredParameterMissing);
  if (args.words.size() > 1) return dos.Say(TooManyParameters(args.words[1]));
  std::string pattern = AllOfDirectory(dos, args.words[0]);
  auto [directory, name] = SplitPath(pattern);
  Found found = FindFiles(dos, pattern);
  if (found.error == Error::PathNotFound) return dos.Say(PathNotFound);
  if (found.error != Error::None) return dos.Say(FileNotFound);
  if (dos::search::Template(name) == EveryTemplate) {
    dos.Say(AllFilesWarning);
    std::string answer = dos.ReadLine();
    dos.Say("\n");
    size_t at = answer.find_first_not_of(" \t");
    if (at == std::string::npos || Upper(answer.substr(at, 1)) != "Y") return;
  }
  for (const std::string& file : found.names) {
    if (dos.Delete(directory + file) == Error::AccessDenied)
      dos.Say(std::string(AccessDenied) + " - " + file + "\n");
  }
}

void Ren(DosCalls& dos, const Arguments& args) {
  if (auto bad = UnknownSwitch(args)) return dos.Say(InvalidSwitch(*bad));
  if (args.words.size() < 2) return dos.Say(RequiredParameterMissing);
  if (args.words.size() > 2) return dos.Say(TooManyParameters(args.words[2]));
  const std::string& from = args.words[0];
  const std::string& to = args.words[1];
  if (to.find_first_of(":\\/") != std::string::npos) return dos.Say(InvalidParameter);
  std::optional<std::string> pattern = dos::search::Template(to);
  Found found = FindFiles(dos, from);
  if (!pattern || found.error != Error::None) return dos.Say(RenameFailed);
  std::string directory = SplitPath(from).first;
  bool failed = false;
  for (const std::string& file : found.names) {
    if (dos.Rename(directory + file, directory + ApplyTemplate(*pattern, file)) != Error::None) failed = true;
  }
  if (failed) dos.Say(RenameFailed);
}

namespace {

// Where one source goes: into a directory, by a template, or to the one file or device named.
struct CopyTarget {
  enum class Kind { Directory, Template, Single } kind = Kind::Single;
  std::string path;     // the directory with its separator, or the file
  std::string pattern;  // Template: the name's template
};

CopyTarget TargetOf(DosCalls& dos, const std::string& target) {
  if (target.empty()) return {CopyTarget::Kind::Directory, "", ""};
  if (EndsInSeparator(target)) return {CopyTarget::Kind::Directory, target, ""};
  if (IsDirectory(dos, target)) return {CopyTarget::Kind::Directory, target + "\\", ""};
  auto [directory, name] = SplitPath(target);
  if (HasWildcards(name)) {
    std::optional<std::string> pattern = dos::search::Template(name);
    if (pattern) return {CopyTarget::Kind::Template, directory, *pattern};
  }
  return {CopyTarget::Kind::Single, target, ""};
}

std::string TargetPath(const CopyTarget& t, const std::string& sourceName) {
  switch (t.kind) {
    case CopyTarget::Kind::Directory: return t.path + sourceName;
    case CopyTarget::Kind::Template: return t.path + ApplyTemplate(t.pattern, sourceName);
    case CopyTarget::Kind::Single: break;
  }
  return t.path;
}

enum class Moved { Done, SourceFailed, DiskFull };

// The rest of an open source onto an open target; a device's text ends at Ctrl-Z.
Moved MoveBytes(DosCalls& dos, uint16_t source, uint16_t target, bool textDevice) {
  for (;;) {
    auto got = dos.Read(source, TransferBytes);
    if (!got.ok()) return Moved::SourceFailed;
    if (got.value == 0) return Moved::Done;
    uint16_t take = got.value;
    bool ended = false;
    if (textDevice) {
      for (uint16_t i = 0; i < got.value; ++i) {
        if (dos.data().buffer[i] == EndOfText) {
          take = i;
          ended = true;
          break;
        }
      }
    }
    auto put = dos.Write(target, take);
    if (!put.ok() || put.value < take) return Moved::DiskFull;
    if (ended) return Moved::Done;
  }
}

bool SameFile(DosCalls& dos, const std::string& a, const std::string& b) {
  auto first = dos.Truename(a);
  if (!first.ok()) return false;
  std::string canonical = first.value;
  auto second = dos.Truename(b);
  return second.ok() && second.value == canonical;
}

}  // namespace

void Copy(DosCalls& dos, const Arguments& args) {
  // Binary is how this COPY copies files anyway, and the drive has nothing to verify.
  if (auto bad = UnknownSwitch(args, {"/B", "/V"})) return dos.Say(InvalidSwitch(*bad));
  if (args.words.empty()) return dos.Say(RequiredParameterMissing);
  if (args.words.size() > 2) return dos.Say(TooManyParameters(args.words[2]));
  std::string source = AllOfDirectory(dos, args.words[0]);
  std::string sourceDirectory = SplitPath(source).first;
  bool several = HasWildcards(SplitPath(source).second);
  std::vector<std::string> sources;  // paths
  if (several) {
    Found found = FindFiles(dos, source);
    if (found.error != Error::None) return dos.Say(NotFoundMessage(found.error, args.words[0]) + Copied(0));
    for (const std::string& name : found.names) sources.push_back(sourceDirectory + name);
  } else {
    sources.push_back(source);
  }
  CopyTarget target = TargetOf(dos, args.words.size() > 1 ? args.words[1] : "");
  bool joined = sources.size() > 1 && target.kind == CopyTarget::Kind::Single;
  if (joined) {
    for (const std::string& path : sources) {
      if (SameFile(dos, path, target.path)) return dos.Say(std::string(OntoItself) + Copied(0));
    }
  }

  uint32_t copied = 0;
  std::optional<uint16_t> joinedTarget;
  for (const std::string& path : sources) {
    std::string name = SplitPath(path).second;
    std::string destination = TargetPath(target, name);
    if (several) dos.Say(Upper(path) + "\n");
    if (!joined && SameFile(dos, path, destination)) {
      dos.Say(OntoItself);
      continue;
    }
    auto in = dos.Open(path, ReadAccess);
    if (!in.ok()) {
      dos.Say(NotFoundMessage(in.error, path));
      continue;
    }
    bool device = dos.IsDevice(in.value);
    std::optional<uint16_t> out = joinedTarget;
    if (!out) {
      auto made = dos.Create(destination);
      if (!made.ok()) {
        dos.Close(in.value);
        dos.Say(std::string(AccessDenied) + " - " + Upper(destination) + "\n");
        continue;
      }
      out = made.value;
      if (joined) joinedTarget = out;
    }
    Moved moved = MoveBytes(dos, in.value, *out, device);
    if (!joined && !device && moved == Moved::Done) {
      if (auto time = dos.FileTime(in.value); time.ok()) dos.SetFileTime(*out, time.value);
    }
    dos.Close(in.value);
    if (moved == Moved::DiskFull) {
      // The source is whole; a part of a copy is no copy.
      dos.Close(*out);
      dos.Delete(destination);
      return dos.Say(std::string(DiskFull) + Copied(copied));
    }
    if (!joined) {
      dos.Close(*out);
      ++copied;
    }
  }
  if (joinedTarget) {
    dos.Close(*joinedTarget);
    copied = 1;
  }
  dos.Say(Copied(copied));
}

}  // namespace shell
