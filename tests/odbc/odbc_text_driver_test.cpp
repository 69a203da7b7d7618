// Data sources of the text driver against the real unixODBC: the catalog adds and removes them
// through SQLConfigDataSource and our setup library, and isql queries them. ODBCSYSINI and ODBCINI
// point at the test's temporary home (tests/support/test_env), whose odbcinst.ini registers the
// driver as the set-up script does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "platform/last_error.h"
#include "platform/odbc_installer.h"
#include "platform/registry.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using testenv::Cp932;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNihon = "\x93\xfa\x96\x7b";  // 日本 in code page 932

std::string SysIniDir() { return std::getenv("ODBCSYSINI"); }
std::string UserDatabase(const std::string& dsn) { return testenv::HomeDir() + "/.local/share/varnel/odbc/" + dsn + ".sqlite3"; }

// Runs a command line made by the test itself; its output (stdout and stderr).
std::string RunCommand(const std::string& command, const std::string& input = "") {
  const std::string dir = testenv::MakeTempDir("run");
  WriteFileBytes(dir + "/in", input);
  std::system((command + " < '" + dir + "/in' > '" + dir + "/out' 2>&1").c_str());
  return ReadFileBytes(dir + "/out");
}

// isql in batch mode, fields separated by '|'.
std::string Isql(const std::string& dsn, const std::string& sql) { return RunCommand("isql -b -d'|' " + dsn, sql + "\n"); }

class OdbcTextDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    WriteFileBytes(SysIniDir() + "/odbcinst.ini",
                   std::string("[") + plat::odbc::kTextDriverName + "]\nDriver=" + VARNEL_SQLITE3_ODBC_DRIVER +
                       "\nSetup=" + VARNEL_ODBC_SETUP_LIB + "\n");
    folder_ = testenv::MakeTempDir("db");
  }
  void TearDown() override {
    // Data sources left by a failed test do not leak into the next one.
    fs::remove(SysIniDir() + "/odbc.ini");
    fs::remove(std::getenv("ODBCINI"));
  }

  // A data source with one table file (header, a Japanese value, an empty field) and its columns.
  CDBDs* AddDataSource(CDBSys& root, const std::string& dsn, const std::string& table = "catalog.tab",
                       const std::string& alias = "") {
    auto* ds = static_cast<CDBDs*>(root.FindOrCreateChild(dsn));
    EXPECT_TRUE(ds->SetPath(folder_));
    ds->SetDescription("Inventory");
    WriteFileBytes(folder_ + "/" + table, "UniqueKey\tcpu name\tCount\r\n\\\\SRV1\\DATA\t" + kNihon +
                                              "\t3\r\n\\\\SRV2\\DATA\t\t12\r\n");
    auto* t = static_cast<CDBTable*>(ds->FindOrCreateChild(table));
    t->SetFolder(folder_);
    t->SetFormat("TabDelimited");
    t->SetColNameHeader("True");
    t->SetCharacterSet("OEM");
    t->SetMaxScanRow(25);
    const std::pair<const char*, const char*> columns[] = {{"UniqueKey", "Char"}, {"cpu name", "Char"}, {"Count", "Integer"}};
    for (const auto& [key, type] : columns) {
      CDBColumn* c = t->FindOrCreateColumn(key, TRUE);
      c->SetType(type);
      c->SetSize(20);
    }
    if (!alias.empty()) static_cast<CDBColumn*>(t->GetChild(1))->SetAlias(alias);
    return ds;
  }

  std::string folder_;
};

TEST_F(OdbcTextDriverTest, AddedDataSourceIsListedQueriedAndRemoved) {
  CDBSys root;
  CDBDs* ds = AddDataSource(root, "Inv");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  ASSERT_TRUE(root.SaveAll());
  EXPECT_EQ(ds->GetDriver(), plat::odbc::kTextDriverName);
  EXPECT_THAT(RunCommand("odbcinst -q -s"), HasSubstr("[Inv]"));
  EXPECT_TRUE(fs::exists(UserDatabase("Inv")));
  EXPECT_THAT(Isql("Inv", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
  // The Japanese value comes back as the table file's bytes; the numbers are numbers.
  EXPECT_EQ(Isql("Inv", "SELECT \"CPU NAME\" FROM \"catalog.tab\" WHERE \"COUNT\" = 3"), kNihon + "\n");
  EXPECT_EQ(Isql("Inv", "SELECT SUM(\"COUNT\") FROM \"catalog.tab\""), "15\n");
  // The table file and Schema.ini stay as the catalog wrote them.
  EXPECT_THAT(ReadFileBytes(folder_ + "/Schema.ini"), HasSubstr("Col2=\"CPU NAME\" Char Width 20\r\n"));

  ASSERT_TRUE(ds->DeleteExternal());
  EXPECT_THAT(RunCommand("odbcinst -q -s"), Not(HasSubstr("[Inv]")));
  EXPECT_FALSE(fs::exists(UserDatabase("Inv")));
  EXPECT_FALSE(fs::exists(folder_ + "/catalog.tab"));
  EXPECT_THAT(ReadFileBytes(folder_ + "/Schema.ini"), Not(HasSubstr("[catalog.tab]")));
  CDBSys reloaded;
  ASSERT_TRUE(reloaded.LoadAll());
  EXPECT_EQ(reloaded.GetChildCount(), 0);
}

TEST_F(OdbcTextDriverTest, SystemDataSourceGoesToTheSystemFiles) {
  CDBSys root;
  root.SetSystem(TRUE);
  CDBDs* ds = AddDataSource(root, "SysInv");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  EXPECT_THAT(ReadFileBytes(SysIniDir() + "/odbc.ini"), HasSubstr("[SysInv]"));
  EXPECT_THAT(ReadFileBytes(std::getenv("ODBCINI")), Not(HasSubstr("[SysInv]")));
  EXPECT_TRUE(plat::odbc::DataSourceExists(true, "sysinv"));
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "SysInv"));
  EXPECT_TRUE(fs::exists(SysIniDir() + "/varnel-text-databases/SysInv.sqlite3"));
  EXPECT_THAT(Isql("SysInv", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
  ASSERT_TRUE(ds->DeleteExternal());
  EXPECT_FALSE(plat::odbc::DataSourceExists(true, "SysInv"));
  EXPECT_FALSE(fs::exists(SysIniDir() + "/varnel-text-databases/SysInv.sqlite3"));
}

TEST_F(OdbcTextDriverTest, RemovingAMissingDataSourceFailsButTheCatalogEntryStillGoes) {
  EXPECT_FALSE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                            plat::odbc::MakeAttributes({{"DSN", "Nope"}})));
  EXPECT_THAT(plat::odbc::ErrorText(), HasSubstr("no such data source"));
  // A data source removed from ODBC by hand can still be deleted from the catalog.
  CDBSys root;
  CDBDs* ds = AddDataSource(root, "Gone");
  ASSERT_TRUE(root.CreateExternal());
  ASSERT_TRUE(root.SaveAll());
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "Gone"}})));
  EXPECT_TRUE(ds->DeleteExternal());
  CDBSys reloaded;
  ASSERT_TRUE(reloaded.LoadAll());
  EXPECT_EQ(reloaded.GetChildCount(), 0);
}

TEST_F(OdbcTextDriverTest, AFailedAddLeavesSchemaIniAsItWas) {
  const std::string before = "[old.tab]\r\nFormat=TabDelimited\r\n";
  WriteFileBytes(folder_ + "/Schema.ini", before);
  // The user's database folder cannot be made: a file stands in its place.
  const std::string blocker = testenv::HomeDir() + "/.local/share/varnel/odbc";
  fs::remove_all(blocker);
  fs::create_directories(fs::path(blocker).parent_path());
  WriteFileBytes(blocker, "");
  CDBSys root;
  AddDataSource(root, "Broken");
  EXPECT_FALSE(root.CreateExternal());
  EXPECT_EQ(ReadFileBytes(folder_ + "/Schema.ini"), before);
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "Broken"));
  fs::remove(blocker);
  // Without a Schema.ini before, none is left behind.
  fs::remove(folder_ + "/Schema.ini");
  WriteFileBytes(blocker, "");
  CDBSys again;
  AddDataSource(again, "Broken");
  EXPECT_FALSE(again.CreateExternal());
  EXPECT_FALSE(fs::exists(folder_ + "/Schema.ini"));
  fs::remove(blocker);
}

TEST_F(OdbcTextDriverTest, AddingAnExistingDataSourceRefreshesItsDatabase) {
  CDBSys root;
  CDBDs* ds = AddDataSource(root, "Inv");
  ASSERT_TRUE(root.CreateExternal());
  EXPECT_THAT(Isql("Inv", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
  const std::string more = ReadFileBytes(folder_ + "/catalog.tab") + "\\\\SRV3\\DATA\tx\t1\r\n";
  WriteFileBytes(folder_ + "/catalog.tab", more);
  ASSERT_TRUE(root.CreateExternal());
  EXPECT_THAT(Isql("Inv", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("3\n"));
  EXPECT_EQ(ReadFileBytes(folder_ + "/catalog.tab"), more);
  ASSERT_TRUE(ds->DeleteExternal());
}

TEST_F(OdbcTextDriverTest, HostileTableAndColumnNamesAreNamesNeverSql) {
  CDBSys root;
  AddDataSource(root, "Inv");
  const std::string table = "q\"x;DROP TABLE \"catalog.tab\";--.tab";
  CDBDs* ds = AddDataSource(root, "Inv", table, "a\"b;c d");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  EXPECT_THAT(Isql("Inv", "SELECT COUNT(*) FROM \"catalog.tab\""), HasSubstr("2\n"));
  EXPECT_EQ(Isql("Inv", "SELECT \"A\"\"B;C D\" FROM \"q\"\"x;DROP TABLE \"\"catalog.tab\"\";--.tab\" "
                        "WHERE \"COUNT\" = 3"),
            kNihon + "\n");
  ASSERT_TRUE(ds->DeleteExternal());
}
}  // namespace
