// The unattended database run through the launcher: "ostrel2 -p <task> -a -e" with a console
// task file that names only a database profile builds the table, registers a data source that
// isql queries, and closes with 2; a run that fails closes with 3 and says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "database/db_config.h"
#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "resources/resource_ids.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::string_literals;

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

// A message as standard error tells it: on one line, without trailing blanks.
std::string Text(unsigned id, const std::vector<plat::MessageArg>& args) {
  std::string text = plat::cp932::ToUtf8Lossy(plat::FormatMessage(plat::LoadString(id), args));
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Every line of out, none ending with a blank.
void ExpectNoTrailingBlanks(const std::string& out) {
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_TRUE(end == start || out[end - 1] != ' ') << out.substr(start, end - start);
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
                       const std::string& outputDir = "", const std::string& table = "catalog.tab") {
    plat::IniFile profile;
    profile.Set("Column", "Col1", "Name");
    profile.Set("Column", "Col2", "Memory");
    profile.Set("Name", "DataType", "Char");
    profile.Set("Memory", "DataType", "Integer");
    profile.Set("DB", "InputDir", inputDir);
    profile.Set("DB", "InputFile", "catalog.ini");
    profile.Set("DB", "CatalogType", "0");
    profile.Set("DB", "OutputDir", outputDir.empty() ? root + "/out" : outputDir);
    profile.Set("DB", "OutputFile", table);
    profile.Set("DB", "DSN", dsn);
    EXPECT_TRUE(profile.Save(ProfilePath()));
    plat::IniFile task;
    task.Set("Console", "DatabaseProfile", "\"" + ProfilePath() + "\"");
    EXPECT_TRUE(task.Save(root + "/db.vrj"));
    return root + "/db.vrj";
  }
  std::string ProfilePath() const { return root + "/InvConsole.ini"; }
  // isql in a UTF-8 locale, as a user of the data source runs it (names in UTF-8).
  std::string Query(const std::string& dsn, const std::string& sql) {
    std::string rows;
    RunCommand("LANG=C.UTF-8 LC_ALL=C.UTF-8 isql -b -d'|' '" + dsn + "'", rows, sql + "\n");
    return rows;
  }
  // The same through pyodbc (Debian's python3-pyodbc): the rows, a line each, fields joined by '|'.
  std::string PyQuery(const std::string& dsn, const std::string& sql) {
    const std::string script = root + "/query.py";
    WriteFileBytes(script,
                   "import sys, pyodbc\n"
                   "c = pyodbc.connect('DSN=' + sys.argv[1])\n"
                   "for r in c.execute(sys.argv[2]).fetchall():\n"
                   "    print('|'.join('' if v is None else str(v) for v in r))\n");
    std::string rows;
    RunCommand("LANG=C.UTF-8 /usr/bin/python3 '" + script + "' '" + dsn + "' \"$(cat <<'SQL'\n" + sql + "\nSQL\n)\"", rows);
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
  EXPECT_THAT(out, HasSubstr(Text(207, {std::string("InvConsole")})));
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
    std::string bytes;  // srv4/catalog.ini ("link": a broken link, "mode 000": no access, "fifo": a named pipe)
    int exit;
    unsigned told;       // the message id about the file, 0 for none
    std::string name;    // NAME of the file's row (Memory=9), "-" for no row
    std::string like;    // a LIKE pattern that finds it
  } cases[] = {
      {"broken link", "link", 3, 51083, "-", ""},
      {"mode 000", "mode 000", 3, 51083, "-", ""},
      {"named pipe", "fifo", 3, 51083, "-", ""},
      {"empty", "", 2, 51084, "-", ""},
      {"no inventory", "not an inventory file\r\n", 2, 51085, "-", ""},
      {"UTF-8 mark", "\xEF\xBB\xBF[C]\r\nName=" + nagoya + "\r\nMemory=9\r\n", 2, 0, nagoya, "名古%"},
      {"UTF-16LE mark", utf16le, 2, 0, nagoya, "名古%"},
      {"bytes that are no code page 932", "[C]\r\nName=A\x81 B\r\nMemory=9\r\n", 2, 51086, "A? B", "A%B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = root + "/in/srv4/catalog.ini";
    fs::remove_all(root + "/in/srv4");
    fs::create_directories(root + "/in/srv4");
    if (c.bytes == "link") {
      fs::create_symlink(root + "/nowhere.ini", file);
    } else if (c.bytes == "fifo") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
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
      std::string reason = c.bytes == "fifo" ? plat::LoadString(IDS_NOT_REGULAR_FILE) : FormatSystemError(error);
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

// Inventory files as Linux tools and Windows tools write them, in one run: every PC's row, every
// value as its writer meant it, or a word about each one that is not; the run still ends with 2.
TEST_F(DatabaseConsoleRunTest, EveryInventoryFileIsReadAsItsWriterMeantIt) {
  auto cp932 = [](const std::string& utf8) { return testenv::Cp932(utf8); };
  auto utf16 = [](const std::string& utf8, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += n;
      const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
      out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  auto lines = [](const std::string& name, const std::string& memory, const std::string& eol) {
    return "[C]" + eol + "Name=" + name + eol + "Memory=" + memory + eol;
  };
  const std::string tokyo = "東京", nagoya = "名古屋", osaka = "大阪";
  const std::string utf8 = "UTF-8";
  struct Told {
    unsigned id;                         // a message about the file
    std::vector<plat::MessageArg> more;  // its arguments after the path
  };
  // Mostly Japanese, as software lists and notes are: 450 kanji and kana.
  std::string longJapanese;
  while (longJapanese.size() < 450 * 3) longJapanese += "資産台帳一丁目の管理表";
  longJapanese.resize(450 * 3);
  struct Case {
    const char* folder;
    std::string bytes;
    std::string row;         // NAME|MEMORY of its row, "" for no row
    std::vector<Told> told;  // none: the file is not named
    std::string pyRow = "";  // pyodbc's row where MEMORY, a float there, is not row's with ".0"
  } cases[] = {
      {"CP932_CRLF", cp932(lines(tokyo, "11", "\r\n")), tokyo + "|11", {}},
      {"CP932_LF", cp932(lines(tokyo, "12", "\n")), tokyo + "|12", {}},
      {"CP932_CR", cp932(lines(tokyo, "13", "\r")), tokyo + "|13", {}},
      {"UTF8_MARK", "\xEF\xBB\xBF" + lines(nagoya, "14", "\r\n"), nagoya + "|14", {}},
      {"UTF8_LF", lines(tokyo, "15", "\n"), tokyo + "|15", {{51091, {std::string("UTF-8")}}}},
      {"UTF8_CR", lines(nagoya, "16", "\r"), nagoya + "|16", {{51091, {std::string("UTF-8")}}}},
      {"UTF16LE_MARK", "\xFF\xFE" + utf16(lines(osaka, "17", "\r\n"), false), osaka + "|17", {}},
      {"UTF16BE_MARK", "\xFE\xFF" + utf16(lines(osaka, "18", "\r\n"), true), osaka + "|18", {}},
      {"UTF16LE", utf16(lines(osaka, "19", "\r\n"), false), osaka + "|19", {{51091, {std::string("UTF-16LE")}}}},
      {"UTF16BE", utf16(lines(osaka, "20", "\n"), true), osaka + "|20", {{51091, {std::string("UTF-16BE")}}}},
      {"HEADER_ONLY", "[C]\r\n", "", {{51093, {}}}},
      {"NO_KEY", "[C]\r\nOther=1\r\n", "", {{51093, {}}}},
      {"ZERO_BYTE", "[C]\r\nName=ze\0ro\r\nMemory=21\r\n"s, "zero|21", {{51092, {std::string("Name")}}}},
      {"ZERO_LINE", "[C]\r\nName=z\r\n\0\0\r\nMemory=22\r\n"s, "z|22", {}},
      {"MEMORY_TEXT", "[C]\r\nName=mb\r\nMemory=512MB\r\n", "mb|", {{51094, {std::string("Memory"), std::string("512MB")}}}},
      {"MEMORY_BLANKS", "[C]\r\nName=blanks\r\nMemory=\" 23 \"\r\n", "blanks|23", {}},
      // Half-width katakana in code page 932 whose bytes also form valid UTF-8: code page 932,
      // told with both readings where the UTF-8 one is a letter a writer may have meant (ýċ@,
      // Ŷ, ð), not where it is of a script no inventory holds (ﾏｷ: Ϸ).
      {"HALFKANA_TESUTOKI", cp932(lines("ﾃｽﾄ機", "31", "\r\n")), "ﾃｽﾄ機|31",
       {{51161, {}}, {51162, {std::string("Name"), cp932("ﾃｽﾄ機"), std::string("U+00FDU+010B@")}}}},
      {"HALFKANA_NAKA", cp932(lines("ﾅｶ", "32", "\r\n")), "ﾅｶ|32",
       {{51161, {}}, {51162, {std::string("Name"), cp932("ﾅｶ"), std::string("U+0176")}}}},
      {"HALFKANA_TE", cp932(lines("ﾃｰ", "33", "\r\n")), "ﾃｰ|33",
       {{51161, {}}, {51162, {std::string("Name"), cp932("ﾃｰ"), std::string("U+00F0")}}}},
      {"HALFKANA_MAKI", cp932(lines("ﾏｷ", "34", "\r\n")), "ﾏｷ|34", {}},
      // A kanji pair whose bytes are valid UTF-8 of no inventory's script and an ASCII letter.
      {"KANJI_PAIR", cp932(lines("鈴木遙子", "30", "\r\n")), "鈴木遙子|30", {}},
      // UTF-8 with one damaged byte: UTF-8 still, the byte replaced and told with its key.
      {"UTF8_DAMAGED", lines(osaka + "PC", "35", "\r\n") + "Site=\xFF\r\n", osaka + "PC|35",
       {{51091, {utf8}}, {51098, {std::string("Site")}}}},
      // UTF-16 without a mark whose first line is Japanese.
      {"UTF16LE_JP_HEADER", utf16("[資産台帳]\r\nName=" + osaka + "\r\nMemory=36\r\n", false), osaka + "|36",
       {{51091, {std::string("UTF-16LE")}}}},
      {"UTF16BE_JP_COMMENT", utf16(";資産\r\n[C]\r\nName=" + osaka + "\r\nMemory=37\r\n", true), osaka + "|37",
       {{51091, {std::string("UTF-16BE")}}}},
      // UTF-16 without a mark that is mostly Japanese (a Japanese key, names of 40 kanji and kana
      // as isql shows them whole, notes of 450 and 900).
      {"UTF16LE_LONG_JP", utf16("[C]\r\nName=" + longJapanese.substr(0, 120) + "\r\n備考=" + longJapanese + longJapanese +
                                    "\r\nMemory=38\r\n", false),
       longJapanese.substr(0, 120) + "|38", {{51091, {std::string("UTF-16LE")}}}},
      {"UTF16BE_LONG_JP", utf16("[C]\nName=" + longJapanese.substr(0, 120) + "\nNote=" + longJapanese + "\nMemory=39\n", true),
       longJapanese.substr(0, 120) + "|39", {{51091, {std::string("UTF-16BE")}}}},
      // UTF-8 whose only text beyond ASCII is Latin: UTF-8, each letter with no code page 932
      // form replaced and told with its key.
      {"LATIN_CAFE", lines("Café", "41", "\r\n"), "Caf?|41", {{51091, {utf8}}, {51098, {std::string("Name")}}}},
      {"LATIN_MULLER", lines("Müller", "42", "\n"), "M?ller|42", {{51091, {utf8}}, {51098, {std::string("Name")}}}},
      {"LATIN_ZOE", lines("Zoë Ñandú", "43", "\r\n"), "Zo? ?and?|43", {{51091, {utf8}}, {51098, {std::string("Name")}}}},
      // Half-width katakana beside an ASCII word, valid UTF-8 ("ŶPC"): code page 932, told.
      {"HALFKANA_PC", cp932(lines("ﾅｶPC", "44", "\r\n")), "ﾅｶPC|44",
       {{51161, {}}, {51162, {std::string("Name"), cp932("ﾅｶPC"), std::string("U+0176PC")}}}},
      // UTF-8 whose only text beyond ASCII is a sign apart from words.
      {"UTF8_SIGN", lines("© 2024 Contoso", "46", "\r\n"), "? 2024 Contoso|46",
       {{51091, {utf8}}, {51098, {std::string("Name")}}}},
      // A look-alike is told with its key.
      {"UTF8_LOOKALIKE", lines("10〜20", "47", "\r\n"), "10～20|47",
       {{51091, {utf8}}, {51167, {std::string("Name"), "U+301C (" + cp932("～") + ")"}}}},
      // Unmarked UTF-16 whose note runs over lines without "=".
      {"UTF16LE_NOTE", utf16("[C]\r\nName=" + osaka + "\r\nNote=first\r\nline two\r\nline three\r\nline four\r\n"
                             "line five\r\nline six\r\nMemory=48\r\n", false),
       osaka + "|48", {{51091, {std::string("UTF-16LE")}}}},
      // A broken UTF-8 sequence is one replacement.
      {"UTF8_CUT", lines(osaka + "\xE5\xA4" + "PC", "45", "\r\n"), osaka + "?PC|45",
       {{51091, {utf8}}, {51098, {std::string("Name")}}}},
      // Sizes in bytes beyond 32 bits; beyond 2^53 a float (pyodbc, a spreadsheet) rounds, told.
      {"INT_2_31", lines("big", "2147483648", "\r\n"), "big|2147483648", {}},
      {"INT_2_63", lines("huge", "9223372036854775807", "\r\n"), "huge|9223372036854775807",
       {{51163, {std::string("Memory"), std::string("9223372036854775807")}}}, "huge|9.223372036854776e+18"},
      {"INT_MIN", lines("least", "-9223372036854775808", "\r\n"), "least|-9223372036854775808",
       {{51164, {std::string("Memory"), std::string("-9223372036854775808")}}}, "least|-9.223372036854776e+18"},
      {"INT_TOO_LARGE", lines("over", "9223372036854775808", "\r\n"), "over|",
       {{51165, {std::string("Memory"), std::string("9223372036854775808")}}}},
      {"INT_TOO_SMALL", lines("under", "-9223372036854775809", "\r\n"), "under|",
       {{51166, {std::string("Memory"), std::string("-9223372036854775809")}}}},
  };
  for (const Case& c : cases) {
    fs::create_directories(root + "/in/" + c.folder);
    WriteFileBytes(root + "/in/" + c.folder + "/catalog.ini", c.bytes);
  }
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), 2) << out;
  ExpectNoTrailingBlanks(out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string file = root + "/in/" + c.folder + "/catalog.ini";
    const std::string where = " FROM \"catalog.tab\" WHERE \"UNIQUEKEY\" LIKE '%/" + std::string(c.folder) + "'";
    const std::string row = c.row.empty() ? "" : c.row + "\n";
    EXPECT_EQ(Query("InvConsole", "SELECT \"NAME\", \"MEMORY\"" + where), row);
    // pyodbc takes the Integer column as a float, as a spreadsheet does.
    const std::string pyRow = !c.pyRow.empty() ? c.pyRow + "\n" : c.row.empty() || c.row.back() == '|' ? row : c.row + ".0\n";
    EXPECT_EQ(PyQuery("InvConsole", "SELECT \"NAME\", \"MEMORY\"" + where), pyRow);
    if (c.told.empty()) {
      EXPECT_THAT(out, Not(HasSubstr(file))) << out;
    }
    for (const Told& told : c.told) {
      std::vector<plat::MessageArg> args{file};
      args.insert(args.end(), told.more.begin(), told.more.end());
      EXPECT_THAT(out, HasSubstr("ostrel2: " + Text(told.id, args) + "\n")) << out;
    }
  }
  // A text in an Integer column counts in no comparison; the other PCs' memory does.
  EXPECT_EQ(Query("InvConsole", "SELECT COUNT(*) FROM \"catalog.tab\" WHERE \"MEMORY\" BETWEEN 100 AND 9999"), "3\n");
  EXPECT_EQ(PyQuery("InvConsole", "SELECT COUNT(*) FROM \"catalog.tab\" WHERE \"MEMORY\" BETWEEN 100 AND 9999"), "3\n");
  EXPECT_EQ(PyQuery("InvConsole", "SELECT \"NAME\" FROM \"catalog.tab\" WHERE \"MEMORY\" IN (15, 16, 19) ORDER BY \"MEMORY\""),
            tokyo + "\n" + nagoya + "\n" + osaka + "\n");
  EXPECT_EQ(PyQuery("InvConsole", "SELECT \"NAME\", \"MEMORY\" FROM \"catalog.tab\" WHERE \"MEMORY\" IS NULL ORDER BY 1"),
            "mb|\nover|\nunder|\n");
}

// A data source named in Japanese is reachable by that name: odbc.ini holds it in UTF-8, as isql
// and pyodbc pass it; an entry an earlier version wrote in code page 932 gives way to it, and the
// catalog deletes the data source by its name.
TEST_F(DatabaseConsoleRunTest, JapaneseDataSourceNameConnectsByItsName) {
  const std::string name = "名古屋DB";
  const std::string odbcIni = std::getenv("ODBCINI");
  const std::string oldDatabase = root + "/old.sqlite3";
  WriteFileBytes(oldDatabase, "");
  WriteFileBytes(odbcIni, "[" + testenv::Cp932(name) + "]\nDriver=" + plat::odbc::kTextDriverName +
                              "\nDatabase=" + oldDatabase + "\n");
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/in", testenv::Cp932(name)), out), 2) << out;
  const std::string ini = ReadFileBytes(odbcIni);
  EXPECT_THAT(ini, HasSubstr("[" + name + "]\n"));
  EXPECT_THAT(ini, Not(HasSubstr(testenv::Cp932(name)))) << ini;
  EXPECT_EQ(Query(name, "SELECT COUNT(*) FROM \"catalog.tab\""), "3\n");
  EXPECT_EQ(PyQuery(name, "SELECT SUM(\"MEMORY\") FROM \"catalog.tab\""), "3072\n");
  std::string listed;
  RunCommand("odbcinst -q -s", listed);
  EXPECT_THAT(listed, HasSubstr("[" + name + "]\n"));
  // Added again: replaced under the same name.
  EXPECT_EQ(RunConsole(TaskFile(root + "/in", testenv::Cp932(name)), out), 2) << out;
  EXPECT_EQ(Query(name, "SELECT COUNT(*) FROM \"catalog.tab\""), "3\n");

  CDBSys user;
  user.SetSystem(FALSE);
  ASSERT_TRUE(user.LoadChildren());
  ASSERT_EQ(user.GetChildCount(), 1);
  CDBConfig* ds = user.GetChild(0);
  EXPECT_EQ(ds->GetName(), testenv::Cp932(name));
  ds->LoadAll();
  EXPECT_TRUE(ds->DeleteExternal()) << plat::odbc::ErrorText();
  EXPECT_FALSE(plat::odbc::DataSourceExists(false, testenv::Cp932(name)));
  EXPECT_THAT(ReadFileBytes(odbcIni), Not(HasSubstr(name)));
}

// A table file named as the driver's name invites (.txt, .csv) is served like .tab; a name the
// driver cannot serve is refused before anything is written, with the reason.
TEST_F(DatabaseConsoleRunTest, TableNamesTheDataSourceServes) {
  std::string out;
  for (const char* table : {"inv.txt", "inv.csv", "catalog.tab"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(RunConsole(TaskFile(root + "/in", "InvConsole", "", table), out), 2) << out;
    EXPECT_EQ(Query("InvConsole", std::string("SELECT COUNT(*) FROM \"") + table + "\""), "3\n");
  }
  // The data source serves all three tables of its folder.
  EXPECT_EQ(Query("InvConsole", "SELECT COUNT(*) FROM \"inv.txt\" JOIN \"inv.csv\" USING (\"UNIQUEKEY\")"), "3\n");
  for (const char* table : {"inventory", "inv.", ".tab", "Schema.ini"}) {
    SCOPED_TRACE(table);
    const std::string schema = ReadFileBytes(root + "/out/Schema.ini");
    EXPECT_EQ(RunConsole(TaskFile(root + "/in", "InvConsole", "", table), out), 3) << out;
    EXPECT_THAT(out, HasSubstr(Text(51030, {}) + " " + Text(51095, {std::string(table)}) + "\n"));
    ExpectNoTrailingBlanks(out);
    EXPECT_FALSE(fs::exists(root + "/out/inventory"));
    EXPECT_EQ(ReadFileBytes(root + "/out/Schema.ini"), schema);
  }
}

// A data source name ODBC refuses is told with the name and the character, before anything is
// written.
TEST_F(DatabaseConsoleRunTest, RefusedDataSourceNameIsToldWithItsCharacter) {
  for (const std::string& bad : {std::string("Inv;DB"), std::string("Inv]DB"), std::string("Inv\\DB")}) {
    SCOPED_TRACE(bad);
    std::string out;
    EXPECT_EQ(RunConsole(TaskFile(root + "/in", bad), out), 3) << out;
    const std::string refused = bad.substr(3, 1);
    EXPECT_THAT(out, HasSubstr(Text(51030, {}) + " " +
                               Text(51096, {bad, refused, std::string(plat::odbc::kInvalidDsnChars)}) + "\n"));
    EXPECT_THAT(out, Not(HasSubstr("Schema.ini")));
    EXPECT_FALSE(fs::exists(root + "/out"));
  }
  // Longer than odbc.ini takes (32 bytes of UTF-8: 11 kanji are 33): refused in Japanese, naming
  // the limit, before anything is written.
  {
    const std::string longName = testenv::Cp932("資産台帳管理用在庫一覧");
    std::string out;
    EXPECT_EQ(RunConsole(TaskFile(root + "/in", longName), out), 3) << out;
    EXPECT_THAT(out, HasSubstr(Text(51030, {}) + " " + Text(51099, {longName, std::int64_t{32}, std::int64_t{10}}) + "\n"));
    EXPECT_FALSE(fs::exists(root + "/out"));
  }
  // A trail byte 0x5C is no backslash: the name is taken, in UTF-8.
  const std::string table = "表";
  std::string out;
  EXPECT_EQ(RunConsole(TaskFile(root + "/in", testenv::Cp932(table)), out), 2) << out;
  EXPECT_EQ(Query(table, "SELECT COUNT(*) FROM \"catalog.tab\""), "3\n");
}

// A failure's message puts the real reason first on one line; a profile without an input folder
// is named.
TEST_F(DatabaseConsoleRunTest, FailureMessagesPutTheReasonFirst) {
  std::string out;
  WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini", "");
  EXPECT_EQ(RunConsole(TaskFile(root + "/in"), out), 3) << out;
  EXPECT_THAT(out, HasSubstr("ostrel2: " + Text(51030, {}) + " " +
                             Text(51090, {std::string(plat::odbc::kTextDriverName)}) + "\n"));
  EXPECT_THAT(out, Not(HasSubstr("[82]")));
  ExpectNoTrailingBlanks(out);
  SetUp();

  // odbc.ini cannot be written: its path and why, on the headline's line.
  WriteFileBytes(root + "/file", "");
  const std::string task = TaskFile(root + "/in");
  EXPECT_EQ(RunCommand("ODBCINI='" + root + "/file/odbc.ini' xvfb-run -a timeout -k 5 180 '" + Bin("ostrel2") +
                           "' -p '" + task + "' -a -e",
                       out),
            3) << out;
  EXPECT_THAT(out, HasSubstr("ostrel2: " + Text(51030, {}) + " cannot write the data source InvConsole to odbc.ini ("));
  EXPECT_THAT(out, Not(HasSubstr("[82]")));
  ExpectNoTrailingBlanks(out);

  WriteFileBytes(ProfilePath(), "");
  EXPECT_EQ(RunConsole(task, out), 3) << out;
  EXPECT_THAT(out, HasSubstr("ostrel2: " + Text(51030, {}) + " " + Text(51097, {ProfilePath()}) + "\n"));
  ExpectNoTrailingBlanks(out);
}
}  // namespace
