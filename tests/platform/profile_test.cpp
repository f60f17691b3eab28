/*
 * Exercises Profile, an INI-style settings reader and writer, and ParseProfileInteger against
 * files in a temporary folder. Lookups ignore case and blanks around section and key names, and
 * fall back to the caller's default when a key is missing or its value does not parse. A write
 * rewrites the file on disk: it edits a matching line in place, appends the key to the end of its
 * section, or appends a new section at the end of the file, keeping the file's own line ends. A
 * Profile serves reads from the copy it loaded until Reload, yet each write starts from the file
 * as it is now. Files over MaxSettingsFileBytes, and the other hostile kinds, are neither read nor
 * rewritten.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/hostile_files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::ReadAll;
using test::TempDir;

// Number forms in the table: "0x32" is 50 and "$1F" is 31. "2147483648" is one past the int range,
// so the default 5 comes back, while "$FFFFFFFF" is taken as 32 bits and gives -1. "Later" lies in
// a second "[OPTION]" block and yields the default, so only the first section of a name is
// searched.
TEST(Profile, ReadTable) {
  TempDir dir;
  std::string p = dir.Write("q.ini",
                            "; comment\r\n"
                            "[Option]\r\n"
                            "Volume=0x32\r\n"
                            "  usebgm = 2  \r\n"
                            "Bad=abc\r\n"
                            "Dollar=$1F\r\n"
                            "ZeroX=0x\r\n"
                            "Neg=-15\r\n"
                            "Plus=+7\r\n"
                            "Big=2147483648\r\n"
                            "Min=-2147483648\r\n"
                            "HexAll=$FFFFFFFF\r\n"
                            "Empty=\r\n"
                            "BGM=  /home/u/My Song.mp3 \t\r\n"
                            "Quoted=\"  x \"\r\n"
                            "Dup=first\r\n"
                            "Dup=second\r\n"
                            "[ effect ]\n"
                            "iBackT=3\n"
                            "[OPTION]\r\n"
                            "Later=1\r\n");
  // The file is read once, here; every read below comes from that loaded copy.
  Profile prof(p);
  struct Case {
    const char* section;
    const char* key;
    int def;
    int expect;
  } ints[] = {
      {"Option", "Volume", 20, 50}, {"Option", "UseBGM", 0, 2}, {"Option", "Bad", 20, 20},
      {"Option", "Dollar", 0, 31},  {"Option", "ZeroX", 9, 9},  {"Option", "Neg", 0, -15},
      {"Option", "Plus", 0, 7},     {"Option", "Big", 5, 5},    {"Option", "Min", 0, INT32_MIN},
      {"Option", "HexAll", 0, -1},  {"Option", "Empty", 4, 4},  {"Option", "Missing", 6, 6},
      {"Missing", "Volume", 8, 8},  {"EFFECT", "IBACKT", 1, 3}, {"Option", "Later", 0, 0},
  };
  for (const auto& c : ints)
    EXPECT_EQ(prof.ReadInteger(c.section, c.key, c.def), c.expect) << c.section << "." << c.key;
  // ReadBool treats any nonzero integer as true, so 2 and -15 both count.
  EXPECT_TRUE(prof.ReadBool("Option", "UseBGM", false));
  EXPECT_TRUE(prof.ReadBool("Option", "Neg", false));
  EXPECT_TRUE(prof.ReadBool("Option", "Missing", true));
  // Blanks and the tab around the value are cut but the inner space stays; both names match in
  // lower case.
  EXPECT_EQ(prof.ReadString("option", "bgm", "d"), "/home/u/My Song.mp3");
  EXPECT_EQ(prof.ReadString("Option", "Empty", "d"), "");
  // Double quotes keep the blanks inside them and are themselves removed.
  EXPECT_EQ(prof.ReadString("Option", "Quoted", "d"), "  x ");
  // Of two equal keys in one section, the first wins.
  EXPECT_EQ(prof.ReadString("Option", "Dup", "d"), "first");
  EXPECT_EQ(prof.ReadString("Option", "None", "d"), "d");
}

// A parse fails on anything that is not wholly a number: no digits after "0x" or "$", a fraction,
// or trailing letters. A sign may precede the "$" form, so "-$10" is -16. "$100000000" needs 33
// bits and is refused.
TEST(Profile, ParseIntegerTable) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"0", true, 0},      {"12", true, 12},        {"0x32", true, 50}, {"0X1f", true, 31},
               {"0x", false, 0},    {"$", false, 0},         {"$1F", true, 31},  {"1.5", false, 0},
               {"", false, 0},      {"12a", false, 0},       {"-0", true, 0},    {"0x1G", false, 0},
               {"-$10", true, -16}, {"$100000000", false, 0}};
  for (const auto& c : cases) {
    // v is checked only when the parse succeeds; what a failed parse leaves in it is not part of
    // the contract tested.
    int v = -999;
    EXPECT_EQ(ParseProfileInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// A 3000-character value comes back cut to 2047 bytes.
TEST(Profile, LongStringsAreCut) {
  TempDir dir;
  std::string p = dir.Write("q.ini", "[S]\nK=" + std::string(3000, 'x') + "\n");
  EXPECT_EQ(Profile(p).ReadString("S", "K", "").size(), 2047u);
}

// Neither constructing the Profile nor reading from it creates the missing file.
TEST(Profile, MissingFileReadsDefaultsAndCreatesNothing) {
  TempDir dir;
  std::string p = dir.File("none.ini");
  Profile prof(p);
  EXPECT_EQ(prof.ReadInteger("Option", "Volume", 20), 20);
  EXPECT_EQ(prof.ReadString("Option", "BGM", "x"), "x");
  EXPECT_FALSE(PathExists(p));
}

// The edited file keeps its comment, its blank lines and its section order.
TEST(Profile, WriteUpdatesInPlace) {
  TempDir dir;
  const std::string before =
      "; keep me\r\n"
      "[Setting]\r\n"
      "StopOnKey=1\r\n"
      "\r\n"
      "[Option]\r\n"
      "UseBGM = 0\r\n"
      "BGM=/a.mp3\r\n"
      "\r\n"
      "[Effect]\r\n"
      "iBackT=1\r\n";
  std::string p = dir.Write("q.ini", before);
  Profile prof(p);
  // The name matches the existing "UseBGM " line, so that line keeps its spelling and the space
  // before '=', and only the value after '=' is replaced; true is written as 1.
  ASSERT_TRUE(prof.WriteBool("OPTION", "usebgm", true));
  // A new key goes after the last key of its section, ahead of the blank line that follows it.
  ASSERT_TRUE(prof.WriteString("Option", "MESSAGE", "/a.txt"));
  // An unknown section is appended at the end of the file, with CRLF line ends like the rest of
  // the file.
  ASSERT_TRUE(prof.WriteInteger("Karaoke", "bTimeForce", 1));
  ASSERT_TRUE(prof.WriteInteger("Setting", "StopOnKey", -3));
  EXPECT_EQ(ReadAll(p),
            "; keep me\r\n"
            "[Setting]\r\n"
            "StopOnKey=-3\r\n"
            "\r\n"
            "[Option]\r\n"
            "UseBGM =1\r\n"
            "BGM=/a.mp3\r\n"
            "MESSAGE=/a.txt\r\n"
            "\r\n"
            "[Effect]\r\n"
            "iBackT=1\r\n"
            "[Karaoke]\r\n"
            "bTimeForce=1\r\n");
  // The same object sees its own writes without a Reload.
  EXPECT_TRUE(prof.ReadBool("Option", "UseBGM", false));
  EXPECT_EQ(Profile(p).ReadString("option", "message", ""), "/a.txt");
}

// New lines in an LF file get LF. The missing line end after "TextBack=1" is added before the next
// line is appended.
TEST(Profile, WriteKeepsLfLinesAndAMissingLastLineEnd) {
  TempDir dir;
  std::string p = dir.Write("q.qka", "[Option]\nTextBack=1");
  Profile prof(p);
  ASSERT_TRUE(prof.WriteInteger("Effect", "iNoiseT", 2));
  ASSERT_TRUE(prof.WriteInteger("Option", "UsePass", 0));
  EXPECT_EQ(ReadAll(p), "[Option]\nTextBack=1\nUsePass=0\n[Effect]\niNoiseT=2\n");
}

// A file that did not exist is created with CRLF line ends and mode 0600.
TEST(Profile, WriteCreatesFileAndSection) {
  TempDir dir;
  std::string p = dir.File("QUIBKARAOKE.ini");
  Profile prof(p);
  ASSERT_TRUE(prof.WriteInteger("Setting", "StopOnKey", 1));
  ASSERT_TRUE(prof.WriteString("Option", "Password", "M.LYMO"));
  EXPECT_EQ(ReadAll(p), "[Setting]\r\nStopOnKey=1\r\n[Option]\r\nPassword=M.LYMO\r\n");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Both refused writes return false. The read-only file keeps its bytes, and the loaded value stays
// 1.
TEST(Profile, RefusedWrites) {
  TempDir dir;
  std::string plain = dir.Write("plain", "x");
  Profile impossible(plain + "/q.ini");  // the parent is a regular file
  EXPECT_FALSE(impossible.WriteInteger("S", "K", 1));
  std::string ro = dir.Write("ro.ini", "[S]\r\nK=1\r\n");
  chmod(ro.c_str(), 0444);
  Profile prof(ro);
  EXPECT_FALSE(prof.WriteInteger("S", "K", 2));
  EXPECT_EQ(ReadAll(ro), "[S]\r\nK=1\r\n");
  EXPECT_EQ(prof.ReadInteger("S", "K", 0), 1);
}

// An outside edit is not seen until Reload.
TEST(Profile, ReloadSeesEdits) {
  TempDir dir;
  std::string p = dir.Write("q.ini", "[S]\nK=1\n");
  Profile prof(p);
  dir.Write("q.ini", "[S]\nK=2\n");
  EXPECT_EQ(prof.ReadInteger("S", "K", 0), 1);
  prof.Reload();
  EXPECT_EQ(prof.ReadInteger("S", "K", 0), 2);
  // A write starts from the file as it is now.
  dir.Write("q.ini", "[S]\nK=3\nOther=x\n");
  // The write reads the file anew, so "Other=x", which the Profile never loaded, survives, and K=3
  // becomes 4.
  ASSERT_TRUE(prof.WriteInteger("S", "K", 4));
  EXPECT_EQ(ReadAll(p), "[S]\nK=4\nOther=x\n");
}

// Line rules: a UTF-8 byte order mark is skipped. A key before any section belongs to none. Names
// are trimmed and compared without case. An unclosed "[S" still names S. "[]" and "=keyless" are
// found under empty names. A bare CR ends a line, so the later "[S]" is a duplicate that is never
// searched. "[x]=y" opens section x. A line without '=' is skipped, and single quotes are
// stripped.
TEST(Profile, LineRules) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"\xEF\xBB\xBF[S]\nK=bom\n", "S", "K", "bom"},
      {"K=outside\n[S]\nX=1\n", "S", "K", "-"},
      {"[ S ]\nK=spaced\n", "  s\t", " k ", "spaced"},
      {"[S\nK=unclosed\n", "S", "K", "unclosed"},
      {"[]\nK=nameless\n", "", "K", "nameless"},
      {"[S]\n=keyless\n", "S", "", "keyless"},
      {"[S]\r[T]\rK=t\r[S]\rK=again\r", "S", "K", "-"},
      {"[S]\nK\n[x]=y\nK='q'\n", "S", "K", "-"},
      {"[S]\nK\nK='q'\n", "S", "K", "q"},
  };
  for (const auto& c : cases) {
    std::string p = dir.Write("q.ini", c.text);
    EXPECT_EQ(Profile(p).ReadString(c.section, c.key, "-"), c.value) << c.text;
  }
}

TEST(Profile, OnlyABoundedRegularFileIsReadOrWritten) {
  TempDir dir;
  const std::string ini = "[S]\r\nK=file\r\n";
  test::HostileFiles hostile(dir, ini, MaxSettingsFileBytes);
  for (const auto& f : hostile.files)
    EXPECT_EQ(Profile(f.path).ReadString("S", "K", "default"), "default") << f.kind;
  // Writing one key would rewrite what could not be read.
  const std::string over = hostile.files.back().path;
  // The last hostile file is the one just over the bound.
  Profile prof(over);
  EXPECT_FALSE(prof.WriteString("S", "K", "new"));
  const std::string left = ReadAll(over);
  // The refused write leaves all MaxSettingsFileBytes + 1 bytes, with the original text still at
  // the start.
  EXPECT_EQ(left.size(), MaxSettingsFileBytes + 1);
  EXPECT_EQ(left.substr(0, ini.size()), ini);

  // Up to the bound, every key is found, however the file is padded.
  const std::string tail = "[T]\r\nLast=end\r\n";
  // The newline padding makes the file exactly MaxSettingsFileBytes long, with "[T]" in its last
  // bytes, so the file's very end is still parsed.
  const std::string padded =
      dir.Write("padded.ini",
                ini + std::string(MaxSettingsFileBytes - ini.size() - tail.size(), '\n') + tail);
  Profile atBound(padded);
  EXPECT_EQ(atBound.ReadString("S", "K", "default"), "file");
  EXPECT_EQ(atBound.ReadString("T", "Last", "default"), "end");
  // "new" is as long as "end", so the rewritten file stays exactly at the bound.
  ASSERT_TRUE(atBound.WriteString("T", "Last", "new"));
  EXPECT_EQ(atBound.ReadString("T", "Last", "default"), "new");
  // A fresh Profile shows that the write reached the disk.
  EXPECT_EQ(Profile(padded).ReadString("T", "Last", "default"), "new");
}

}  // namespace
}  // namespace quib
