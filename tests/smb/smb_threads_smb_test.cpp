#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace fs = plat::fs;

// Several workers use shares at once, each on its own thread, as the transfer pool does.
TEST(SmbThreads, WorkersCopyAndListAtOnce) {
  const std::vector<std::string> servers = {sambatest::kServer1, sambatest::kServer2};
  const std::string src = testenv::MakeTempDir("threads");
  testenv::WriteFileBytes(src + "/f.bin", std::string(256 * 1024, 'x'));

  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      const std::string share = sambatest::Unc(servers[static_cast<std::size_t>(w) % servers.size()]);
      // Each worker logs on with a connection of its own, as each row does.
      if (plat::shares::AddConnection(share, std::string(sambatest::kPassword), std::string(sambatest::kUser)) !=
          ERROR_SUCCESS)
        ++failures;
      const std::string dir = share + "\\threads" + std::to_string(w);
      if (!fs::CreateDirectory(dir) && plat::GetLastError() != ERROR_ALREADY_EXISTS) ++failures;
      for (int i = 0; i < 20; ++i) {
        if (!fs::CopyFile(src + "/f.bin", dir + "\\f" + std::to_string(i) + ".bin", false)) ++failures;
        fs::FindData data;
        auto h = fs::FindFirst(dir + "\\*.*", data);
        if (!h) ++failures;
      }
      plat::shares::CancelConnection(share);
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// Connections are checked on the workers' threads at the same time, one of them unreachable.
TEST(SmbThreads, ConnectionsAreCheckedAtOnce) {
  const std::vector<std::string> shares = {sambatest::Unc(sambatest::kServer1), sambatest::Unc(sambatest::kServer2),
                                           sambatest::Unc(sambatest::kUnreachable)};
  std::vector<DWORD> results(shares.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < shares.size(); ++i)
    workers.emplace_back([&, i] {
      results[i] = plat::shares::AddConnection(shares[i], std::string(sambatest::kPassword), std::string(sambatest::kUser));
    });
  for (auto& t : workers) t.join();
  EXPECT_EQ(results[0], ERROR_SUCCESS);
  EXPECT_EQ(results[1], ERROR_SUCCESS);
  EXPECT_EQ(results[2], ERROR_BAD_NETPATH);
  for (std::size_t i = 0; i < 2; ++i) plat::shares::CancelConnection(shares[i]);
}
