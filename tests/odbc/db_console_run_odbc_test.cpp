// The unattended database run through the launcher: "ostrel2 -p <task> -a -e" with a console
// task file that names only a database profile builds the table, registers a data source that
// isql queries, and closes with 2; a run that fails closes with 3 and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/cp932.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;

std::string Bin(const char* name) { return std::string(VARNEL_BIN_DIR) + "/" + name; }

// Runs a command line made by the test with input on its standard input; its exit code, its
// output in out.
int RunCommand(const std::string& command, std::string& out, const std::string& input = "") {
  const std::string dir = testenv::MakeTempDir("run");
  WriteFileBytes(dir + "/in", input);
  const int status = std::system((command + " < '" + dir + "/in' > '" + dir + "/out' 2>&1").c_str());
  out = ReadFileBytes(dir + "/out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The launcher under a display of its own when the test has none; a console that hangs is ended.
int RunConsole(const std::string& task, std::string& out) {
  const char* display = std::getenv("DISPLAY");
  const std::string xvfb = display == nullptr || *display == '\0' ? "xvfb-run -a " : "";
  return RunCommand(xvfb + "timeout -k 5 180 '" + Bin("ostrel2") + "' -p '" + task + "' -a -e", out);
}

class DatabaseConsoleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini",
                   std::string("[") + plat::odbc::kTextDriverName + "]\nDriver=" + VARNEL_SQLITE3_ODBC_DRIVER +
                       "\nSetup=" + VARNEL_ODBC_SETUP_LIB + "\n");
    root = testenv::MakeTempDir("dbconsole");
    for (int i = 1; i <= 3; ++i) {
      fs::create_directories(root + "/in/srv" + std::to_string(i));
      WriteFileBytes(root + "/in/srv" + std::to_string(i) + "/catalog.ini",
                     "[Catalog]\r\nName=host" + std::to_string(i) + "\r\nMemory=" + std::to_string(512 * i) + "\r\n");
    }
  }
  void TearDown() override {
    fs::remove(std::string(std::getenv("ODBCSYSINI")) + "/odbc.ini");
    fs::remove(std::getenv("ODBCINI"));
  }
  // A database profile and a console task file that names only it.
  std::string TaskFile(const std::string& inputDir) {
    plat::IniFile profile;
    profile.Set("Column", "Col1", "Name");
    profile.Set("Column", "Col2", "Memory");
    profile.Set("Name", "DataType", "Char");
    profile.Set("Memory", "DataType", "Integer");
    profile.Set("DB", "InputDir", inputDir);
    profile.Set("DB", "InputFile", "catalog.ini");
    profile.Set("DB", "CatalogType", "0");
    profile.Set("DB", "OutputDir", root + "/out");
    profile.Set("DB", "OutputFile", "catalog.tab");
    profile.Set("DB", "DSN", "InvConsole");
    EXPECT_TRUE(profile.Save(root + "/Database.ini"));
    plat::IniFile task;
    task.Set("Console", "DatabaseProfile", "\"" + root + "/Database.ini\"");
    EXPECT_TRUE(task.Save(root + "/db.vrj"));
    return root + "/db.vrj";
  }
  std::string root;
};

TEST_F(DatabaseConsoleRunTest, DatabaseOnlyTaskBuildsAndRegistersTheTable) {
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), 2) << out;
  EXPECT_THAT(ReadFileBytes(root + "/out/catalog.tab"), HasSubstr("UniqueKey\tName\tMemory\r\n"));
  EXPECT_THAT(ReadFileBytes(root + "/out/Schema.ini"), HasSubstr("[catalog.tab]\r\n"));
  std::string rows;
  RunCommand("isql -b -d'|' InvConsole", rows, "SELECT COUNT(*), SUM(\"MEMORY\") FROM \"catalog.tab\"\n");
  EXPECT_THAT(rows, HasSubstr("3|3072\n"));
}

TEST_F(DatabaseConsoleRunTest, FailedRunEndsWithItsOwnResult) {
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/no-such-folder"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr("データベースの作成に失敗しました。"));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
}

// A data source that cannot be opened fails the run (3) with the driver manager's reason, and
// leaves no table file behind.
TEST_F(DatabaseConsoleRunTest, UnusableDataSourceFailsTheRunWithItsReason) {
  WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini",
                 std::string("[") + plat::odbc::kTextDriverName + "]\nDriver=/nonexistent/libsqlite3odbc.so\nSetup=" +
                     VARNEL_ODBC_SETUP_LIB + "\n");
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr("データベースの作成に失敗しました。"));
  EXPECT_THAT(out, HasSubstr("the data source cannot be opened: [unixODBC][Driver Manager]Can't open lib"));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "InvConsole"));
}
}  // namespace
