// The unattended database run through the launcher: "ostrel2 -p <task> -a -e" with a console
// task file that names only a database profile builds the table, registers a data source that
// isql queries, and closes with 2; a run that fails closes with 3 and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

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
  std::string TaskFile(const std::string& inputDir, const std::string& dsn = "InvConsole",
                       const std::string& outputDir = "") {
    plat::IniFile profile;
    profile.Set("Column", "Col1", "Name");
    profile.Set("Column", "Col2", "Memory");
    profile.Set("Name", "DataType", "Char");
    profile.Set("Memory", "DataType", "Integer");
    profile.Set("DB", "InputDir", inputDir);
    profile.Set("DB", "InputFile", "catalog.ini");
    profile.Set("DB", "CatalogType", "0");
    profile.Set("DB", "OutputDir", outputDir.empty() ? root + "/out" : outputDir);
    profile.Set("DB", "OutputFile", "catalog.tab");
    profile.Set("DB", "DSN", dsn);
    EXPECT_TRUE(profile.Save(root + "/" + dsn + ".ini"));
    plat::IniFile task;
    task.Set("Console", "DatabaseProfile", "\"" + root + "/" + dsn + ".ini\"");
    EXPECT_TRUE(task.Save(root + "/" + dsn + ".vrj"));
    return root + "/" + dsn + ".vrj";
  }
  std::string Query(const std::string& dsn, const std::string& sql) {
    std::string rows;
    RunCommand("isql -b -d'|' " + dsn, rows, sql + "\n");
    return rows;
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
TEST_F(DatabaseConsoleRunTest, ARunRefusesTheFolderOfAnotherDataSource) {
  std::string out;
  ASSERT_EQ(RunConsole(TaskFile(root + "/in"), out), 2) << out;
  const std::string table = ReadFileBytes(root + "/out/catalog.tab");
  fs::create_directories(root + "/in2/srv9");
  WriteFileBytes(root + "/in2/srv9/catalog.ini", "[Catalog]\r\nName=other\r\nMemory=1\r\n");
  // The same folder spelled otherwise is still the folder InvConsole uses.
  EXPECT_EQ(RunConsole(TaskFile(root + "/in2", "InvOther", root + "/./out/"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr(plat::cp932::ToUtf8Lossy(
                       plat::FormatMessage(plat::LoadString(207), {std::string("InvConsole")}))));
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), table);
  EXPECT_THAT(Query("InvConsole", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("3\n"));
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "InvOther"));
}

TEST_F(DatabaseConsoleRunTest, InventoryThatCannotBeReadIsReportedAndTheRestRegistered) {
  // A folder whose name code page 932 cannot hold, one with a separator in its name, a file too
  // large to read, and a value with a TAB that must stay in its column.
  for (const std::string& folder : {std::string("srv\xff"), std::string("srv\\x")}) {
    fs::create_directories(root + "/in/" + folder);
    WriteFileBytes(root + "/in/" + folder + "/catalog.ini", "[Catalog]\r\nName=lost\r\nMemory=1\r\n");
  }
  fs::resize_file(root + "/in/srv3/catalog.ini", (64u << 20) + 1);
  WriteFileBytes(root + "/in/srv1/catalog.ini", "[Catalog]\r\nName=host\t1\r\nMemory=512\r\n");
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr(root + "/in/srv?"));
  EXPECT_THAT(out, HasSubstr(root + "/in/srv?x"));
  EXPECT_THAT(out, HasSubstr(root + "/in/srv3/catalog.ini"));
  EXPECT_THAT(out, Not(HasSubstr(plat::cp932::ToUtf8Lossy(plat::LoadString(51030)))));
  EXPECT_THAT(Query("InvConsole", "SELECT \"NAME\", \"MEMORY\" FROM \"catalog.tab\" ORDER BY 2"),
              HasSubstr("host 1|512\nhost2|1024\n"));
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
