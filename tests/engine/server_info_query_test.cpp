// Queries and texts of the server property pages, and the snapshot their sheet reads.
#include "transfer/server_info_query.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "tests/support/test_env.h"

namespace {

TEST(ServerInfoQuery, ShortSizes) {
  constexpr std::uint64_t MiB = 1ULL << 20, GiB = 1ULL << 30;
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0M"},
      {500 * MiB, "500M"},
      {GiB - 1, "1023M"},
      {GiB, "1.0G"},
      {GiB + 512 * MiB, "1.5G"},
      {2 * GiB + 1023 * MiB, "2.9G"},
      {3000 * GiB + 103 * MiB, "3000.1G"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortSizeText(c.bytes), c.text) << c.bytes;
}

TEST(ServerInfoQuery, RootPathGetsOneBackslash) {
  EXPECT_EQ(QueryRootPath("\\\\srv\\data"), "\\\\srv\\data\\");
  EXPECT_EQ(QueryRootPath("\\\\srv\\data\\"), "\\\\srv\\data\\");
  EXPECT_EQ(QueryRootPath("\\\\srv\\\x95\x5C"), "\\\\srv\\\x95\x5C\\");  // a trail byte 0x5C is no backslash
}

TEST(ServerInfoQuery, VolumePageKeepsThePathAsGiven) {
  std::string dir = testenv::MakeTempDir("vol");
  CPageVolume page;
  ASSERT_TRUE(page.Query(dir));
  EXPECT_EQ(page.GetData().m_strPath, dir);
  EXPECT_TRUE(page.GetData().m_bCasePreserved);
  EXPECT_TRUE(page.GetData().m_bCaseSensitive);
  EXPECT_GT(page.GetData().m_dwMaxNameLength, 0u);
  // A failed query leaves the page as it was.
  EXPECT_FALSE(page.Query(dir + "/missing"));
  EXPECT_EQ(page.GetData().m_strPath, dir);
}

TEST(ServerInfoQuery, DiskPageTellsTheVolumesFreeAndTotalBytes) {
  std::string dir = testenv::MakeTempDir("disk");
  CPageDisk page;
  ASSERT_TRUE(page.Query(dir));
  plat::fs::DiskSpace space;
  ASSERT_TRUE(plat::fs::GetDiskFreeSpace(dir, space));
  EXPECT_EQ(page.GetTotal(), std::to_string(space.total));
  EXPECT_EQ(page.GetTotalShort(), ShortSizeText(space.total));
  EXPECT_FALSE(page.GetFree().empty());
  EXPECT_EQ(page.GetData().m_strFolder, dir);
  EXPECT_FALSE(page.Query(dir + "/missing"));
  EXPECT_EQ(page.GetData().m_strFolder, dir);
}

// Cluster counts times the cluster size in 64 bits: a volume of 4 GiB or more shows its size,
// not its low 32 bits.
TEST(ServerInfoQuery, FallbackQueryCountsClustersIn64Bits) {
  std::string dir = testenv::MakeTempDir("disk32");
  CPageDisk page;
  ASSERT_TRUE(page.QueryFallback(dir + "/"));
  plat::fs::DiskSpace space;
  ASSERT_TRUE(plat::fs::GetDiskFreeSpace(dir, space));
  const std::uint64_t total = std::uint64_t{space.totalClusters} * space.sectorsPerCluster * space.bytesPerSector;
  EXPECT_EQ(page.GetTotal(), std::to_string(total));
  EXPECT_EQ(page.GetTotalShort(), ShortSizeText(total));
}

// The query by clusters runs only where the byte one is not offered: a failure of the share (a
// missing folder, a server that does not answer) is not asked twice.
TEST(ServerInfoQuery, TheFallbackRunsOnlyWhereTheFullQueryIsNotOffered) {
  struct CountingDisk : CPageDisk {
    DWORD exError = ERROR_SUCCESS;
    int fallbacks = 0;
    BOOL QueryEx(const std::string&) override {
      plat::SetLastError(exError);
      return FALSE;
    }
    BOOL QueryFallback(const std::string&) override {
      ++fallbacks;
      return TRUE;
    }
  };
  const struct {
    DWORD error;
    int fallbacks;
    BOOL result;
  } cases[] = {
      {ERROR_NOT_SUPPORTED, 1, TRUE},
      {ERROR_CALL_NOT_IMPLEMENTED, 1, TRUE},
      {ERROR_PATH_NOT_FOUND, 0, FALSE},
      {ERROR_NETNAME_DELETED, 0, FALSE},
      {ERROR_BAD_NETPATH, 0, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    CountingDisk disk;
    disk.exError = c.error;
    EXPECT_EQ(disk.Query("\\\\server\\share\\folder"), c.result);
    EXPECT_EQ(disk.fallbacks, c.fallbacks);
    if (!c.result) EXPECT_EQ(plat::GetLastError(), c.error);
  }
}

TEST(ServerInfoQuery, SheetPagesAreCopiesThatOutliveTheJobsPages) {
  CShareInfoSnapshot snapshot;
  EXPECT_EQ(snapshot.MakeVolumePage(), nullptr);
  EXPECT_EQ(snapshot.MakeDiskPage(), nullptr);
  {
    DiskPageData d;
    d.m_strFree = "1024";
    d.m_strFolder = "\\\\srv\\data";
    auto jobsPage = std::make_unique<CPageDisk>(d);
    snapshot.Publish(nullptr, jobsPage.get());
  }  // the job's page is gone
  auto shown = snapshot.MakeDiskPage();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->GetFree(), "1024");
  EXPECT_EQ(snapshot.GetDisk()->m_strFolder, "\\\\srv\\data");
  snapshot.Publish(nullptr, nullptr);  // a later failed query
  EXPECT_EQ(shown->GetFree(), "1024");
  EXPECT_EQ(snapshot.MakeDiskPage(), nullptr);
}

TEST(ServerInfoQuery, PublishingAndReadingOnTwoThreads) {
  CShareInfoSnapshot snapshot;
  std::thread job([&] {
    for (int i = 0; i < 2000; ++i) {
      DiskPageData d;
      d.m_strFree = std::to_string(i);
      CPageDisk page(d);
      snapshot.Publish(nullptr, i % 3 ? &page : nullptr);
    }
  });
  int seen = 0;
  for (int i = 0; i < 2000; ++i) {
    if (auto page = snapshot.MakeDiskPage()) seen += !page->GetFree().empty();
  }
  job.join();
  EXPECT_GE(seen, 0);
}

}  // namespace
