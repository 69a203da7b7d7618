// The file-system interface on share paths, against the test Samba servers.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "transfer/server_info_query.h"
#include "tests/support/fs_behaviour.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = plat::fs;
using namespace sambatest;

// A connection for the span of one test (the connection tests need the second server free).
struct Connection {
  std::string share;
  explicit Connection(const std::string& server) : share(Unc(server)) {
    EXPECT_EQ(plat::shares::AddConnection(share, std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
  }
  ~Connection() { plat::shares::CancelConnection(share); }
};

// The first server's connection that ShareFolder makes lasts until the end of its test: no test
// leaves the process connected for the tests after it.
bool g_firstServerConnected = false;
class EndConnectionAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (g_firstServerConnected) plat::shares::CancelConnection(Unc(kServer1));
    g_firstServerConnected = false;
  }
};
const bool kEndsConnections = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndConnectionAfterEachTest);
  return true;
}();

// A fresh folder on a share, with the first server connected for the test.
std::string ShareFolder(const std::string& server = kServer1) {
  static std::atomic<int> counter{0};
  if (!g_firstServerConnected)
    g_firstServerConnected =
        plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)) == ERROR_SUCCESS;
  if (!g_firstServerConnected) return {};
  std::string dir = Unc(server) + "\\t" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  return fs::CreateDirectory(dir) ? dir : std::string();
}
std::string SmbRoot() { return ShareFolder(); }

using fsbehaviour::FsBehaviour;
INSTANTIATE_TEST_SUITE_P(Smb, FsBehaviour, ::testing::Values(fsbehaviour::Backend{"Smb", &SmbRoot}),
                         fsbehaviour::PrintBackend);

TEST(SmbFileSystem, CopiesBothWaysKeepingTheLastWriteTime) {
  std::string share = ShareFolder();
  ASSERT_FALSE(share.empty());
  std::string local = testenv::MakeTempDir("both");
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  ASSERT_TRUE(fs::WriteWholeFile(local + "/up.bin", big));
  ASSERT_TRUE(fs::SetLastWriteTime(local + "/up.bin", fsbehaviour::kTime));

  ASSERT_TRUE(fs::CopyFile(local + "/up.bin", share + "\\up.bin", false)) << plat::GetLastError();
  fs::FindData d;
  ASSERT_TRUE(fs::GetFileInfo(share + "\\up.bin", d));
  EXPECT_EQ(d.size, big.size());
  EXPECT_EQ(d.lastWriteTime, fsbehaviour::kTime);
  // What the server stored, seen from its side.
  std::string backing = BackingDir(kServer1) + share.substr(Unc(kServer1).size());
  for (char& c : backing) c = c == '\\' ? '/' : c;
  EXPECT_EQ(testenv::ReadFileBytes(backing + "/up.bin"), big);

  ASSERT_TRUE(fs::CopyFile(share + "\\up.bin", local + "/down.bin", false)) << plat::GetLastError();
  EXPECT_EQ(testenv::ReadFileBytes(local + "/down.bin"), big);
  ASSERT_TRUE(fs::GetFileInfo(local + "/down.bin", d));
  EXPECT_EQ(d.lastWriteTime, fsbehaviour::kTime);

  // From one server to the other, with a name of double-byte characters.
  Connection second(kServer2);
  std::string other = ShareFolder(kServer2);
  ASSERT_FALSE(other.empty());
  ASSERT_TRUE(fs::CopyFile(share + "\\up.bin", other + "\\" + fsbehaviour::kCp932Name, false)) << plat::GetLastError();
  ASSERT_TRUE(fs::FindFirst(other + "\\*.txt", d));
  EXPECT_EQ(d.name, fsbehaviour::kCp932Name);
  EXPECT_EQ(d.lastWriteTime, fsbehaviour::kTime);
}

TEST(SmbFileSystem, SpaceIsThatOfTheServedFolder) {
  std::string share = ShareFolder();
  ASSERT_FALSE(share.empty());
  fs::DiskSpace remote, local;
  ASSERT_TRUE(fs::GetDiskFreeSpace(Unc(kServer1) + "\\", remote));
  ASSERT_TRUE(fs::GetDiskFreeSpace(BackingDir(kServer1), local));
  EXPECT_EQ(remote.total, local.total);
  EXPECT_EQ(remote.bytesPerSector * static_cast<std::uint64_t>(remote.sectorsPerCluster) * remote.totalClusters,
            remote.total);
  fs::VolumeInfo volume;
  ASSERT_TRUE(fs::GetVolumeInformation(Unc(kServer1) + "\\", volume));
  EXPECT_EQ(volume.label, "");  // no client learns a share volume's label
  EXPECT_FALSE(fs::GetDiskFreeSpace(Unc(kServer1, "nosuchshare") + "\\", remote));
  EXPECT_EQ(plat::GetLastError(), ERROR_BAD_NET_NAME);
}

TEST(SmbFileSystem, SharePathsThatCouldLeaveTheShareAreRefused) {
  std::string share = ShareFolder();
  ASSERT_FALSE(share.empty());
  EXPECT_EQ(fs::GetFileAttributes(share + "\\..\\..\\x"), fs::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(plat::GetLastError(), ERROR_BAD_PATHNAME);
  EXPECT_FALSE(fs::CreateDirectory("\\\\user@" + std::string(kServer1) + "\\" + kShare + "\\x"));
  EXPECT_EQ(plat::GetLastError(), ERROR_BAD_NETPATH);
  // The share itself is a folder, as the folder-tree creation expects.
  EXPECT_TRUE(fs::GetFileAttributes(Unc(kServer1)) & fs::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(fs::GetFileAttributes(Unc(kServer1) + "\\") & fs::FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SmbFileSystem, WorkerThreadsCopyAtOnce) {
  Connection second(kServer2);
  std::string share1 = ShareFolder(kServer1), share2 = ShareFolder(kServer2);
  ASSERT_FALSE(share1.empty());
  ASSERT_FALSE(share2.empty());
  std::string local = testenv::MakeTempDir("threads");
  ASSERT_TRUE(fs::WriteWholeFile(local + "/f.bin", std::string(256 * 1024, 'q')));
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 6; ++w) {
    workers.emplace_back([&, w] {
      // Each thread logs on with its own connection, as each row does.
      const Connection connection(w % 2 ? kServer2 : kServer1);
      std::string target = (w % 2 ? share2 : share1) + "\\w" + std::to_string(w);
      if (!fs::CreateDirectory(target)) ++failures;
      for (int i = 0; i < 5; ++i) {
        std::string name = target + "\\f" + std::to_string(i) + ".bin";
        if (!fs::CopyFile(local + "/f.bin", name, false)) ++failures;
        fs::FindData d;
        if (!fs::GetFileInfo(name, d) || d.size != 256 * 1024) ++failures;
      }
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace

namespace {
TEST(SmbServerPages, VolumeAndDiskOfAShare) {
  ASSERT_FALSE(ShareFolder().empty());  // connects the first server
  std::string share = Unc(kServer1);
  CPageVolume volume;
  ASSERT_TRUE(volume.Query(share));
  EXPECT_EQ(volume.GetData().m_strPath, share);
  EXPECT_EQ(volume.GetData().m_strVolumeName, "");  // what the client cannot learn stays empty
  EXPECT_TRUE(volume.GetData().m_bUnicode);
  CPageDisk disk;
  ASSERT_TRUE(disk.Query(share + "\\"));
  EXPECT_EQ(disk.GetData().m_strFolder, share + "\\");
  fs::DiskSpace local;
  ASSERT_TRUE(fs::GetDiskFreeSpace(BackingDir(kServer1), local));
  EXPECT_EQ(disk.GetTotal(), std::to_string(local.total));
  EXPECT_FALSE(disk.Query(Unc(kServer1, "nosuchshare")));
}
}  // namespace

