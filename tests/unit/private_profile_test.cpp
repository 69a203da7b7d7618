/*
 * Checks the INI profile functions in plat: writing, reading text and integers, listing section
 * and key names, and IniFile, which loads a file, changes it in memory and saves it in one step.
 * Each test gets a temporary folder, with path_ pointing to t.ini inside it. Write and Get wrap
 * the free functions with that path, and Get defaults to "def", so "def" means nothing was found.
 * The tests fix the written layout and the case-insensitive lookups that compare double-byte
 * characters whole. They also fix value trimming and quotes, integer parsing, and that a failed
 * write keeps the old file and leaves no temporary file.
 */
#include "platform/private_profile.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/last_error.h"
#include "platform/settings_paths.h"
#include "tests/support/test_env.h"

namespace {
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

const char kNihon[] = "\x93\xfa\x96\x7b";  // 日本 in code page 932

class PrivateProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::MakeTempDir("ini");
    path_ = dir_ + "/t.ini";
  }
  // A null key or value is passed on unchanged, which the free function takes as deleting a
  // section or a key.
  bool Write(const char* s, const char* k, const char* v) { return plat::WritePrivateProfileString(s, k, v, path_); }
  std::string Get(const std::string& s, const std::string& k, const std::string& def = "def") {
    return plat::GetPrivateProfileString(s, k, def, path_);
  }
  // Counts only regular files, so a temporary file left by a write shows up as an extra entry.
  std::size_t FilesInDir() const {
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  std::string dir_, path_;
};

TEST_F(PrivateProfileTest, BuildsFileWithCrLfAndNoBlankLinesBetweenSections) {
  ASSERT_TRUE(Write("App1", "key1", "string1"));
  ASSERT_TRUE(Write("App1", "key2", "string2"));
  ASSERT_TRUE(Write("App2", "key3", "string3"));
  ASSERT_TRUE(Write("App1", "key4", kNihon));
  // key4 joins App1 after key2 even though App2 was added in between, and no blank line separates
  // the sections.
  EXPECT_EQ(ReadFileBytes(path_),
            "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey4=\x93\xfa\x96\x7b\r\n[App2]\r\nkey3=string3\r\n");
  EXPECT_EQ(Get("App1", "key4"), kNihon);
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind
}

TEST_F(PrivateProfileTest, DeletesKeysAndSections) {
  WriteFileBytes(path_, "[A]\r\nk1=1\r\nk2=2\r\n; note\r\n[B]\r\nk3=3\r\n[C]\r\nk4=4\r\n");
  // Names match regardless of case, so "a" and "K2" remove k2 from [A], and the comment line
  // stays.
  ASSERT_TRUE(Write("a", "K2", nullptr));
  EXPECT_EQ(ReadFileBytes(path_), "[A]\r\nk1=1\r\n; note\r\n[B]\r\nk3=3\r\n[C]\r\nk4=4\r\n");
  ASSERT_TRUE(Write("a", "missing", nullptr));
  // Deleting a missing key succeeds and changes nothing; a null key with a null value drops [B]
  // and all its lines.
  ASSERT_TRUE(Write("b", nullptr, nullptr));
  EXPECT_EQ(ReadFileBytes(path_), "[A]\r\nk1=1\r\n; note\r\n[C]\r\nk4=4\r\n");
  ASSERT_TRUE(Write("A", nullptr, "ignored"));  // a null key deletes the section, comment included
  ASSERT_TRUE(Write("C", "k4", nullptr));
  // Deleting the last key of [C] keeps the section header.
  EXPECT_EQ(ReadFileBytes(path_), "[C]\r\n");
  EXPECT_EQ(Get("C", "k4"), "def");
}

TEST_F(PrivateProfileTest, DeletionOnMissingFileCreatesNothing) {
  EXPECT_TRUE(Write("A", nullptr, nullptr));
  EXPECT_TRUE(Write("A", "k", nullptr));
  // Deletions with no file report success and never create one.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(PrivateProfileTest, NewKeyGoesBeforeTrailingBlankLinesAndOtherLinesStay) {
  // LF, CR CR LF and a line before any section are mixed here; after the write, every line ends in
  // CRLF.
  WriteFileBytes(path_, "top line\n[A]\nk1=1\n;c\n\n\n[B]\r\r\nx = y \n");
  ASSERT_TRUE(Write("A", "k2", "2"));
  ASSERT_TRUE(Write("B", "z", "3"));
  // k2 goes after ;c and before the two blank lines, and "x = y " is kept byte for byte with its
  // spaces.
  EXPECT_EQ(ReadFileBytes(path_), "top line\r\n[A]\r\nk1=1\r\n;c\r\nk2=2\r\n\r\n\r\n[B]\r\nx = y \r\nz=3\r\n");
}

TEST_F(PrivateProfileTest, LookupsIgnoreCaseAndKeepTheWrittenCase) {
  ASSERT_TRUE(Write("Section", "MixedKey", "1"));
  ASSERT_TRUE(Write("SECTION", "mixedkey", "2"));
  // The second write updates the existing line: the value becomes 2, but both names keep their
  // first spelling.
  EXPECT_EQ(ReadFileBytes(path_), "[Section]\r\nMixedKey=2\r\n");
  EXPECT_EQ(Get("sEcTiOn", "MIXEDKEY"), "2");
  EXPECT_EQ(plat::GetPrivateProfileKeyNames("section", path_), std::vector<std::string>{"MixedKey"});
}

TEST_F(PrivateProfileTest, DoubleByteCharactersCompareWhole) {
  // 0x83 0x41 and 0x83 0x61 are two different characters; their second bytes are no letters.
  ASSERT_TRUE(Write("\x83\x41", "k", "1"));
  EXPECT_EQ(Get("\x83\x61", "k"), "def");
  EXPECT_EQ(Get("\x83\x41", "K"), "1");
  // A second byte 0x5D is no closing bracket.
  ASSERT_TRUE(Write("\x83\x5d", "k", "2"));
  EXPECT_EQ(Get("\x83\x5d", "k"), "2");
  // Without a real closing bracket, the line is not read as a section header.
  WriteFileBytes(path_, "[\x83\x5d\r\nk=3\r\n");
  EXPECT_TRUE(plat::GetPrivateProfileSectionNames(path_).empty());
}

TEST_F(PrivateProfileTest, ReadsTrimmedUnquotedWholeValues) {
  std::string longValue(5000, 'v');
  WriteFileBytes(path_,
                 "[S]\r\n"
                 "  spaced  =  a b  \r\n"
                 "dq=\"quoted \"\r\n"
                 "sq='single'\r\n"
                 "twice=\"\"x\"\"\r\n"
                 "odd=\"half\r\n"
                 "mixed=\"a'\r\n"
                 "eq=a=b;c\r\n"
                 "empty=\r\n"
                 "cp=" + std::string(kNihon) + "\r\n"
                 "long=" + longValue + "\r\n"
                 "novalue\r\n"
                 ";comment=x\r\n");
  // Values are trimmed of spaces, and one matching pair of double or single quotes around the
  // whole value is removed. An unmatched or mixed quote stays, a line without = gives no key, and
  // a line starting with ; gives no key.
  struct { const char* key; std::string expected; } cases[] = {
      {"spaced", "a b"}, {"dq", "quoted "}, {"sq", "single"}, {"twice", "\"x\""}, {"odd", "\"half"},
      {"mixed", "\"a'"}, {"eq", "a=b;c"}, {"empty", ""}, {"cp", kNihon}, {"long", longValue},
      {"novalue", "def"}, {";comment", "def"}};
  for (auto& c : cases) EXPECT_EQ(Get("s", c.key), c.expected) << c.key;
  std::vector<std::string> keys{"spaced", "dq", "sq", "twice", "odd", "mixed", "eq", "empty", "cp", "long"};
  // Key names come back in file order, with the spaces around them trimmed.
  EXPECT_EQ(plat::GetPrivateProfileKeyNames("S", path_), keys);
}

TEST_F(PrivateProfileTest, WritesValuesWithEqualsAndSemicolonVerbatim) {
  ASSERT_TRUE(Write("S", "k", "a=b;c"));
  ASSERT_TRUE(Write("S", "q", "\"x\""));
  // Values are written as given, with no quoting or escaping.
  EXPECT_EQ(ReadFileBytes(path_), "[S]\r\nk=a=b;c\r\nq=\"x\"\r\n");
  EXPECT_EQ(Get("S", "k"), "a=b;c");
  // Reading removes the quotes that writing kept, so the stored quoted x comes back as x.
  EXPECT_EQ(Get("S", "q"), "x");
}

TEST_F(PrivateProfileTest, DefaultLosesTrailingBlanks) {
  // The default loses its trailing blanks like a read value, so three spaces become empty.
  EXPECT_EQ(Get("S", "k", "one two  "), "one two");
  EXPECT_EQ(Get("S", "k", "   "), "");
}

TEST_F(PrivateProfileTest, IntegersFollowWindows) {
  struct { const char* value; int def; int expected; } cases[] = {
      {"-1", 5, -1},       {"+1", 5, 1},      {"42A94967297", 5, 42}, {"B4294967297", 5, 0},
      {"4294967297", 5, 1}, {"0x1F", 5, 31},  {"  7  ", 5, 7},       {"\"12\"", 5, 12},
      {"", 5, 5},          {"0", 5, 0},       {"-", 5, 0},
  };
  // Parsing takes an optional sign, then decimal digits or 0x hex, and stops at the first other
  // character. 42A94967297 stops at A and gives 42. 4294967297 is 2^32+1 and wraps to 1. A leading
  // letter or a lone - gives 0, while an empty value gives the default.
  for (auto& c : cases) {
    ASSERT_TRUE(Write("S", "n", c.value));
    EXPECT_EQ(plat::GetPrivateProfileInt("S", "n", c.def, path_), c.expected) << c.value;
  }
  // A key that is not there gives the default.
  EXPECT_EQ(plat::GetPrivateProfileInt("S", "missing", 9, path_), 9);
}

TEST_F(PrivateProfileTest, SectionNamesInFileOrderWithoutDuplicates) {
  WriteFileBytes(path_, "k=before\r\n[ one ]\r\n[Two]\r\n[ONE]\r\na=1\r\n");
  // Names are trimmed, the repeated [ONE] is left out, and the first spelling is kept.
  EXPECT_EQ(plat::GetPrivateProfileSectionNames(path_), (std::vector<std::string>{"one", "Two"}));
  EXPECT_EQ(Get("one", "a"), "1");  // keys of a repeated section are found too
  EXPECT_EQ(Get("", "k"), "def");   // lines before the first section belong to none
}

TEST_F(PrivateProfileTest, LineBreaksInNamesOrValuesAreRefused) {
  ASSERT_TRUE(Write("S", "k", "1"));
  plat::SetLastError(0);
  // A line break in the value would add a header line; the write fails with
  // ERROR_INVALID_PARAMETER and the file stays as it was.
  EXPECT_FALSE(Write("S", "k", "1\r\n[Evil]"));
  EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Write("S\n", "k", "1"));
  EXPECT_EQ(ReadFileBytes(path_), "[S]\r\nk=1\r\n");
}

TEST_F(PrivateProfileTest, FailedWritesReportErrorAndLeaveNothingBehind) {
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, and the folder is not created.
  EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", dir_ + "/missing/t.ini"));
  EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));

  WriteFileBytes(dir_ + "/plain", "x");
  // A parent that is a regular file gives the same error, and that file is left unchanged.
  EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", dir_ + "/plain/t.ini"));
  EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ReadFileBytes(dir_ + "/plain"), "x");

  std::filesystem::create_directory(dir_ + "/folder.ini");
  // A folder at the profile path gives ERROR_BAD_FILE_TYPE, and reads treat it as having no keys.
  EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", dir_ + "/folder.ini"));
  EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_BAD_FILE_TYPE));
  EXPECT_EQ(Get("S", "k"), "def");
}

TEST_F(PrivateProfileTest, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
  const std::string old = "[S]\r\nk=old\r\n";
  WriteFileBytes(path_, old);
  // A file-size limit in a child process makes the write fail part-way, even for root.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the child.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes holds the 12-byte old file but not the 1000-byte value, so the write fails
    // part-way.
    rlimit lim{64, 64};
    setrlimit(RLIMIT_FSIZE, &lim);
    bool ok = plat::WritePrivateProfileString("S", "k", std::string(1000, 'n').c_str(), path_);
    // The child exits 0 only when the write reports failure and sets a last error.
    _exit(!ok && plat::GetLastError() != ERROR_SUCCESS ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Both the old content and a single file remain, so no partial result is left.
  EXPECT_EQ(ReadFileBytes(path_), old);
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(PrivateProfileTest, DamagedFileReadsAsDefaultsAndIsNotLost) {
  // A NUL, other stray bytes and 100000 bytes of 0xE0 form no usable section, so reads give the
  // defaults.
  std::string junk("\x00\xff[\xfe=\x81", 6);
  junk += std::string(100000, '\xe0');
  WriteFileBytes(path_, junk);
  EXPECT_EQ(Get("S", "k"), "def");
  EXPECT_EQ(plat::GetPrivateProfileInt("S", "k", 3, path_), 3);
  ASSERT_TRUE(Write("S", "k", "v"));
  // The write keeps the damaged bytes as they were and adds the new section after a CRLF.
  EXPECT_EQ(ReadFileBytes(path_), junk + "\r\n[S]\r\nk=v\r\n");
  EXPECT_EQ(Get("S", "k"), "v");
}

// A named pipe is no profile: it reads as missing at once and is never replaced by a write.
TEST_F(PrivateProfileTest, NamedPipeIsRefusedWithoutWaiting) {
  std::string value = "unset";
  EXPECT_TRUE(testenv::ReturnsWithoutBlockingOnPipe(path_, [&] { value = Get("S", "k"); }));
  EXPECT_EQ(value, "def");
  plat::IniFile ini;
  // IniFile::Load refuses the pipe as well, with ERROR_BAD_FILE_TYPE.
  EXPECT_FALSE(ini.Load(path_));
  EXPECT_EQ(plat::GetLastError(), ERROR_BAD_FILE_TYPE);
  EXPECT_FALSE(Write("S", "k", "v"));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The refused write left the pipe in place instead of putting a regular file there.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(PrivateProfileTest, KeepsTheFileModeAndResolvesBareNames) {
  ASSERT_TRUE(Write("S", "k", "1"));
  chmod(path_.c_str(), 0640);
  // Rewriting keeps the 0640 mode of the existing file.
  ASSERT_TRUE(Write("S", "k", "2"));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A bare file name resolves inside plat::SettingsDir(), and reading it back also matches names
  // regardless of case.
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "k", "bare", "vidiv.ini"));
  EXPECT_EQ(ReadFileBytes(plat::SettingsDir() + "/vidiv.ini"), "[S]\r\nk=bare\r\n");
  EXPECT_EQ(plat::GetPrivateProfileString("s", "K", "", "vidiv.ini"), "bare");
}

TEST_F(PrivateProfileTest, IniFileChangesManyKeysInOneSave) {
  plat::IniFile ini;
  // Load fails on a missing file but leaves an empty document ready for Set.
  EXPECT_FALSE(ini.Load(path_));  // missing file: empty document
  EXPECT_TRUE(ini.Set("A", "x", "1"));
  EXPECT_TRUE(ini.Set("B", "y", kNihon));
  // "a" matches section A, so z joins [A], and the save writes [A] with x and z before [B].
  EXPECT_TRUE(ini.Set("a", "z", "3"));
  EXPECT_TRUE(ini.HasSection("b"));
  EXPECT_EQ(ini.GetInt("A", "X", 0), 1);
  ASSERT_TRUE(ini.Save(path_));
  EXPECT_EQ(ReadFileBytes(path_), "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=\x93\xfa\x96\x7b\r\n");
  plat::IniFile again;
  ASSERT_TRUE(again.Load(path_));
  EXPECT_EQ(again.Get("b", "Y"), std::optional<std::string>(kNihon));
  // Section names keep the spelling they were created with.
  EXPECT_EQ(again.SectionNames(), (std::vector<std::string>{"A", "B"}));
}

// SetMany leaves what a loop of Set leaves, whatever the document: keys updated in place (the
// first of a repeated section), new ones after the section's last line that is not blank.
TEST_F(PrivateProfileTest, SetManyWritesWhatALoopOfSetWrites) {
  // The pairs include a key with spaces around it, one key given twice in different case, and
  // double-byte text.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"File1", "a"}, {" file2 ", "b"}, {"New", "c"}, {"NEW", "d"}, {"File3", kNihon}};
  const char* documents[] = {
      "",
      "[Other]\r\nk=1\r\n",
      "top\r\n[T]\r\nFILE2=old\r\n;c\r\n\r\n\r\n[U]\r\nx=y\r\n",
      "[t]\r\nfile1=old\r\n[U]\r\n[T]\r\nfile3=old\r\nnew=old\r\n",
  };
  // For each document, the looped result is saved first and read back as the expected bytes, and
  // the batched save must then produce exactly those bytes.
  for (const char* document : documents) {
    WriteFileBytes(path_, document);
    plat::IniFile looped, batched;
    looped.Load(path_);
    batched.Load(path_);
    for (const auto& [key, value] : pairs) ASSERT_TRUE(looped.Set("T", key, value));
    ASSERT_TRUE(batched.SetMany("T", pairs));
    ASSERT_TRUE(looped.Save(path_));
    const std::string expected = ReadFileBytes(path_);
    ASSERT_TRUE(batched.Save(path_));
    EXPECT_EQ(ReadFileBytes(path_), expected) << document;
  }
  // A line break anywhere refuses the whole batch.
  WriteFileBytes(path_, "[T]\r\nFile1=old\r\n");
  plat::IniFile ini;
  ini.Load(path_);
  // SetMany refuses the whole batch before changing anything, so File1 keeps old even though it
  // comes before the bad pair.
  EXPECT_FALSE(ini.SetMany("T", {{"File1", "new"}, {"File2", "x\ny"}}));
  EXPECT_FALSE(ini.SetMany("T\n", {{"File1", "new"}}));
  ASSERT_TRUE(ini.Save(path_));
  // Saving writes the loaded content again, which shows that neither refused batch changed the
  // document.
  EXPECT_EQ(ReadFileBytes(path_), "[T]\r\nFile1=old\r\n");
}

TEST_F(PrivateProfileTest, DeleteKeysEmptiesEverySectionOfTheNameAndKeepsItsOtherLines) {
  WriteFileBytes(path_, "[A]\r\nk1=1\r\n; note\r\n[B]\r\nk2=2\r\n[a]\r\nk3=3\r\n");
  plat::IniFile ini;
  ini.Load(path_);
  // The name matches regardless of case, so both [A] and [a] are emptied while their headers and
  // the ; note line stay, and [B] is untouched.
  ini.DeleteKeys("a");
  ASSERT_TRUE(ini.Save(path_));
  EXPECT_EQ(ReadFileBytes(path_), "[A]\r\n; note\r\n[B]\r\nk2=2\r\n[a]\r\n");
}
}  // namespace
