// The file-system interface on local paths: the shared behaviour table plus what only a local
// folder can show (names the layer must hide, sizes beyond 4 GiB, the POSIX side of attributes).
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/support/fs_behaviour.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = plat::fs;

std::string LocalRoot() { return testenv::MakeTempDir("fs"); }

using fsbehaviour::FsBehaviour;
INSTANTIATE_TEST_SUITE_P(Local, FsBehaviour, ::testing::Values(fsbehaviour::Backend{"Local", &LocalRoot}),
                         fsbehaviour::PrintBackend);

TEST(MatchPattern, WindowsWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "noext", true},
      {"*.*", ".", true},
      {"*", "..", true},
      {"*.txt", ".", false},
      {"*.txt", "a.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?", "a", true},  // '?' takes nothing at the end of the name or at a dot
      {"file?.txt", "file.txt", true},
      {"a?b", "a.b", false},  // ... and never takes the dot itself
      {"?", ".", false},
      {"??", "..", false},
      {"*.", "noext", true},  // names without a dot
      {"*.", "a.txt", false},
      {"*.", ".", false},
      {"a.b.*", "a.b", true},
      {"*.?", "abc", true},
      {"*.?", "a.b", true},
      {"*.?", "a.bc", false},  // the star stops short of the name's last dot
      {"a*c", "ac", true},
      {"a*c", "abcbc", true},
      {"a*c", "abcb", false},
      {"*a*b*", "xxaxxbxx", true},
      {"file.*", "file", true},
      {"file.*", "file.ini", true},
      {"file.*", "files", false},
      {"CATALOG.INI", "catalog.ini", true},
      {"?", "\x95\x5C", true},          // one double-byte character
      {"??", "\x95\x5C", true},
      {"\x95\x5C*", "\x95\x5C.txt", true},
      {"*\x5C*", "\x95\x5C", false},    // a trail byte is no character of its own
      {"\x82\xA0", "\x82\xA1", false},  // double-byte characters compare whole, without folding
      {"", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fs::MatchPattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(LocalFileSystem, PathsTakeBothSeparators) {
  std::string os;
  ASSERT_TRUE(fs::ToOsPath("\\tmp\\\\a/b\\", os));
  EXPECT_EQ(os, "/tmp/a/b");
  ASSERT_TRUE(fs::ToOsPath("\x95\x5C", os));
  EXPECT_EQ(os, "\xE8\xA1\xA8");  // the trail byte stays part of its character
  EXPECT_FALSE(fs::ToOsPath("", os));
  EXPECT_FALSE(fs::ToOsPath("\x81", os));  // a lead byte without its trail byte
  EXPECT_EQ(plat::GetLastError(), ERROR_INVALID_NAME);
  EXPECT_FALSE(fs::IsSharePath("/tmp"));
  EXPECT_FALSE(fs::IsSharePath("\\\\"));
  EXPECT_TRUE(fs::IsSharePath("\\\\srv\\share"));
  EXPECT_TRUE(fs::IsSharePath("//srv/share"));
}

// Only plain files are read: a named pipe is refused at once, as a folder is.
TEST(LocalFileSystem, ANamedPipeIsNoFileToRead) {
  const std::string pipe = testenv::MakeTempDir("fifo") + "/task.vrj";
  bool read = true;
  DWORD error = ERROR_SUCCESS;
  std::string bytes;
  EXPECT_TRUE(testenv::ReturnsWithoutBlockingOnPipe(pipe, [&] {
    read = fs::ReadWholeFile(pipe, bytes, 1 << 20);
    error = plat::GetLastError();  // the last error is the thread's own
  }));
  EXPECT_FALSE(read);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST(LocalFileSystem, HidesNamesThatCouldLeaveTheFolder) {
  std::string dir = testenv::MakeTempDir("names");
  for (const char* name : {"ok.txt", "back\\slash.txt", "ctl\x01.txt", "emoji\xF0\x9F\x98\x80.txt"}) {
    testenv::WriteFileBytes(dir + "/" + name, "x");
  }
  fs::FindData d;
  auto h = fs::FindFirst(dir + "/*.txt", d);
  ASSERT_TRUE(h);
  EXPECT_EQ(d.name, "ok.txt");
  EXPECT_FALSE(h->Next(d));
}

TEST(LocalFileSystem, ANameWithoutWildcardsIsFoundIgnoringCase) {
  std::string dir = testenv::MakeTempDir("nocase");
  testenv::WriteFileBytes(dir + "/Catalog.ini", "c");
  fs::FindData d;
  auto h = fs::FindFirst(dir + "/CATALOG.INI", d);
  ASSERT_TRUE(h);
  EXPECT_EQ(d.name, "Catalog.ini");
  EXPECT_FALSE(h->Next(d));
  // Where the folder holds both spellings, the exact one is the one found.
  testenv::WriteFileBytes(dir + "/CATALOG.INI", "C");
  ASSERT_TRUE(fs::FindFirst(dir + "/CATALOG.INI", d));
  EXPECT_EQ(d.name, "CATALOG.INI");
  EXPECT_EQ(d.size, 1u);
}

TEST(LocalFileSystem, RootHasNoDotEntries) {
  fs::FindData d;
  auto h = fs::FindFirst("/*", d);
  ASSERT_TRUE(h);
  do {
    EXPECT_NE(d.name, ".");
    EXPECT_NE(d.name, "..");
  } while (h->Next(d));
}

TEST(LocalFileSystem, SizesBeyondFourGigabytes) {
  std::string dir = testenv::MakeTempDir("big");
  int fd = ::open((dir + "/big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const off_t size = (5LL << 30) + 3;
  ASSERT_EQ(ftruncate(fd, size), 0);  // sparse: no disk space used
  ::close(fd);
  fs::FindData d;
  ASSERT_TRUE(fs::FindFirst(dir + "/*.bin", d));
  EXPECT_EQ(d.size, static_cast<std::uint64_t>(size));
}

TEST(LocalFileSystem, ReadOnlyIsTheWriteBitsHiddenAndSystemAnAttribute) {
  std::string dir = testenv::MakeTempDir("attr");
  std::string file = dir + "/f.txt";
  testenv::WriteFileBytes(file, "x");
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(fs::GetFileAttributes(file), fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(fs::SetFileAttributes(file, fs::FILE_ATTRIBUTE_HIDDEN));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(fs::GetFileAttributes(file), fs::FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(fs::SetFileAttributes(file, fs::FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(fs::GetFileAttributes(file), fs::FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(fs::SetFileAttributes(file, fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_SYSTEM));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // Even root, which the write bits do not stop, is refused the read-only file.
  testenv::WriteFileBytes(dir + "/s.txt", "s");
  EXPECT_FALSE(fs::CopyFile(dir + "/s.txt", file, false));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(testenv::ReadFileBytes(file), "x");
}

TEST(LocalFileSystem, CopyKeepsTheSourceAttributes) {
  std::string dir = testenv::MakeTempDir("copyattr");
  testenv::WriteFileBytes(dir + "/ro.txt", "r");
  ASSERT_TRUE(fs::SetFileAttributes(dir + "/ro.txt", fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(fs::CopyFile(dir + "/ro.txt", dir + "/copy.txt", false));
  EXPECT_EQ(fs::GetFileAttributes(dir + "/copy.txt"),
            fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_HIDDEN | fs::FILE_ATTRIBUTE_ARCHIVE);
}

TEST(LocalFileSystem, TemporaryFilesAreForThisUserOnly) {
  // The temporary folder is shared: a wide umask must not open the file to other users.
  std::string dir = testenv::MakeTempDir("tempname");
  const mode_t old = umask(0);
  const std::string temp = fs::GetTempFileName(dir, "ini");
  umask(old);
  ASSERT_FALSE(temp.empty());
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A file written over it keeps that mode.
  ASSERT_TRUE(fs::WriteWholeFile(temp, "catalog"));
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LocalFileSystem, AFolderEndingInATrailByte0x5CHoldsItsOwnTemporaryFiles) {
  // "表" is 0x95 0x5C: its second byte is no separator.
  const std::string parent = testenv::MakeTempDir("trail5c");
  const std::string folder = parent + "/\x95\x5C";
  ASSERT_TRUE(fs::CreateDirectory(folder));
  fs::FindData data;
  ASSERT_TRUE(fs::GetFileInfo(folder, data));
  EXPECT_EQ(data.name, "\x95\x5C");
  const std::string temp = fs::GetTempFileName(folder, "ini");
  EXPECT_EQ(temp.rfind(folder + "/", 0), 0u) << temp;
  testenv::WriteFileBytes(parent + "/src.txt", "data");
  ASSERT_TRUE(fs::CopyFile(parent + "/src.txt", folder + "/copy.txt", false));
  // Nothing but the source and the folder stands beside the folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(parent)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"src.txt", "\xE8\xA1\xA8"}));
}

}  // namespace
