// The copy loop against a source that changes while it is read (cut short, grown, rewritten in
// place): the copy fails with its own reason, its temporary file goes and the older destination
// stays as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/fs_backend.h"
#include "platform/last_error.h"
#include "platform/system_messages.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = plat::fs;

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CopySourceChange, ACopyWhoseSourceChangesWhileItIsReadFailsAndKeepsTheOlderDestination) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;  // done once the first chunk has been written
  } cases[] = {
      {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }},
      {"grown", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 5u << 20), 0); }},
      {"rewritten in place with a new write time",
       [](const std::string& path) {
         ASSERT_EQ(::truncate(path.c_str(), 4u << 20), 0);  // same size
         struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
       }},
  };
  // Through the small buffer, and through large ones whose writes go beside the next read.
  for (const std::uint64_t buffer : {0u, 2u << 20})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(buffer);
    const std::string dir = testenv::MakeTempDir("source-change");
    const std::string source = dir + "/src.bin", destination = dir + "/out/dst.bin";
    std::filesystem::create_directories(dir + "/out");
    testenv::WriteFileBytes(source, std::string(4u << 20, 's'));  // several chunks
    testenv::WriteFileBytes(destination, "older copy");

    fs::detail::CopyOptions options;
    if (buffer) options.largestBuffer = [buffer] { return buffer; };
    bool changed = false;
    options.progress = [&](std::uint64_t) {
      if (!changed) c.change(source);
      changed = true;
    };
    plat::SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(fs::detail::CopyWith(source, destination, false, options));
    EXPECT_TRUE(changed);
    EXPECT_EQ(plat::GetLastError(), ERROR_FILE_INVALID);
    EXPECT_EQ(testenv::ReadFileBytes(destination), "older copy");
    EXPECT_EQ(FolderNames(dir + "/out"), std::vector<std::string>{"dst.bin"});  // no temporary file left
  }
  EXPECT_EQ(plat::SystemMessageText(ERROR_FILE_INVALID),
            plat::cp932::FromUtf8("コピー中にコピー元のファイルが変更されました。").value());
}

// An unchanged source still copies, with its time, through the same checks.
TEST(CopySourceChange, AnUnchangedSourceCopiesWhole) {
  const std::string dir = testenv::MakeTempDir("source-same");
  const std::string data(3u << 20, 'u');
  testenv::WriteFileBytes(dir + "/src.bin", data);
  ASSERT_TRUE(fs::CopyFile(dir + "/src.bin", dir + "/dst.bin", false)) << plat::GetLastError();
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/dst.bin"), data);
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"dst.bin", "src.bin"}));
}

}  // namespace
