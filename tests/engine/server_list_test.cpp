/*
 * Tests reading and writing the tab-separated server list. Parse turns a file's bytes into
 * ServerRecords: it skips the first line as a header and drops comment, nameless, tabless and
 * duplicate lines. Format and WriteFile write the header plus one CRLF line of four fields per
 * server, storing passwords in protected form. Each test points XDG_CONFIG_HOME at a fresh
 * temporary folder, so the password key is new for that test, and restores the old value
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/cp932.h"
#include "platform/password_protection.h"
#include "platform/string_table.h"
#include "profiles/server_list_io.h"
#include "tests/support/test_env.h"

namespace server_list {
// Lets gtest print a ServerRecord in failure messages as its five fields separated by '|'; the
// password is printed as it is.
void PrintTo(const ServerRecord& s, std::ostream* os) {
  *os << "{" << s.name << "|" << s.share << "|" << s.account << "|" << s.password << "|" << s.unusablePasswordField
      << "}";
}
}  // namespace server_list

namespace {
using server_list::ServerRecord;

// The header line the writer emits; WriterLinesAndRoundTrip checks that it equals four
// string-table entries joined by tabs.
const std::string kHeader = "\x83\x54\x81\x5b\x83\x6f\x81\x5b\x96\xbc\t"  // サーバー名
                            "\x8b\xa4\x97\x4c\x96\xbc\t"                    // 共有名
                            "\x83\x41\x83\x4a\x83\x45\x83\x93\x83\x67\t"    // アカウント
                            "\x83\x70\x83\x58\x83\x8f\x81\x5b\x83\x68";     // パスワード
// Used in names, shares and file paths to check that a backslash-valued trail byte is neither a
// separator nor a line breaker.
const std::string kHyou = "\x95\x5c";  // 表: its trail byte is 0x5C

// Each test keeps its password key in a folder of its own.
class ServerListTest : public ::testing::Test {
 protected:
  // Keeps the old XDG_CONFIG_HOME, empty when it was unset, before replacing it, so TearDown can
  // put it back.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    UseNewKey();
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
  // Each call makes a new temporary folder, so a key made before the call is no longer the one in
  // use.
  static void UseNewKey() { setenv("XDG_CONFIG_HOME", testenv::MakeTempDir("servers-key").c_str(), 1); }
  std::string saved_;
};

// Builds a record with an empty unusablePasswordField; account and password default to empty,
// matching what the reader yields for missing trailing fields.
ServerRecord Server(std::string name, std::string share, std::string account = "", std::string password = "") {
  return ServerRecord{std::move(name), std::move(share), std::move(account), std::move(password), ""};
}

// The first line is always dropped as the header, even when it is empty. CRLF, CR CR LF and bare
// LF all end lines, Ctrl+Z ends the input, and fields past the fourth are ignored. Duplicate names
// are dropped ignoring case, but only single-byte letters fold: "AB\x83\x41" is dropped as the
// same as "ab\x83\x41", while "\x83\x41" and "\x83\x61" are both kept.
TEST_F(ServerListTest, ReaderRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<ServerRecord> servers;
  };
  const Case cases[] = {
      {"header only", kHeader + "\r\n", {}},
      {"header without line end", "anything", {}},
      {"empty first line", "\r\nA\t\\\\A\\s\r\n", {Server("A", "\\\\A\\s")}},
      {"CR LF", "h\r\nA\t\\\\A\\s\tu\tpw\r\nB\t\\\\B\\s\tv\tpx\r\n",
       {Server("A", "\\\\A\\s", "u", "pw"), Server("B", "\\\\B\\s", "v", "px")}},
      {"CR CR LF", "h\r\r\nA\t\\\\A\\s\tu\tpw\r\r\nB\t\\\\B\\s\tv\tpx\r\r\n",
       {Server("A", "\\\\A\\s", "u", "pw"), Server("B", "\\\\B\\s", "v", "px")}},
      {"LF only, last line unended", "h\nA\tsa\nB\tsb", {Server("A", "sa"), Server("B", "sb")}},
      {"line without TAB", "h\r\nA\r\nB\tsb\r\n", {Server("B", "sb")}},
      {"skipped names", "h\r\n\tnoname\r\n#B\tsb\r\nA\tsa\r\na\tsa2\r\n#C\r\n", {Server("A", "sa")}},
      {"missing trailing fields", "h\r\nA\tsa\r\nB\tsb\tu\r\nC\t\r\n",
       {Server("A", "sa"), Server("B", "sb", "u"), Server("C", "")}},
      {"Ctrl+Z ends the file", "h\r\nA\tsa\tu\tpw\x1a\r\nB\tsb\r\n", {Server("A", "sa", "u", "pw")}},
      {"fifth field ignored", "h\r\nA\tsa\tu\tpw\textra\tmore\r\n", {Server("A", "sa", "u", "pw")}},
      // 0x83 0x41 and 0x83 0x61 are two characters whose trail bytes look like "A" and "a".
      {"trail bytes are not folded", "h\r\n\x83\x41\tsa\r\n\x83\x61\tsb\r\nab\x83\x41\tsc\r\nAB\x83\x41\tsd\r\n",
       {Server("\x83\x41", "sa"), Server("\x83\x61", "sb"), Server("ab\x83\x41", "sc")}},
      {"code page 932 names", "h\r\n" + kHyou + "1\t\\\\" + kHyou + "1\\" + kHyou + "\r\n" + kHyou + "1\tdup\r\n",
       {Server(kHyou + "1", "\\\\" + kHyou + "1\\" + kHyou)}},
  };
  for (const Case& c : cases) {
    std::optional<server_list::ParseResult> r = server_list::Parse(c.bytes);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->servers, c.servers) << c.what;
  }
  // Empty input, or input starting with Ctrl+Z, yields no result at all, unlike a header-only
  // file, which yields an empty list.
  EXPECT_FALSE(server_list::Parse(""));
  EXPECT_FALSE(server_list::Parse("\x1ah\r\nA\tsa\r\n"));
}

TEST_F(ServerListTest, ReaderSkipsNamesThePageAlreadyHolds) {
  // The predicate stands for names the page already holds; "B" matches it ignoring case and is
  // skipped, while "A" is read.
  auto r = server_list::Parse("h\r\nA\tsa\r\nB\tsb\r\n", [](const std::string& n) { return plat::cp932::EqualsNoCase(n, "b"); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->servers, std::vector<ServerRecord>{Server("A", "sa")});
}

TEST_F(ServerListTest, WriterLinesAndRoundTrip) {
  // The header is the four string-table entries joined by tabs, so changing the string table
  // changes what every written list starts with.
  ASSERT_EQ(plat::LoadString(3) + "\t" + plat::LoadString(4) + "\t" + plat::LoadString(5) + "\t" + plat::LoadString(6),
            kHeader);
  std::vector<ServerRecord> servers = {Server("A", "\\\\A\\s", "u", "pw"), Server(kHyou, "\\\\" + kHyou + "\\x"),
                                       Server("C", "\\\\C\\s", "", "p2")};
  std::optional<std::string> bytes = server_list::Format(servers);
  ASSERT_TRUE(bytes);
  std::vector<std::string> lines;
  // Splits the output at CRLF; a last line without CRLF fails the ASSERT, so every line, header
  // included, must end with CRLF.
  for (std::size_t at = 0; at < bytes->size();) {
    std::size_t end = bytes->find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes->substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kHeader);
  for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
  EXPECT_EQ(lines[2], kHyou + "\t\\\\" + kHyou + "\\x\t\t");  // an empty password is an empty field
  // The password field is the protected form, never the password (whose two letters a random
  // protected form may well hold somewhere).
  const std::string stored = lines[1].substr(lines[1].rfind('\t') + 1);
  EXPECT_NE(stored, "pw");
  EXPECT_TRUE(plat::IsProtectedPassword(stored));

  // Reading the output back gives records equal to the input, passwords in plain text, and
  // plainPasswords false because every stored field was protected.
  std::optional<server_list::ParseResult> again = server_list::Parse(*bytes);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->servers, servers);
  EXPECT_FALSE(again->plainPasswords);
}

// A field without the protected marker is read as the password itself and flags plainPasswords;
// Format then protects it, so the plain text no longer appears.
TEST_F(ServerListTest, PlainPasswordIsReadAndProtectedOnSave) {
  auto r = server_list::Parse("h\r\nA\tsa\tu\tplain pw\r\nB\tsb\tv\t\r\n");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->plainPasswords);
  EXPECT_EQ(r->servers[0].password, "plain pw");
  std::optional<std::string> bytes = server_list::Format(r->servers);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->find("plain pw"), std::string::npos);
  auto again = server_list::Parse(*bytes);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->plainPasswords);
  EXPECT_EQ(again->servers, r->servers);

  EXPECT_FALSE(server_list::Parse("h\r\nB\tsb\tv\t\r\n")->plainPasswords);  // an empty field is no password
}

// A field protected with an earlier key, and a marked field that cannot be decoded, both give an
// empty password. Their raw text is kept in unusablePasswordField, and Format writes that text
// back byte for byte.
TEST_F(ServerListTest, FieldOfAnotherKeyIsKeptUnchangedAndNeverUsed) {
  std::optional<std::string> foreign = plat::ProtectPassword("theirs");
  ASSERT_TRUE(foreign);
  // Switching keys here makes the field made just above one of another key.
  UseNewKey();
  const std::string damaged = std::string(plat::kProtectedPasswordMarker) + "@@not base64";
  std::string file = kHeader + "\r\nA\tsa\tu\t" + *foreign + "\r\nB\tsb\tv\t" + damaged + "\r\nC\tsc\tw\tmine\r\n";
  auto r = server_list::Parse(file);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->servers.size(), 3u);
  EXPECT_EQ(r->servers[0].password, "");
  EXPECT_EQ(r->servers[0].unusablePasswordField, *foreign);
  EXPECT_EQ(r->servers[1].unusablePasswordField, damaged);
  std::optional<std::string> bytes = server_list::Format(r->servers);
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find("\tu\t" + *foreign + "\r\n"), std::string::npos);
  EXPECT_NE(bytes->find("\tv\t" + damaged + "\r\n"), std::string::npos);
  EXPECT_EQ(server_list::Parse(*bytes)->servers, r->servers);
}

// The path holds code page 932 bytes; the file on disk is named with their UTF-8 form, as the read
// at the next lines shows. A missing file, an empty file and a missing folder all fail.
TEST_F(ServerListTest, Files) {
  std::string dir = testenv::MakeTempDir("servers");
  std::string path = dir + "/" + kHyou + ".txt";  // a code page 932 path
  std::vector<ServerRecord> servers = {Server("A", "\\\\A\\s", "u", "pw")};
  ASSERT_TRUE(server_list::WriteFile(path, servers));
  std::string written = testenv::ReadFileBytes(dir + "/" + *plat::cp932::ToUtf8(kHyou) + ".txt");
  EXPECT_EQ(written.substr(0, kHeader.size() + 2), kHeader + "\r\n");
  auto r = server_list::ReadFile(path);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->servers, servers);

  EXPECT_FALSE(server_list::ReadFile(dir + "/missing.txt"));
  testenv::WriteFileBytes(dir + "/empty.txt", "");
  EXPECT_FALSE(server_list::ReadFile(dir + "/empty.txt"));
  EXPECT_FALSE(server_list::WriteFile(dir + "/no/such/folder.txt", servers));

  // A key that others can read is refused: the save fails and the old file stays.
  ASSERT_EQ(::chmod(plat::PasswordKeyPath().c_str(), 0644), 0);
  // Passwords are protected with the key whose mode was just made readable to others; the write is
  // refused before the old file is touched.
  EXPECT_FALSE(server_list::WriteFile(path, {Server("B", "\\\\B\\s", "u", "new")}));
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/" + *plat::cp932::ToUtf8(kHyou) + ".txt"), written);
}

// A new list holding a password (its own or one of another key) is its owner's alone; a list
// without one is made as any file; an existing file keeps its mode.
TEST_F(ServerListTest, ANewFileHoldingPasswordsIsCreatedForItsOwnerOnly) {
  // With umask 022, a file created with default permissions gets 0644, which sets it apart from
  // the 0600 given to lists holding passwords.
  const mode_t oldMask = ::umask(022);
  const std::string dir = testenv::MakeTempDir("servers-mode");
  // Returns the permission bits of the file, or 0 when stat fails.
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
  };
  ServerRecord foreign = Server("F", "\\\\F\\s", "u");
  foreign.unusablePasswordField = std::string(plat::kProtectedPasswordMarker) + "@@theirs";
  struct Case {
    const char* name;
    std::vector<ServerRecord> servers;
    mode_t expected;
  };
  const Case cases[] = {
      {"password", {Server("A", "\\\\A\\s"), Server("B", "\\\\B\\s", "u", "pw")}, 0600},
      {"foreign", {foreign}, 0600},
      {"none", {Server("A", "\\\\A\\s", "u")}, 0644},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name + ".txt";
    ASSERT_TRUE(server_list::WriteFile(path, c.servers)) << c.name;
    EXPECT_EQ(mode(path), c.expected) << c.name;
  }
  // none.txt was created 0644 without passwords. Writing a password into it keeps 0644, and after
  // a chmod to 0600 a write without passwords keeps 0600, so only new files get a chosen mode.
  const std::string kept = dir + "/none.txt";
  ASSERT_TRUE(server_list::WriteFile(kept, {Server("A", "\\\\A\\s", "u", "pw")}));
  EXPECT_EQ(mode(kept), 0644u) << "an existing file keeps its mode";
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  ASSERT_TRUE(server_list::WriteFile(kept, {Server("A", "\\\\A\\s", "u")}));
  EXPECT_EQ(mode(kept), 0600u);
  ::umask(oldMask);
}

// Tab, CR and LF break a line; a backslash, or a trail byte equal to one, does not. A skipped name
// is empty or starts with '#', while '#' later in a name keeps it.
TEST_F(ServerListTest, TextsThatBreakALine) {
  for (const char* bad : {"a\tb", "a\rb", "a\n", "\t"}) EXPECT_TRUE(server_list::BreaksLine(bad)) << bad;
  for (const char* good : {"", "a b", "\\\\srv\\share"}) EXPECT_FALSE(server_list::BreaksLine(good)) << good;
  EXPECT_FALSE(server_list::BreaksLine(kHyou));
  for (const char* skipped : {"", "#", "#srv"}) EXPECT_TRUE(server_list::IsSkippedName(skipped));
  EXPECT_FALSE(server_list::IsSkippedName("s#"));
}
}  // namespace
