// Data sources of the text driver against the real unixODBC: the catalog adds and removes them
// through SQLConfigDataSource and our setup library, and isql queries them. ODBCSYSINI and ODBCINI
// point at the test's temporary home (tests/support/test_env), whose odbcinst.ini registers the
// driver as the set-up script does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iconv.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "platform/last_error.h"
#include "platform/odbc_installer.h"
#include "platform/registry.h"
#include "tests/support/test_env.h"
// After the project's headers, whose BOOL the ODBC headers would otherwise redefine.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {
namespace fs = std::filesystem;
using testenv::Cp932;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kNihon = "\x93\xfa\x96\x7b";  // 日本 in code page 932 (the data source serves "日本")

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

std::string Convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  std::size_t srcLeft = in.size(), dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// The wide-character API as iusql calls it (iusql itself passes bytes as characters and prints
// only the low byte of each character, so it cannot show Japanese): a UTF-16 query, the first
// column of the first row back in UTF-8, or "error".
std::string QueryWide(const std::string& dsn, const std::string& utf8Sql) {
  std::u16string sql, connect;
  for (const std::string& text : {utf8Sql, "DSN=" + dsn + ";"}) {
    const std::string bytes = Convert("UTF-16LE", "UTF-8", text);
    (text == utf8Sql ? sql : connect).assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  }
  // The driver manager converts between the wide API and the driver in the locale's encoding,
  // as in a client started in a UTF-8 locale.
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  std::string result = "error";
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(connect.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLWCHAR value[256] = {};
    SQLLEN len = 0;
    if (SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(stmt)) && SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_WCHAR, value, sizeof value, &len)))
      result = Convert("UTF-8", "UTF-16LE", std::string(reinterpret_cast<const char*>(value), static_cast<std::size_t>(len)));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  std::setlocale(LC_CTYPE, locale.c_str());
  return result;
}

// A statement run on a data source through the narrow API (connected, then executed, unless a
// step fails); its handles are freed with it.
class NarrowStatement {
 public:
  NarrowStatement(const std::string& dsn, std::string sql) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string connect = "DSN=" + dsn + ";";
    connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr,
                                                0, nullptr, SQL_DRIVER_NOPROMPT));
    if (!connected_) return;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
    executed_ = SQL_SUCCEEDED(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
  }
  NarrowStatement(const NarrowStatement&) = delete;
  NarrowStatement& operator=(const NarrowStatement&) = delete;
  ~NarrowStatement() {
    if (connected_) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
      SQLDisconnect(dbc_);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  bool Connected() const { return connected_; }
  bool Executed() const { return executed_; }
  SQLHSTMT Handle() const { return stmt_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  bool connected_ = false, executed_ = false;
};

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
  // The Japanese value comes back as UTF-8; the numbers are numbers.
  EXPECT_EQ(Isql("Inv", "SELECT \"CPU NAME\" FROM \"catalog.tab\" WHERE \"COUNT\" = 3"), "日本\n");
  EXPECT_EQ(Isql("Inv", "SELECT SUM(\"COUNT\") FROM \"catalog.tab\""), "15\n");
  // The table file and Schema.ini stay as the catalog wrote them.
  EXPECT_THAT(ReadFileBytes(folder_ + "/Schema.ini"), HasSubstr("Col2=\"CPU NAME\" Char Width 20\r\n"));

  ASSERT_TRUE(ds->DeleteExternal());
  EXPECT_THAT(RunCommand("odbcinst -q -s"), Not(HasSubstr("[Inv]")));
  EXPECT_FALSE(fs::exists(UserDatabase("Inv")));
  EXPECT_FALSE(fs::exists(folder_ + "/catalog.tab"));
  // Its only section gone, no empty Schema.ini stays.
  EXPECT_FALSE(fs::exists(folder_ + "/Schema.ini"));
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

// Removing a data source deletes only a database the setup library made: an entry copied by hand
// that names another data source's database takes it only as the last entry naming it, and one
// that names some other file never deletes it.
TEST_F(OdbcTextDriverTest, RemovingADataSourceDeletesOnlyItsOwnDatabase) {
  CDBSys root;
  AddDataSource(root, "Inv");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  const std::string odbcIni = std::getenv("ODBCINI");
  WriteFileBytes(odbcIni, ReadFileBytes(odbcIni) + "\n[Copy]\nDriver=" + plat::odbc::kTextDriverName +
                              "\nDatabase=" + UserDatabase("Inv") + "\n");
  ASSERT_TRUE(plat::odbc::DataSourceExists(false, "Copy"));
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "Copy"}})))
      << plat::odbc::ErrorText();
  EXPECT_TRUE(fs::exists(UserDatabase("Inv")));
  EXPECT_EQ(Isql("Inv", "SELECT COUNT(*) FROM \"catalog.tab\""), "2\n");
  // The same file named by two entries stays while either names it.
  WriteFileBytes(odbcIni, ReadFileBytes(odbcIni) + "\n[Copy]\nDriver=" + plat::odbc::kTextDriverName +
                              "\nDatabase=" + UserDatabase("Inv") + "\n");
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "inv"}})))
      << plat::odbc::ErrorText();
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "Inv"));
  EXPECT_TRUE(fs::exists(UserDatabase("Inv")));
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "Copy"}})));
  EXPECT_FALSE(fs::exists(UserDatabase("Inv")));
  // A file of the user's own, named by an entry edited by hand, stays.
  const std::string own = folder_ + "/mine.sqlite3";
  WriteFileBytes(own, "data");
  WriteFileBytes(odbcIni, ReadFileBytes(odbcIni) + "\n[Mine]\nDriver=" + plat::odbc::kTextDriverName +
                              "\nDatabase=" + own + "\n");
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "Mine"}})));
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "Mine"));
  EXPECT_EQ(ReadFileBytes(own), "data");
  // A copy of a database the library made, in its own folder under a name of its pattern, named
  // by an entry edited by hand: the user's backup, not the library's database.
  AddDataSource(root, "Inv");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  const std::string backup = fs::path(UserDatabase("Inv")).parent_path().string() + "/my-backup.sqlite3";
  fs::copy_file(UserDatabase("Inv"), backup);
  WriteFileBytes(odbcIni, ReadFileBytes(odbcIni) + "\n[Backup]\nDriver=" + plat::odbc::kTextDriverName +
                              "\nDatabase=" + backup + "\n");
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "Backup"}})));
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, "Backup"));
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_EQ(RunCommand("sqlite3 '" + backup + "' 'SELECT COUNT(*) FROM \"catalog.tab\"'"), "2\n");
  // The library's own database still goes with its entry.
  ASSERT_TRUE(plat::odbc::ConfigDataSource(plat::odbc::kRemoveDsn, plat::odbc::kTextDriverName,
                                           plat::odbc::MakeAttributes({{"DSN", "Inv"}})));
  EXPECT_FALSE(fs::exists(UserDatabase("Inv")));
  EXPECT_TRUE(fs::exists(backup));
}

// Added again under another case of its name: one entry, one database, the old file gone; an
// add without EXTENSIONS keeps the entry's own.
TEST_F(OdbcTextDriverTest, AddingAgainUnderAnotherCaseReplacesTheDataSource) {
  CDBSys root;
  AddDataSource(root, "Inv");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  const std::string odbcIni = std::getenv("ODBCINI");
  ASSERT_THAT(ReadFileBytes(odbcIni), HasSubstr("Extensions=tab\n"));
  ASSERT_TRUE(plat::odbc::ConfigDataSource(
      plat::odbc::kAddDsn, plat::odbc::kTextDriverName,
      plat::odbc::MakeAttributes({{"DSN", "INV"}, {"DESCRIPTION", "Inventory"}, {"DEFAULTDIR", folder_}})))
      << plat::odbc::ErrorText();
  const std::string ini = ReadFileBytes(odbcIni);
  EXPECT_THAT(ini, HasSubstr("[INV]\n"));
  EXPECT_THAT(ini, Not(HasSubstr("[Inv]"))) << ini;
  EXPECT_THAT(ini, HasSubstr("Extensions=tab\n")) << ini;
  EXPECT_FALSE(fs::exists(UserDatabase("Inv")));
  EXPECT_TRUE(fs::exists(UserDatabase("INV")));
  EXPECT_EQ(Isql("INV", "SELECT COUNT(*) FROM \"catalog.tab\""), "2\n");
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
            "日本\n");
  ASSERT_TRUE(ds->DeleteExternal());
}

// The data source speaks UTF-8 while the table file and Schema.ini stay code page 932: a query
// typed in UTF-8 finds Japanese names and values through isql and through the wide-character API.
TEST_F(OdbcTextDriverTest, JapaneseNamesAndValuesAreUtf8ForClients) {
  CDBSys root;
  auto* ds = static_cast<CDBDs*>(root.FindOrCreateChild("JpInv"));
  ASSERT_TRUE(ds->SetPath(folder_));
  const std::string tableFile = Cp932("設置場所\t名前\r\n東京本社 サーバー室\tｻｰﾊﾞ1\r\n大阪支店\t鯖2\r\n");
  WriteFileBytes(folder_ + "/catalog.tab", tableFile);
  auto* t = static_cast<CDBTable*>(ds->FindOrCreateChild("catalog.tab"));
  t->SetFolder(folder_);
  t->SetFormat("TabDelimited");
  t->SetColNameHeader("True");
  for (const char* key : {"設置場所", "名前"}) {
    CDBColumn* c = t->FindOrCreateColumn(Cp932(key), TRUE);
    c->SetType("Char");
    c->SetSize(19);
  }
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  const std::string query = "SELECT COUNT(*) FROM \"catalog.tab\" WHERE \"設置場所\" LIKE '東京%'";
  EXPECT_EQ(Isql("JpInv", query), "1\n");
  EXPECT_EQ(QueryWide("JpInv", query), "1");
  EXPECT_EQ(Isql("JpInv", "SELECT \"名前\" FROM \"catalog.tab\" WHERE \"設置場所\" = '東京本社 サーバー室'"),
            "ｻｰﾊﾞ1\n");
  EXPECT_EQ(QueryWide("JpInv", "SELECT \"設置場所\" FROM \"catalog.tab\" WHERE \"名前\" = '鯖2'"), "大阪支店");
  // The files stay as the catalog wrote them.
  EXPECT_EQ(ReadFileBytes(folder_ + "/catalog.tab"), tableFile);
  EXPECT_THAT(ReadFileBytes(folder_ + "/Schema.ini"), HasSubstr(Cp932("Col1=設置場所 Char Width 19\r\n")));
  ASSERT_TRUE(ds->DeleteExternal());
}

// A text value longer than 2 KB through the narrow API, as a spreadsheet fetches it in pieces of
// 2,048-byte buffers: the driver reports the text column as narrow text (never wide), and the
// first piece ends inside a character, so a client that decodes each piece alone breaks it
// (the README's note on Calc); the pieces joined are the value whole.
TEST_F(OdbcTextDriverTest, LongTextComesInPiecesThatEndInsideACharacter) {
  CDBSys root;
  AddDataSource(root, "Inv");
  std::string note = "ab";
  while (note.size() < 2402) note += "一丁目資産台帳管理表";
  WriteFileBytes(folder_ + "/catalog.tab", "UniqueKey\tcpu name\tCount\r\n\\\\SRV1\\DATA\t" + Cp932(note) + "\t3\r\n");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  std::vector<std::string> pieces;
  {
    const NarrowStatement query("Inv", "SELECT \"cpu name\" FROM \"catalog.tab\"");
    ASSERT_TRUE(query.Connected());
    ASSERT_TRUE(query.Executed());
    const SQLHSTMT stmt = query.Handle();
    SQLCHAR name[64];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(stmt, 1, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
    EXPECT_TRUE(type == SQL_VARCHAR || type == SQL_LONGVARCHAR) << type;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
    char buffer[2048];
    SQLLEN indicator = 0;
    for (SQLRETURN rc; (rc = SQLGetData(stmt, 1, SQL_C_CHAR, buffer, 2047, &indicator)) != SQL_NO_DATA && SQL_SUCCEEDED(rc);) {
      pieces.emplace_back(buffer, indicator == SQL_NO_TOTAL || indicator > 2046 ? 2046 : static_cast<std::size_t>(indicator));
      if (rc == SQL_SUCCESS) break;
    }
  }
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 2046u);
  EXPECT_EQ(static_cast<unsigned char>(pieces[1][0]) & 0xC0, 0x80) << "the second piece starts inside a character";
  EXPECT_EQ(pieces[0] + pieces[1], note);
}

// A text column is as wide as Schema.ini's width, or as its widest value in UTF-8 where that
// is wider: isql's table shows it at that width, not at its 300-character maximum.
TEST_F(OdbcTextDriverTest, TextColumnsCarryTheirWidth) {
  CDBSys root;
  CDBDs* ds = AddDataSource(root, "Inv");
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  const std::string table = RunCommand("isql -b Inv", "SELECT \"UNIQUEKEY\", \"CPU NAME\" FROM \"catalog.tab\"\n");
  // "| <20 wide>| <20 wide>|"
  EXPECT_THAT(table, HasSubstr("+" + std::string(21, '-') + "+" + std::string(21, '-') + "+\n")) << table;
  // 日本 is 4 bytes in the table file and 6 in UTF-8: a width of 2 grows to 6.
  static_cast<CDBColumn*>(static_cast<CDBTable*>(ds->GetChild(0))->GetChild(1))->SetSize(2);
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();
  EXPECT_THAT(RunCommand("isql -b Inv", "SELECT \"CPU NAME\" FROM \"catalog.tab\" WHERE \"COUNT\" = 3\n"),
              HasSubstr("| 日本  |"));  // 6 bytes, padded to the 8 of the label "CPU NAME"
  EXPECT_THAT(Isql("Inv", "SELECT sql FROM sqlite_master"), HasSubstr("\"CPU NAME\" VARCHAR(6)"));
  ASSERT_TRUE(ds->DeleteExternal());
}

// Column names made unique ignoring ASCII case; a table wider than the database allows is
// refused with its column count, before any name is made unique.
TEST_F(OdbcTextDriverTest, ColumnNamesAreMadeUniqueAndTheColumnLimitIsChecked) {
  auto build = [this](const std::string& header) {
    WriteFileBytes(folder_ + "/wide.tab", header + "\r\n1\r\n");
    WriteFileBytes(folder_ + "/Schema.ini", "[wide.tab]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\n");
    return plat::odbc::ConfigDataSource(plat::odbc::kAddDsn, plat::odbc::kTextDriverName,
                                        plat::odbc::MakeAttributes({{"DSN", "Wide"}, {"DEFAULTDIR", folder_},
                                                                    {"EXTENSIONS", "tab"}}));
  };
  ASSERT_TRUE(build("a\tA\ta_2\ta\t\tF")) << plat::odbc::ErrorText();
  EXPECT_EQ(RunCommand("isql -b -c -d'|' Wide", "SELECT * FROM \"wide.tab\"\n"), "a|A_2|a_2_2|a_3|F|F_2\n1|||||\n");

  std::string many;
  for (int i = 0; i < 8000; ++i) many += i ? "\tsame" : "same";
  EXPECT_FALSE(build(many));
  EXPECT_THAT(plat::odbc::ErrorText(), HasSubstr("has 8000 columns, more than the"));
  EXPECT_EQ(RunCommand("isql -b -c -d'|' Wide", "SELECT * FROM \"wide.tab\"\n"), "a|A_2|a_2_2|a_3|F|F_2\n1|||||\n");
}
}  // namespace

namespace {
// The type of each result column as a spreadsheet takes it (SQLColAttribute's concise type, as
// LibreOffice asks it), and the first row fetched as doubles, as it fetches numbers.
struct SpreadsheetView {
  std::vector<SQLLEN> conciseTypes;
  std::vector<double> firstRow;
};
SpreadsheetView ReadAsSpreadsheet(const std::string& dsn, const std::string& sql) {
  SpreadsheetView view;
  const NarrowStatement query(dsn, sql);
  if (!query.Executed()) return view;
  const SQLHSTMT stmt = query.Handle();
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  for (SQLUSMALLINT c = 1; c <= columns; ++c) {
    SQLLEN type = 0;
    SQLColAttribute(stmt, c, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
    view.conciseTypes.push_back(type);
  }
  if (SQL_SUCCEEDED(SQLFetch(stmt))) {
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      double value = 0;
      SQLLEN indicator = 0;
      SQLGetData(stmt, c, SQL_C_DOUBLE, &value, sizeof value, &indicator);
      view.firstRow.push_back(value);
    }
  }
  return view;
}
}  // namespace

// An Integer column is a number to a spreadsheet (its concise type an SQL number type, not the C
// type SQL_C_SBIGINT that a BIGINT column gets from the driver, which a spreadsheet takes as text)
// and comes back whole through isql and sqlite3 up to 2^63-1, through pyodbc as a number exact
// up to 2^53; the sums of a script come back whole.
TEST_F(OdbcTextDriverTest, IntegerColumnsAreNumbersToASpreadsheet) {
  CDBSys root;
  auto* ds = static_cast<CDBDs*>(root.FindOrCreateChild("Sizes"));
  ASSERT_TRUE(ds->SetPath(folder_));
  WriteFileBytes(folder_ + "/catalog.tab",
                 "Name\tMemory\tLoad\r\na\t1099511627776\t0.5\r\nb\t9223372036854775807\t1.5\r\nc\t2147483648\t\r\n");
  auto* t = static_cast<CDBTable*>(ds->FindOrCreateChild("catalog.tab"));
  t->SetFolder(folder_);
  t->SetFormat("TabDelimited");
  t->SetColNameHeader("True");
  for (const auto& [key, type] : {std::pair<const char*, const char*>{"Name", "Char"}, {"Memory", "Integer"}, {"Load", "Float"}}) {
    CDBColumn* c = t->FindOrCreateColumn(key, TRUE);
    c->SetType(type);
    c->SetSize(20);
  }
  ASSERT_TRUE(root.CreateExternal()) << plat::odbc::ErrorText();

  const SpreadsheetView sheet = ReadAsSpreadsheet("Sizes", "SELECT \"MEMORY\", \"LOAD\" FROM \"catalog.tab\" ORDER BY \"NAME\"");
  ASSERT_EQ(sheet.conciseTypes.size(), 2u);
  for (const SQLLEN type : sheet.conciseTypes) {
    EXPECT_THAT((std::vector<SQLLEN>{SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT, SQL_FLOAT, SQL_REAL, SQL_DOUBLE,
                                     SQL_BIGINT, SQL_TINYINT}),
                ::testing::Contains(type));
  }
  EXPECT_EQ(sheet.firstRow, (std::vector<double>{1099511627776.0, 0.5}));

  EXPECT_EQ(Isql("Sizes", "SELECT \"MEMORY\" FROM \"catalog.tab\" ORDER BY \"NAME\""),
            "1099511627776\n9223372036854775807\n2147483648\n");
  EXPECT_EQ(RunCommand("sqlite3 '" + UserDatabase("Sizes") + "' 'SELECT \"MEMORY\", typeof(\"MEMORY\") FROM \"catalog.tab\" ORDER BY 1'"),
            "2147483648|integer\n1099511627776|integer\n9223372036854775807|integer\n");
  const std::string script = folder_ + "/sizes.py";
  WriteFileBytes(script,
                 "import pyodbc\n"
                 "c = pyodbc.connect('DSN=Sizes')\n"
                 "print([int(v) for (v,) in c.execute('SELECT \"MEMORY\" FROM \"catalog.tab\" ORDER BY \"NAME\"')])\n"
                 "print(c.execute('SELECT SUM(\"MEMORY\"), COUNT(*) FROM \"catalog.tab\" WHERE \"NAME\" <> ?', 'b').fetchone())\n");
  EXPECT_EQ(RunCommand("/usr/bin/python3 '" + script + "'"),
            "[1099511627776, 9223372036854775808, 2147483648]\n(1101659111424, 2)\n");
  ASSERT_TRUE(ds->DeleteExternal());
}
