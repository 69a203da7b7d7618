// A database run end to end against the real unixODBC: the builder reads a small input tree, the
// table file and Schema.ini come out byte for byte, the data source answers isql, a second run
// replaces the table, and a stopped run or a failed registration leaves the table, the data
// source and the catalog as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "database/catalog_item.h"
#include "database/catalog_registration.h"
#include "database/config_db.h"
#include "database/db_builder.h"
#include "database/db_nodes.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/odbc_installer.h"
#include "platform/registry.h"
#include "tests/support/builder_end_observer.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNihon = "\x93\xfa\x96\x7b";  // 日本
const std::string kHyo = "\x95\x5c";            // 表, trail byte 0x5C

std::string RunCommand(const std::string& command, const std::string& input = "") {
  const std::string dir = testenv::MakeTempDir("run");
  WriteFileBytes(dir + "/in", input);
  std::system((command + " < '" + dir + "/in' > '" + dir + "/out' 2>&1").c_str());
  return ReadFileBytes(dir + "/out");
}
std::string Isql(const std::string& dsn, const std::string& sql) { return RunCommand("isql -b -d'|' " + dsn, sql + "\n"); }

class DatabaseRunOdbcTest : public ::testing::Test {
 protected:
  // The driver's entry in odbcinst.ini, as the set-up script writes it.
  static void RegisterDriver(const std::string& driver = VARNEL_SQLITE3_ODBC_DRIVER,
                             const std::string& setup = VARNEL_ODBC_SETUP_LIB) {
    const std::string file = std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini";
    WriteFileBytes(file, std::string("[") + plat::odbc::kTextDriverName + "]\nDriver=" + driver + "\nSetup=" + setup +
                             "\n");
    // unixODBC keeps what it read of the file while its time (in whole seconds) is unchanged.
    static int changes = 0;
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(2 * ++changes));
  }
  void SetUp() override {
    fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    RegisterDriver();
    root = testenv::MakeTempDir("dbrun");
    Inventory("srv1/data", "[Catalog]\r\nName=" + kNihon + "\r\nMemory=512\r\nCpu=x86\r\n");
    Inventory("srv2/data", "[Catalog]\r\nmemory=2048\r\nName=\"" + kHyo + "\"\r\n");
    Inventory("srv3", "[Catalog]\r\nCpu=arm\r\n");  // none of the profile's keys: no line
    AddKey("Name", "", CCatalogItem::FLAG_REPORT, "Char");
    AddKey("Memory", "Mem", 0, "Integer");
    db.SetInputDir(root + "/in");
    db.SetInputFile("Catalog.ini");
    db.ConfigPage().SetCreateDatabase(true);
    db.SetOutputDir(root + "/out");
    db.SetTableName("catalog.tab");
    db.ConfigPage().SetDSN("InvRun");
    db.ConfigPage().SetDescription("Fleet inventory");
    builder.SetProfile(&db);
  }
  void TearDown() override {
    fs::remove(std::string(std::getenv("ODBCSYSINI")) + "/odbc.ini");
    fs::remove(std::getenv("ODBCINI"));
  }
  void Inventory(const std::string& folder, const std::string& text) {
    fs::create_directories(root + "/in/" + folder);
    WriteFileBytes(root + "/in/" + folder + "/catalog.ini", text);
  }
  void AddKey(const std::string& name, const std::string& alias, int flags, const std::string& type) {
    auto* item = new CCatalogItem();
    item->SetKeyName(name);
    item->SetAlias(alias);
    item->SetFlags(flags);
    item->SetValue(type);
    db.AddItem(item);
  }
  // A run and, when it completed, the registration, as the view's end of a run does.
  bool RunAndRegister(int cancelAtFile = 0) {
    // The end goes to the test's thread, as the view's end of a run does.
    bool ended = false;
    testenv::BuilderEndObserver observer([&] { dispatcher.Post([&] { ended = true; }); });
    int files = 0;
    observer.onFileStarted = [&] {
      if (cancelAtFile && ++files == cancelAtFile) builder.Cancel();
    };
    builder.StartCreation(&observer);
    dispatcher.RunUntil([&] { return ended; });
    return builder.IsDone() && db.BuildCatalog();
  }
  DWORD RegisteredCount() {
    CDBSys catalog;
    catalog.LoadAll();
    CDBConfig* ds = catalog.GetChildCount() ? catalog.GetChild(0) : nullptr;
    CDBConfig* table = ds && ds->GetChildCount() ? ds->GetChild(0) : nullptr;
    return table ? static_cast<CDBTable*>(table)->GetCount() : 0;
  }

  std::string root;
  plat::gui::QueueUiDispatcher dispatcher;
  CConfigDB db{CProfileContext::None()};
  CDBBuilder builder;
};

TEST_F(DatabaseRunOdbcTest, TableSchemaAndDataSourceOfARun) {
  ASSERT_TRUE(RunAndRegister()) << plat::GetLastError() << " " << TakeRegistrationFailure();
  const std::string in = plat::cp932::ToUpper(root + "/in");
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), "UniqueKey\tName\tMem\r\n" + in + "/SRV1/DATA\t" + kNihon +
                                                          "\t512\r\n" + in + "/SRV2/DATA\t" + kHyo + "\t2048\r\n");
  EXPECT_EQ(ReadFileBytes(root + "/out/Schema.ini"),
            "[catalog.tab]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\nCharacterSet=OEM\r\nMaxScanRows=25\r\n"
            "Col1=UNIQUEKEY Char Width " + std::to_string((in + "/SRV1/DATA").size()) +
                "\r\nCol2=NAME Char Width 4\r\nCol3=MEM Integer Width 4\r\n");
  EXPECT_THAT(Isql("InvRun", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
  // The data source serves the values as UTF-8.
  EXPECT_EQ(Isql("InvRun", "SELECT \"NAME\" FROM \"catalog.tab\" WHERE \"MEM\" = 2048"), "表\n");
  EXPECT_EQ(RegisteredCount(), 2u);

  // A second run replaces the table and its registration.
  Inventory("srv4", "[Catalog]\r\nMemory=1\r\n");
  const std::string schema = ReadFileBytes(root + "/out/Schema.ini");
  ASSERT_TRUE(RunAndRegister()) << plat::GetLastError() << " " << TakeRegistrationFailure();
  EXPECT_THAT(Isql("InvRun", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("3\n"));
  EXPECT_EQ(RegisteredCount(), 3u);
  EXPECT_EQ(ReadFileBytes(root + "/out/Schema.ini"), schema);
}

TEST_F(DatabaseRunOdbcTest, StoppedRunLeavesTableAndCatalogAsTheyWere) {
  ASSERT_TRUE(RunAndRegister()) << plat::GetLastError() << " " << TakeRegistrationFailure();
  const std::string table = ReadFileBytes(root + "/out/catalog.tab");
  const std::string schema = ReadFileBytes(root + "/out/Schema.ini");
  Inventory("srv4", "[Catalog]\r\nMemory=1\r\n");
  EXPECT_FALSE(RunAndRegister(2));
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), table);
  EXPECT_EQ(ReadFileBytes(root + "/out/Schema.ini"), schema);
  EXPECT_EQ(RegisteredCount(), 2u);
  EXPECT_THAT(Isql("InvRun", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
}

TEST_F(DatabaseRunOdbcTest, FailedRegistrationIsReportedAndLeavesNoDataSourceKey) {
  db.ConfigPage().SetDSN("Bad[Name]");  // a name ODBC refuses: the run refuses it before it writes
  EXPECT_FALSE(RunAndRegister());
  EXPECT_EQ(builder.GetRunError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
  CDBSys catalog;
  catalog.LoadAll();
  EXPECT_EQ(catalog.GetChildCount(), 0);
}

// A registration that fails changes nothing: the table file, Schema.ini, the data source (its
// odbc.ini entry and its rows) and the catalog stay as the last good run left them, and the
// failure gives the installer's or the driver manager's own reason.
TEST_F(DatabaseRunOdbcTest, FailedRegistrationLeavesEverythingAsItWas) {
  // The good runs in processes of their own: the driver manager keeps in a process what it
  // once loaded or read of a driver, and this one must meet each broken setting afresh.
  // A run and its registration in a child; its error and failure text come back through a pipe.
  auto registeredInChild = [this](DWORD* error = nullptr, std::string* reason = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
      const bool ok = RunAndRegister();
      const std::string out = std::to_string(plat::GetLastError()) + " " + TakeRegistrationFailure();
      (void)!write(fds[1], out.data(), out.size());
      _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    if (error) *error = static_cast<DWORD>(std::strtoul(out.c_str(), nullptr, 10));
    if (reason) *reason = out.substr(std::min(out.size(), out.find(' ') + 1));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_TRUE(registeredInChild());
  const std::string table = ReadFileBytes(root + "/out/catalog.tab");
  const std::string schema = ReadFileBytes(root + "/out/Schema.ini");
  const std::string odbcIni = ReadFileBytes(std::getenv("ODBCINI"));
  Inventory("srv4", "[Catalog]\r\nMemory=1\r\n");
  auto expectAsBefore = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), table);
    EXPECT_EQ(ReadFileBytes(root + "/out/Schema.ini"), schema);
    EXPECT_EQ(ReadFileBytes(std::getenv("ODBCINI")), odbcIni);
    EXPECT_EQ(RegisteredCount(), 2u);
    EXPECT_THAT(Isql("InvRun", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
    // Nothing of the failed run is left in the output folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root + "/out")) names.push_back(entry.path().filename());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("catalog.tab", "Schema.ini"));
  };
  const struct {
    const char* what;
    std::string driver, setup;
    DWORD error;
    const char* reason;
    bool lockOdbcIni = false;
  } cases[] = {
      // odbc.ini cannot be written (immutable, which holds for root too).
      {"odbc.ini read-only", VARNEL_SQLITE3_ODBC_DRIVER, VARNEL_ODBC_SETUP_LIB, ERROR_CANNOT_MAKE,
       "cannot write the data source InvRun to odbc.ini", true},
      // The installer cannot hand the request to the setup library.
      {"setup library missing", VARNEL_SQLITE3_ODBC_DRIVER, "/nonexistent/libsetup.so", ERROR_CANNOT_MAKE, ""},
      // The data source is added but cannot be opened.
      {"driver missing", "/nonexistent/libsqlite3odbc.so", VARNEL_ODBC_SETUP_LIB, ERROR_OPEN_FAILED,
       "the data source cannot be opened: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterDriver(c.driver, c.setup);
    const std::string lock = std::string("chattr +i '") + std::getenv("ODBCINI") + "' 2>/dev/null";
    if (c.lockOdbcIni && std::system(lock.c_str()) != 0) continue;  // a file system without the flag
    DWORD error = 0;
    std::string reason;
    EXPECT_FALSE(registeredInChild(&error, &reason));
    if (c.lockOdbcIni) std::system((std::string("chattr -i '") + std::getenv("ODBCINI") + "'").c_str());
    EXPECT_EQ(error, c.error);
    EXPECT_THAT(reason, HasSubstr(c.reason));
    EXPECT_FALSE(reason.empty());
    RegisterDriver();
    expectAsBefore(c.what);
  }
  // The next good run takes the new inventory.
  ASSERT_TRUE(registeredInChild());
  EXPECT_THAT(Isql("InvRun", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("3\n"));
  EXPECT_EQ(RegisteredCount(), 3u);
}

// A data source registered for the first time leaves no trace when its registration fails.
TEST_F(DatabaseRunOdbcTest, FailedFirstRegistrationLeavesNoDataSource) {
  RegisterDriver("/nonexistent/libsqlite3odbc.so");
  EXPECT_FALSE(RunAndRegister());
  EXPECT_THAT(TakeRegistrationFailure(), HasSubstr("the data source cannot be opened"));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
  EXPECT_FALSE(fs::exists(root + "/out/Schema.ini"));
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "InvRun"));
  EXPECT_FALSE(fs::exists(testenv::HomeDir() + "/.local/share/varnel/odbc/InvRun.sqlite3"));
  CDBSys catalog;
  catalog.LoadAll();
  EXPECT_EQ(catalog.GetChildCount(), 0);
}
}  // namespace
