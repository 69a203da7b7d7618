// Folder trees and server logs written on a share, against the test Samba servers.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console/system_helpers.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "transfer/page_log.h"

namespace {
using namespace sambatest;

// Each test gets one connection to the first server, shared by the whole suite, and a folder name
// of its own below it.
class ShareLogTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, and every test's share paths depend on it; a failed
  // connect stops the suite here instead of in each test.
  static void SetUpTestSuite() {
    ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)),
              ERROR_SUCCESS);
  }
  // Ends the suite's connection; its result is not checked.
  static void TearDownTestSuite() { plat::shares::CancelConnection(Unc(kServer1)); }

  // A fresh folder name below the share, and where the server keeps it.
  std::string name_ = "log" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // unc_ names the folder as the client sees it, and backing_ names the same folder in the
  // server's own directory, so writes made through the share are checked on disk.
  std::string unc_ = Unc(kServer1) + "\\" + name_;
  std::string backing_ = BackingDir(kServer1) + "/" + name_;
};

TEST_F(ShareLogTest, TreeBelowShareStopsClimbingAtTheShare) {
  // A tree given with backslashes and a trailing separator, and below one given with forward
  // slashes, must both be made level by level below the share.
  ASSERT_NE(CreateDirectoryTree(unc_ + "\\a\\\x95\x5C\\"), 0) << plat::GetLastError();
  EXPECT_TRUE(std::filesystem::is_directory(backing_ + "/a/表"));
  EXPECT_NE(CreateDirectoryTree(unc_ + "/b/c"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(backing_ + "/b/c"));
}

TEST_F(ShareLogTest, TreeOnAMissingShareFails) {
  // A share that does not exist fails with ERROR_BAD_NET_NAME, and so does any path asked for
  // below it.
  EXPECT_EQ(CreateDirectoryTree(Unc(kServer1, "no-such-share")), 0);
  EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_BAD_NET_NAME));
  EXPECT_EQ(CreateDirectoryTree(Unc(kServer1, "no-such-share") + "\\a\\b"), 0);
}

TEST_F(ShareLogTest, TreeOnAFileFails) {
  ASSERT_NE(CreateDirectoryTree(unc_), 0);
  // A plain file written straight into the backing folder blocks a folder of that name and every
  // path below it.
  testenv::WriteFileBytes(backing_ + "/file", "x");
  EXPECT_EQ(CreateDirectoryTree(unc_ + "\\file"), 0);
  EXPECT_EQ(CreateDirectoryTree(unc_ + "\\file\\sub"), 0);
}

TEST_F(ShareLogTest, AutoSaveAndLoadOnShare) {
  ASSERT_NE(CreateDirectoryTree(unc_), 0);
  CPageLog log;
  log.SetLogFolder(unc_);
  log.SetServerName("srv01");
  log.AddLine(1, "STARTED", "srv01", "");
  log.AddLine(3, "REPORT", "total", "5");
  // AutoSave returns 1 on success and writes the file named after the server name set above, each
  // line ending in CR LF.
  ASSERT_EQ(log.AutoSave(), 1) << plat::GetLastError();
  std::string expected;
  for (const auto& line : log.GetLines()) expected += line + "\r\n";
  EXPECT_EQ(testenv::ReadFileBytes(backing_ + "/srv01.log"), expected);

  CPageLog loaded;
  // Reading the file back through the share must give the same lines.
  ASSERT_EQ(loaded.LoadFromFile(unc_ + "\\srv01.log"), 1);
  EXPECT_EQ(loaded.GetLines(), log.GetLines());
}
}  // namespace
