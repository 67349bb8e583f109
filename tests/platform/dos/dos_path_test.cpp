#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

namespace {

using dos::Error;

struct PathCase {
  const char* intent;
  const char* path;
  const char* currentDirectory;
  Error error;           // None: resolves
  const char* expected;  // the absolute DOS path
};

const PathCase PathCases[] = {
    {"an absolute path stays as it is", "C:\\COMEVENT", "", Error::None, "C:\\COMEVENT"},
    {"lower case is upper-cased", "c:\\comevent", "", Error::None, "C:\\COMEVENT"},
    {"a relative name joins the current directory", "sub\\file.txt", "DIR", Error::None,
     "C:\\DIR\\SUB\\FILE.TXT"},
    {"a leading backslash starts at the root", "\\file", "DIR", Error::None, "C:\\FILE"},
    {"forward slashes separate too", "C:/a/b", "", Error::None, "C:\\A\\B"},
    {".. climbs one directory", "..\\x", "DIR\\SUB", Error::None, "C:\\DIR\\X"},
    {".. stops at the root", "..\\..\\..\\x", "DIR", Error::None, "C:\\X"},
    {".. from the root cannot leave it", "\\..\\..\\etc\\passwd", "", Error::None, "C:\\ETC\\PASSWD"},
    {". is skipped", ".\\x\\.\\y", "", Error::None, "C:\\X\\Y"},
    {"a long name is cut to 8.3", "LongFileName.text", "", Error::None, "C:\\LONGFILE.TEX"},
    {"a trailing dot and trailing spaces go", "foo.  ", "", Error::None, "C:\\FOO"},
    {"the drive alone is its current directory", "C:", "DIR", Error::None, "C:\\DIR"},
    {"another drive starts at its root", "D:x", "DIR", Error::None, "D:\\X"},
    {"two dots in a name are refused", "a.b.c", "", Error::FileNotFound, ""},
    {"a bad directory name gives path not found", "a.b.c\\file", "", Error::PathNotFound, ""},
    {"wildcards are refused", "*.*", "", Error::FileNotFound, ""},
    {"a space inside a name is refused", "na me", "", Error::FileNotFound, ""},
    {"a name with no base is refused", ".hidden", "", Error::FileNotFound, ""},
    {"reserved punctuation is refused", "a+b", "", Error::FileNotFound, ""},
    {"an empty path is refused", "", "", Error::PathNotFound, ""},
    {"a drive that is no letter is refused", "1:\\x", "", Error::PathNotFound, ""},
};

TEST(DosPath, ResolvesOrRefuses) {
  for (const PathCase& c : PathCases) {
    auto r = dos::path::Resolve(c.path, 2, c.currentDirectory);
    EXPECT_EQ(r.error, c.error) << c.intent;
    if (r.ok() && c.error == Error::None) {
      EXPECT_EQ(r.value.Text(), c.expected) << c.intent;
    }
  }
}

}  // namespace
