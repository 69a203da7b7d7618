// A copy through large buffers writes its local destination on a second thread while it reads the
// next buffer: the bytes land whole and in order, progress reaches the size only as bytes are
// written, and a stop or a failed write ends the copy with its own reason.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/fs_backend.h"
#include "platform/last_error.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = plat::fs;

constexpr std::uint64_t kBuffer = 2u << 20;

std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7919u) >> 9);
  return data;
}

TEST(CopyWriteBeside, ALargeCopyLandsWholeWithProgressUpToItsSize) {
  const std::string dir = testenv::MakeTempDir("write-beside");
  // Whole buffers, a short last one, and a file of exactly two buffers.
  for (const std::size_t size : {std::size_t{9u << 20} + 3, std::size_t{2 * kBuffer}}) {
    SCOPED_TRACE(size);
    const std::string data = Pattern(size);
    testenv::WriteFileBytes(dir + "/src.bin", data);
    fs::detail::CopyOptions options;
    options.largestBuffer = [] { return kBuffer; };
    std::vector<std::uint64_t> told;
    options.progress = [&](std::uint64_t bytes) { told.push_back(bytes); };
    ASSERT_TRUE(fs::detail::CopyWith(dir + "/src.bin", dir + "/dst.bin", false, options)) << plat::GetLastError();
    EXPECT_EQ(testenv::ReadFileBytes(dir + "/dst.bin"), data);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), size);
    EXPECT_EQ(told.front(), kBuffer);  // the first buffer counts once it is written, not when read
  }
}

TEST(CopyWriteBeside, AStopBetweenBuffersEndsTheCopyAndLeavesNoTemporaryFile) {
  const std::string dir = testenv::MakeTempDir("write-beside-stop");
  testenv::WriteFileBytes(dir + "/src.bin", Pattern(8u << 20));
  testenv::WriteFileBytes(dir + "/dst.bin", "older copy");
  fs::detail::CopyOptions options;
  options.largestBuffer = [] { return kBuffer; };
  bool stop = false;
  options.progress = [&](std::uint64_t) { stop = true; };
  options.stopped = [&] { return stop; };
  plat::SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(fs::detail::CopyWith(dir + "/src.bin", dir + "/dst.bin", false, options));
  EXPECT_EQ(plat::GetLastError(), ERROR_CANCELLED);
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/dst.bin"), "older copy");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dst.bin", "src.bin"}));
}

// The write fails on the writer's thread; its reason reaches the copy's.
TEST(CopyWriteBeside, AWriteThatFailsBesideFailsTheCopyWithItsReason) {
  const std::string dir = testenv::MakeTempDir("write-beside-full");
  testenv::WriteFileBytes(dir + "/src.bin", Pattern(6u << 20));
  auto& local = fs::detail::BackendFor(dir + "/src.bin");
  auto in = local.Open(dir + "/src.bin", fs::detail::OpenMode::Read);
  auto full = local.Open("/dev/full", fs::detail::OpenMode::WriteExisting);
  ASSERT_TRUE(in && full);
  ASSERT_TRUE(full->WritesBeside());
  fs::detail::CopyOptions options;
  options.largestBuffer = [] { return kBuffer; };
  std::uint64_t moved = 0;
  plat::SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(fs::detail::Pump(*in, *full, 6u << 20, options, moved));
  EXPECT_EQ(plat::GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(moved, 0u);
}

}  // namespace
