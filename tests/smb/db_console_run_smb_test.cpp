// The automatic chain through the launcher: a console task file naming a transfer that receives
// the inventory files from both test Samba servers and a database profile. "-a -e" receives the
// files, builds the table from them, registers its data source (isql counts one row per server)
// and closes with 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using namespace sambatest;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;

using testenv::Bin;

// Runs a command line made by the test with input on its standard input; its exit code, its
// output in out.
int RunCommand(const std::string& command, std::string& out, const std::string& input = "") {
  const std::string dir = testenv::MakeTempDir("run");
  WriteFileBytes(dir + "/in", input);
  const int status = std::system((command + " < '" + dir + "/in' > '" + dir + "/out' 2>&1").c_str());
  out = ReadFileBytes(dir + "/out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DatabaseConsoleRunSmbTest, ReceivedInventoryBecomesARegisteredTable) {
  WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini",
                 std::string("[") + plat::odbc::kTextDriverName + "]\nDriver=" + VARNEL_SQLITE3_ODBC_DRIVER +
                     "\nSetup=" + VARNEL_ODBC_SETUP_LIB + "\n");
  const std::string dir = "inventory_" + std::to_string(getpid());
  int n = 0;
  for (const char* server : {kServer1, kServer2}) {
    const std::string folder = BackingDir(server) + "/" + dir;
    fs::create_directories(folder);
    WriteFileBytes(folder + "/inventory.ini",
                   "[Catalog]\r\nName=" + std::string(server) + "\r\nMemory=" + std::to_string(1024 * ++n) + "\r\n");
    fs::permissions(folder, fs::perms::all);
  }

  // The demo's server list and task file, its transfer turned into a receive of the inventory.
  const std::string demo = testenv::MakeTempDir("db-console-run");
  std::string out;
  ASSERT_EQ(RunCommand("'" + Bin("varnel-demo-files") + "' '" + demo + "' " + kUser + " S1='" + Unc(kServer1) +
                           "' S2='" + Unc(kServer2) + "'",
                       out, std::string(kPassword) + "\n"),
            0)
      << out;
  plat::IniFile transfer;
  transfer.Load(demo + "/profiles/transfer.ini");
  transfer_profile::WriteDirection(transfer, transfer_profile::kReceive);
  transfer_profile::WriteEntries(transfer, {{"\\" + dir, demo + "/in", "*.ini", 1, 1}});
  ASSERT_TRUE(transfer.Save(demo + "/profiles/transfer.ini"));

  plat::IniFile profile;
  profile.Set("Column", "Col1", "Name");
  profile.Set("Column", "Col2", "Memory");
  profile.Set("Name", "DataType", "Char");
  profile.Set("Memory", "DataType", "Integer");
  profile.Set("DB", "InputDir", demo + "/in");
  profile.Set("DB", "InputFile", "inventory.ini");
  profile.Set("DB", "OutputDir", demo + "/out");
  profile.Set("DB", "OutputFile", "catalog.tab");
  profile.Set("DB", "DSN", "InvFleet");
  ASSERT_TRUE(profile.Save(demo + "/profiles/Database.ini"));
  plat::IniFile task;
  task.Load(demo + "/demo.vrj");
  task.Set("Console", "DatabaseProfile", "\"" + demo + "/profiles/Database.ini\"");
  ASSERT_TRUE(task.Save(demo + "/demo.vrj"));

  const char* display = std::getenv("DISPLAY");
  const std::string xvfb = display == nullptr || *display == '\0' ? "xvfb-run -a " : "";
  EXPECT_EQ(RunCommand(xvfb + "timeout -k 5 180 '" + Bin("ostrel2") + "' -p '" + demo + "/demo.vrj' -a -e", out), 2)
      << out;
  EXPECT_TRUE(fs::exists(demo + "/in/S1/" + dir + "/inventory.ini"));
  std::string rows;
  RunCommand("isql -b -d'|' InvFleet", rows, "SELECT COUNT(*), SUM(\"MEMORY\") FROM \"catalog.tab\"\n");
  EXPECT_THAT(rows, HasSubstr("2|3072\n"));
  EXPECT_THAT(ReadFileBytes(demo + "/out/catalog.tab"), HasSubstr("\t127.0.0.3\t2048\r\n"));

  for (const char* server : {kServer1, kServer2}) fs::remove_all(BackingDir(server) + "/" + dir);
  fs::remove(std::string(std::getenv("ODBCSYSINI")) + "/odbc.ini");
  fs::remove(std::getenv("ODBCINI"));
}
}  // namespace
