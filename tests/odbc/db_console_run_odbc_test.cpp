// The unattended database run through the launcher: "ostrel2 -p <task> -a -e" with a console
// task file that names only a database profile builds the table, registers a data source that
// isql queries, and closes with 2; a run that fails closes with 3 and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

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

std::string Text(unsigned id, const std::vector<plat::MessageArg>& args) {
  return plat::cp932::ToUtf8Lossy(plat::FormatMessage(plat::LoadString(id), args));
}

// Each inventory file the search finds is read or told with its path and reason; only a file
// that cannot be opened fails the run, and the rest is registered either way. Values arrive as
// text a client can search.
TEST_F(DatabaseConsoleRunTest, EveryInventoryFileIsReadOrTold) {
  const std::string nagoya = "名古屋";
  auto wide = [](const std::string& ascii) {
    std::string out;
    for (char ch : ascii) out += {ch, '\0'};
    return out;
  };
  const std::string utf16le = "\xFF\xFE" + wide("[C]\r\nName=") + "\x0D\x54\xE4\x53\x4B\x5C" + wide("\r\nMemory=9\r\n");
  struct Case {
    const char* what;
    std::string bytes;  // the file srv4/catalog.ini ("link" for a broken link, "mode 000" for no access)
    int exit;
    unsigned told;       // the message id about the file, 0 for none
    std::string name;    // NAME of the file's row (Memory=9), "-" for no row
    std::string like;    // a LIKE pattern that finds it
  } cases[] = {
      {"broken link", "link", 3, 51083, "-", ""},
      {"mode 000", "mode 000", 3, 51083, "-", ""},
      {"empty", "", 2, 51084, "-", ""},
      {"no inventory", "not an inventory file\r\n", 2, 51085, "-", ""},
      {"UTF-8 mark", "\xEF\xBB\xBF[C]\r\nName=" + nagoya + "\r\nMemory=9\r\n", 2, 0, nagoya, "名古%"},
      {"UTF-16LE mark", utf16le, 2, 0, nagoya, "名古%"},
      {"bytes that are no code page 932", "[C]\r\nName=A\x81 B\r\nMemory=9\r\n", 2, 51086, "A\xEF\xBF\xBD B", "A%B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = root + "/in/srv4/catalog.ini";
    fs::remove_all(root + "/in/srv4");
    fs::create_directories(root + "/in/srv4");
    if (c.bytes == "link") {
      fs::create_symlink(root + "/nowhere.ini", file);
    } else {
      WriteFileBytes(file, c.bytes);
      if (c.bytes == "mode 000") {
        if (geteuid() == 0) continue;  // root opens it all the same
        fs::permissions(file, fs::perms::none);
      }
    }
    std::string out;
    EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), c.exit) << out;
    if (c.told == 51083) {
      const DWORD error = c.bytes == "link" ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
      std::string reason = FormatSystemError(error);
      reason.erase(reason.find_last_not_of(' ') + 1);  // the standard error keeps no trailing blanks
      EXPECT_THAT(out, HasSubstr(Text(51083, {file, reason})));
    } else if (c.told == 51086) {
      EXPECT_THAT(out, HasSubstr(Text(51086, {file, std::string("Name")})));
    } else if (c.told != 0) {
      EXPECT_THAT(out, HasSubstr(Text(c.told, {file})));
    } else {
      EXPECT_THAT(out, Not(HasSubstr("ostrel2:")));
    }
    // The other PCs are always there; the file's own row as it should arrive.
    EXPECT_THAT(Query("InvConsole", "SELECT COUNT(*) FROM \"catalog.tab\" WHERE \"MEMORY\" <> 9"), HasSubstr("3\n"));
    const std::string row = Query("InvConsole", "SELECT \"NAME\", typeof(\"NAME\") FROM \"catalog.tab\" WHERE \"MEMORY\" = 9");
    if (c.name == "-") {
      EXPECT_EQ(row, "") << row;
    } else {
      EXPECT_EQ(row, c.name + "|text\n");
      EXPECT_THAT(Query("InvConsole", "SELECT COUNT(*) FROM \"catalog.tab\" WHERE \"NAME\" LIKE '" + c.like + "'"),
                  HasSubstr("1\n"));
    }
  }
  // The table file keeps the bytes as they were read.
  EXPECT_THAT(ReadFileBytes(root + "/out/catalog.tab"), HasSubstr("\tA\x81 B\t9\r\n"));
}

// Keys whose column names meet: the data source's names are Schema.ini's, and each renamed
// column is told.
TEST_F(DatabaseConsoleRunTest, RepeatedColumnNamesAgreeWithSchemaIni) {
  const std::string task = TaskFile(root + "/in");
  plat::IniFile profile;
  profile.Load(root + "/InvConsole.ini");
  profile.Set("Column", "Col2", "NAME");
  profile.Set("Column", "Col3", "UniqueKey");
  profile.Set("Column", "Col4", "Memory");
  profile.Set("UniqueKey", "DataType", "Char");
  profile.Set("Memory", "Alias", "Name");
  ASSERT_TRUE(profile.Save(root + "/InvConsole.ini"));
  std::string out;
  EXPECT_EQ(RunConsole(task, out), 2) << out;
  for (const auto& [name, schemaName] : {std::pair<const char*, const char*>{"NAME", "NAME_2"},
                                         {"UniqueKey", "UNIQUEKEY_2"}, {"Name", "NAME_3"}})
    EXPECT_THAT(out, HasSubstr(Text(51088, {std::string(name), std::string(schemaName)})));
  const std::string schema = ReadFileBytes(root + "/out/Schema.ini");
  EXPECT_THAT(schema, HasSubstr("Col1=UNIQUEKEY Char"));
  EXPECT_THAT(schema, HasSubstr("Col2=NAME Char"));
  EXPECT_THAT(schema, HasSubstr("Col3=NAME_2 Char"));
  EXPECT_THAT(schema, HasSubstr("Col4=UNIQUEKEY_2 Char"));
  EXPECT_THAT(schema, HasSubstr("Col5=NAME_3 Integer"));
  std::string rows;
  RunCommand("isql -b -c -d'|' InvConsole", rows, "SELECT * FROM \"catalog.tab\" WHERE \"NAME_3\" = 1024\n");
  EXPECT_THAT(rows, HasSubstr("UNIQUEKEY|NAME|NAME_2|UNIQUEKEY_2|NAME_3\n"));
  EXPECT_THAT(rows, HasSubstr("|host2|host2||1024\n"));
}

// A failure names what failed: the table file's path, the driver that is not registered.
TEST_F(DatabaseConsoleRunTest, FailuresNameWhatFailed) {
  std::string out;
  WriteFileBytes(root + "/blocked", "a file where the output folder should be");
  EXPECT_EQ(RunConsole(TaskFile(root + "/in", "InvConsole", root + "/blocked/out"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr(Text(51089, {root + "/blocked/out/catalog.tab"})));

  WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini", "");
  EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr(Text(51090, {std::string(plat::odbc::kTextDriverName)})));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
}
}  // namespace
