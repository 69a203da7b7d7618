#pragma once
// Checks shared by the tests that run the demo's console task file (by hand or from cron):
// what arrived on both test Samba servers and the logs the run wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace demorun {

// Run logs ("MMDDhhmm.log", or with "_2"...) in folder.
inline int CountRunLogs(const std::string& folder) {
  int runLogs = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{8}(_\d+)?\.log)"))) ++runLogs;
  }
  return runLogs;
}

// The demo's two files arrived in targetDir on both servers (removed again afterwards), and
// the run wrote both server logs and one run log in the demo's log folder (or in logs).
inline void ExpectDemoDelivered(const std::string& demo, const std::string& targetDir, std::string logs = "") {
  if (logs.empty()) logs = demo + "/logs";
  for (const char* server : {sambatest::kServer1, sambatest::kServer2}) {
    const std::string arrived = sambatest::BackingDir(server) + "/" + targetDir;
    EXPECT_EQ(testenv::ReadFileBytes(arrived + "/readme.txt"), testenv::ReadFileBytes(demo + "/source/readme.txt"))
        << server;
    EXPECT_EQ(testenv::ReadFileBytes(arrived + "/docs/guide.txt"),
              testenv::ReadFileBytes(demo + "/source/docs/guide.txt"))
        << server;
    std::filesystem::remove_all(arrived);
  }
  EXPECT_FALSE(testenv::ReadFileBytes(logs + "/S1.log").empty());
  EXPECT_FALSE(testenv::ReadFileBytes(logs + "/S2.log").empty());
  EXPECT_EQ(CountRunLogs(logs), 1);
}

}  // namespace demorun
