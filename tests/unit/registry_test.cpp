/*
 * Tests the file-backed registry. Each root is one text file, registry.txt, which Key operations
 * read and write, and the tests compare its exact bytes. The tests cover name case rules,
 * deletions, damaged files, sharing between processes, and batched commits. SetUp empties the
 * current-user root folder and points the local-machine root at a fresh temporary folder through
 * an environment variable, so no test sees another test's data. InChild and fork let a second
 * process act on the same files.
 */
#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_env.h"

namespace {
using namespace plat::reg;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

const char kNihon[] = "\x93\xfa\x96\x7b";  // 日本 in code page 932
// This header is the first line of every file the registry writes, and each expected file below
// starts with it.
const std::string kHeader = "varnel-registry 1\n";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the whole folder means the first write in each test creates the file anew.
    std::filesystem::remove_all(RootDir(Root::CurrentUser));
    machineDir_ = testenv::MakeTempDir("hklm") + "/registry";
    // The overwrite flag of 1 replaces a value left by an earlier test.
    setenv(kMachineRegistryDirEnv, machineDir_.c_str(), 1);
  }
  static std::string UserFile() { return RootDir(Root::CurrentUser) + "/registry.txt"; }
  std::string machineDir_;
};

// Runs f in a child process and returns its exit code.
template <class F>
int InChild(F f) {
  // _exit skips atexit handlers and static destructors, so the child does not run the test
  // framework's shutdown a second time. Only the low eight bits of f's result survive as the exit
  // status.
  pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal yields 255, which no caller treats as success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST_F(RegistryTest, WritesExpectedBytes) {
  Key key;
  ASSERT_EQ(key.Create(Root::CurrentUser, "Software\\Brontel\\Console"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("Name", kNihon), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("", "a b%\n"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Count", 4294967295u), ERROR_SUCCESS);
  Key other;
  ASSERT_EQ(other.Create(Root::CurrentUser, "Software\\Other"), ERROR_SUCCESS);
  // The file has one K line per key, in creation order with parents first. A bare K is the root,
  // and each ' :' adds one name. Value lines follow the line of their key. The value named ""
  // shows an empty name between its colons. Its space, percent sign and newline are written as
  // %20, %25 and %0A, so each value stays on one line. The D line holds the largest 32-bit value
  // in decimal.
  EXPECT_EQ(ReadFileBytes(UserFile()), kHeader +
                                           "K\n"
                                           "K :Software\n"
                                           "K :Software :Brontel\n"
                                           "K :Software :Brontel :Console\n"
                                           "S :Name :\x93\xfa\x96\x7b\n"
                                           "S : :a%20b%25%0A\n"
                                           "D :Count 4294967295\n"
                                           "K :Software :Other\n"
                                           "end\n");
  struct stat st {};
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ReadsAHandWrittenFile) {
  std::filesystem::create_directories(RootDir(Root::CurrentUser));
  // %3A decodes to ':', so a colon inside a value cannot be taken for the separator.
  WriteFileBytes(UserFile(), kHeader + "K\nK :A\nS :s :x%3Ay\nD :d 7\nK :A :\x95\x5c\nend\n");
  Key key;
  // Opening 'a' finds key 'A', because names compare ignoring case.
  ASSERT_EQ(key.Open(Root::CurrentUser, "a"), ERROR_SUCCESS);
  std::string s;
  DWORD d = 0;
  EXPECT_EQ(key.QueryString("S", s), ERROR_SUCCESS);
  EXPECT_EQ(s, "x:y");
  EXPECT_EQ(key.QueryDword("D", d), ERROR_SUCCESS);
  EXPECT_EQ(d, 7u);
  // A second byte 0x5C inside a name is no separator.
  EXPECT_EQ(key.SubKeyNames(), std::vector<std::string>{"\x95\x5c"});
  Key sub;
  EXPECT_EQ(sub.Open(Root::CurrentUser, "A\\\x95\x5c"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NamesIgnoreCaseKeepCaseAndEnumerateInCreationOrder) {
  Key key;
  ASSERT_EQ(key.Create(Root::CurrentUser, "Soft\\Zeta"), ERROR_SUCCESS);
  Key alpha;
  ASSERT_EQ(alpha.Create(Root::CurrentUser, "SOFT\\alpha"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("Second", "1"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("first", "2"), ERROR_SUCCESS);
  // Soft and SOFT are one key. Setting SECOND overwrites Second in place, keeping the first
  // spelling and the first position.
  ASSERT_EQ(key.SetString("SECOND", "3"), ERROR_SUCCESS);

  Key parent;
  ASSERT_EQ(parent.Open(Root::CurrentUser, "soft"), ERROR_SUCCESS);
  std::string name;
  // EnumKey returns children in creation order rather than sorted, and it returns
  // ERROR_NO_MORE_ITEMS past the last child.
  EXPECT_EQ(parent.EnumKey(0, name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Zeta");
  EXPECT_EQ(parent.EnumKey(1, name), ERROR_SUCCESS);
  EXPECT_EQ(name, "alpha");
  EXPECT_EQ(parent.EnumKey(2, name), ERROR_NO_MORE_ITEMS);
  // Only two value names are listed, because SECOND replaced Second rather than adding a third.
  EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"Second", "first"}));
  EXPECT_EQ(key.EnumValue(2, name), ERROR_NO_MORE_ITEMS);
  std::string value;
  EXPECT_EQ(key.QueryString("second", value), ERROR_SUCCESS);
  EXPECT_EQ(value, "3");
  Key same;
  EXPECT_EQ(same.Open(Root::CurrentUser, "soft\\ZETA"), ERROR_SUCCESS);
  // A failed Open leaves the Key closed, even though it was open before.
  EXPECT_EQ(same.Open(Root::CurrentUser, "soft\\missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(same.IsOpen());
}

TEST_F(RegistryTest, SizesAndTypesAreCountedAsWindowsDoes) {
  Key key;
  ASSERT_EQ(key.Create(Root::CurrentUser, "K"), ERROR_SUCCESS);
  key.SetString("abc", "abc");
  key.SetString("empty", "");
  key.SetString("jp", kNihon);
  key.SetDword("n", 5);
  // String sizes include the terminating zero, so "abc" counts 4, "" counts 1 and the four-byte
  // kNihon counts 5. A DWORD counts 4.
  struct { const char* name; ValueType type; DWORD size; } cases[] = {
      {"abc", ValueType::String, 4}, {"empty", ValueType::String, 1},
      {"jp", ValueType::String, 5},  {"n", ValueType::Dword, 4}};
  for (auto& c : cases) {
    ValueType type = ValueType::None;
    DWORD size = 0;
    EXPECT_EQ(key.QueryType(c.name, type, size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
  std::string s;
  DWORD d = 0;
  ValueType type;
  DWORD size;
  // Reading a value as the other type fails rather than converting it.
  EXPECT_EQ(key.QueryString("n", s), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key.QueryDword("abc", d), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key.QueryType("none", type, size), ERROR_FILE_NOT_FOUND);
  // Deletion ignores case as well, and a second delete finds nothing.
  EXPECT_EQ(key.DeleteValue("ABC"), ERROR_SUCCESS);
  EXPECT_EQ(key.DeleteValue("abc"), ERROR_FILE_NOT_FOUND);
  Key closed;
  // A Key that was never opened reports an invalid handle.
  EXPECT_EQ(closed.QueryString("x", s), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeletesKeysAndTrees) {
  Key top;
  ASSERT_EQ(top.Create(Root::CurrentUser, "T"), ERROR_SUCCESS);
  Key leaf;
  ASSERT_EQ(leaf.Create(Root::CurrentUser, "T\\A\\Leaf"), ERROR_SUCCESS);
  ASSERT_EQ(leaf.SetDword("v", 1), ERROR_SUCCESS);
  Key b;
  ASSERT_EQ(b.Create(Root::CurrentUser, "T\\B"), ERROR_SUCCESS);
  top.SetString("keep", "1");

  // DeleteSubKey removes only a key without subkeys, and A still holds Leaf.
  EXPECT_EQ(top.DeleteSubKey("a"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(top.DeleteSubKey("missing"), ERROR_FILE_NOT_FOUND);
  // A backslash path reaches a deeper key, matched ignoring case.
  EXPECT_EQ(top.DeleteSubKey("A\\LEAF"), ERROR_SUCCESS);
  // The handle still open on the removed key reports it deleted instead of recreating it.
  EXPECT_EQ(leaf.SetDword("v", 2), ERROR_KEY_DELETED);
  // An empty name deletes the handle's own key. Afterwards the file shows only T, its value, and
  // the now-empty A.
  EXPECT_EQ(b.DeleteSubKey(""), ERROR_SUCCESS);  // the key itself
  EXPECT_EQ(ReadFileBytes(UserFile()), kHeader + "K\nK :T\nS :keep :1\nK :T :A\nend\n");

  ASSERT_EQ(leaf.Create(Root::CurrentUser, "T\\A\\X\\Y"), ERROR_SUCCESS);
  // DeleteTree removes a key together with all its descendants, so a second call finds nothing.
  EXPECT_EQ(top.DeleteTree("a"), ERROR_SUCCESS);
  EXPECT_EQ(top.DeleteTree("a"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFileBytes(UserFile()), kHeader + "K\nK :T\nS :keep :1\nend\n");
  ASSERT_EQ(b.Create(Root::CurrentUser, "T\\C"), ERROR_SUCCESS);
  // With an empty name, DeleteTree clears both the values and the subkeys below T, but T itself
  // stays.
  EXPECT_EQ(top.DeleteTree(""), ERROR_SUCCESS);  // everything below, the key stays
  EXPECT_EQ(ReadFileBytes(UserFile()), kHeader + "K\nK :T\nend\n");

  Key root;
  ASSERT_EQ(root.Open(Root::CurrentUser, ""), ERROR_SUCCESS);
  // The root key itself cannot be deleted.
  EXPECT_EQ(root.DeleteSubKey(""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, DamagedFileReadsEmptyAndIsKeptAside) {
  // Each case breaks one rule of the format. In order: no header, no end line, a bad % escape, a
  // value before any key, a DWORD one past 4294967295, an unknown line tag, and a line after end.
  const std::string damaged[] = {
      std::string("\x00\xff garbage", 10),
      kHeader + "K\nK :A\n",                 // cut short, no end line
      kHeader + "K\nK :A\nS :x :%Z1\nend\n",  // bad escape
      kHeader + "S :x :y\nend\n",             // value outside a key
      kHeader + "K\nK :A\nD :n 4294967296\nend\n",
      kHeader + "K\nK :A\nQ :n\nend\n",
      kHeader + "K\nend\nK :B\n",
  };
  std::filesystem::create_directories(RootDir(Root::CurrentUser));
  for (const std::string& bytes : damaged) {
    WriteFileBytes(UserFile(), bytes);
    Key key;
    // A damaged file reads as an empty root. The next write produces a fresh file, and the old
    // bytes are found unchanged beside it under .damaged.
    EXPECT_EQ(key.Open(Root::CurrentUser, "A"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(key.Open(Root::CurrentUser, ""), ERROR_SUCCESS);
    EXPECT_TRUE(key.SubKeyNames().empty());
    ASSERT_EQ(key.SetDword("n", 1), ERROR_SUCCESS);
    EXPECT_EQ(ReadFileBytes(UserFile()), kHeader + "K\nD :n 1\nend\n");
    EXPECT_EQ(ReadFileBytes(UserFile() + ".damaged"), bytes);
  }
}

TEST_F(RegistryTest, SeesChangesMadeByAnotherProcess) {
  Key key;
  ASSERT_EQ(key.Create(Root::LocalMachine, "Shared"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("v", "parent"), ERROR_SUCCESS);
  std::string v;
  // The parent read v once before the fork. Reading "child" afterwards therefore shows that the
  // key picks up the file's new contents rather than keeping an earlier view.
  ASSERT_EQ(key.QueryString("v", v), ERROR_SUCCESS);
  int rc = InChild([] {
    Key k;
    std::string s;
    // The lower-case names rely on case-insensitive lookup in the child process too.
    if (k.Open(Root::LocalMachine, "shared") != ERROR_SUCCESS || k.QueryString("V", s) != ERROR_SUCCESS ||
        s != "parent")
      return 1;
    return k.SetString("v", "child") == ERROR_SUCCESS ? 0 : 2;
  });
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(key.QueryString("v", v), ERROR_SUCCESS);
  EXPECT_EQ(v, "child");
  // The local-machine file lands in the folder named by the environment variable set in SetUp.
  EXPECT_TRUE(std::filesystem::exists(machineDir_ + "/registry.txt"));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  Key key;
  ASSERT_EQ(key.Create(Root::CurrentUser, "Race"), ERROR_SUCCESS);
  // Both processes write 60 values each while the parent also creates 60 subkeys. The totals then
  // check that neither process's additions were lost to the other's writes.
  constexpr int kEach = 60;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Key k;
    int bad = k.Open(Root::CurrentUser, "Race") != ERROR_SUCCESS;
    // Each failed SetDword adds one to bad, and any nonzero count makes the child exit with 1.
    for (int i = 0; i < kEach; ++i) bad += k.SetDword("child" + std::to_string(i), static_cast<DWORD>(i)) != 0;
    _exit(bad ? 1 : 0);
  }
  Key mine;
  ASSERT_EQ(mine.Open(Root::CurrentUser, "Race"), ERROR_SUCCESS);
  for (int i = 0; i < kEach; ++i) {
    ASSERT_EQ(mine.SetDword("parent" + std::to_string(i), static_cast<DWORD>(i)), ERROR_SUCCESS);
    Key sub;  // keys created meanwhile must survive too
    ASSERT_EQ(sub.Create(Root::CurrentUser, "Race\\k" + std::to_string(i)), ERROR_SUCCESS);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(key.ValueNames().size(), 2u * kEach);
  EXPECT_EQ(key.SubKeyNames().size(), static_cast<std::size_t>(kEach));
  for (int i = 0; i < kEach; ++i) {
    DWORD d = 99;
    EXPECT_EQ(key.QueryDword("child" + std::to_string(i), d), ERROR_SUCCESS);
    EXPECT_EQ(d, static_cast<DWORD>(i));
  }
}

// A batch's changes are seen at once on its thread, reach the file together at its commit (while
// another process waits for them), and are gone when it is dropped uncommitted.
TEST_F(RegistryTest, BatchSavesAllItsChangesAtOnceOrNone) {
  Key key;
  ASSERT_EQ(key.Create(Root::CurrentUser, "Batch"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("kept", "before"), ERROR_SUCCESS);
  const std::string before = ReadFileBytes(UserFile());
  {
    // While the Batch object lives, changes made on this thread stay in memory. Reads see them,
    // but the file does not.
    Batch batch(Root::CurrentUser);
    ASSERT_EQ(key.SetString("kept", "after"), ERROR_SUCCESS);
    Key sub;
    ASSERT_EQ(sub.Create(Root::CurrentUser, "Batch\\Sub"), ERROR_SUCCESS);
    ASSERT_EQ(sub.SetDword("n", 7), ERROR_SUCCESS);
    std::string v;
    ASSERT_EQ(key.QueryString("kept", v), ERROR_SUCCESS);
    EXPECT_EQ(v, "after");
    EXPECT_EQ(ReadFileBytes(UserFile()), before);  // nothing saved yet
    // Commit writes every held change in one go.
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  // Another process sees the whole batch.
  EXPECT_EQ(InChild([] {
              Key k;
              std::string s;
              DWORD n = 0;
              return k.Open(Root::CurrentUser, "Batch\\Sub") == ERROR_SUCCESS && k.QueryDword("n", n) == 0 && n == 7 &&
                             k.Open(Root::CurrentUser, "Batch") == ERROR_SUCCESS && k.QueryString("kept", s) == 0 &&
                             s == "after"
                         ? 0
                         : 1;
            }),
            0);
  const std::string committed = ReadFileBytes(UserFile());
  {
    // Leaving this scope without Commit drops both the value change and the new Gone key.
    Batch batch(Root::CurrentUser);
    ASSERT_EQ(key.SetString("kept", "dropped"), ERROR_SUCCESS);
    Key sub;
    ASSERT_EQ(sub.Create(Root::CurrentUser, "Batch\\Gone"), ERROR_SUCCESS);
  }
  // After the drop, the file is unchanged byte for byte, and reads through the same Key see the
  // committed value and only Sub.
  EXPECT_EQ(ReadFileBytes(UserFile()), committed);
  std::string v;
  ASSERT_EQ(key.QueryString("kept", v), ERROR_SUCCESS);
  EXPECT_EQ(v, "after");
  EXPECT_EQ(key.SubKeyNames(), std::vector<std::string>{"Sub"});
}

TEST_F(RegistryTest, MachineRootIsReadOnlyForOthers) {
  Key key;
  ASSERT_EQ(key.Create(Root::LocalMachine, "Software\\Brontel"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("Path", "/opt"), ERROR_SUCCESS);
  // In the child, losing write access must turn both a value write and a key creation into
  // ERROR_ACCESS_DENIED, while reads still succeed. Each distinct return code names the step that
  // went wrong.
  int rc = InChild([this] {
    // An ordinary user: drop root if we are root, else take away the folder's write permission.
    if (geteuid() == 0) {
      // The folders above must let the user through; the registry folder stays root's.
      chmod(testenv::HomeDir().c_str(), 0711);
      chmod(std::filesystem::path(machineDir_).parent_path().c_str(), 0711);
      if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
    } else {
      // When the test does not run as root, removing write permission on the folder takes away
      // write access instead.
      chmod(machineDir_.c_str(), 0555);
    }
    Key k;
    std::string s;
    if (k.Open(Root::LocalMachine, "software\\brontel") != ERROR_SUCCESS) return 1;
    if (k.QueryString("path", s) != ERROR_SUCCESS || s != "/opt") return 2;
    if (k.SetString("Path", "/tmp") != ERROR_ACCESS_DENIED) return 3;
    Key n;
    if (n.Create(Root::LocalMachine, "Software\\New") != ERROR_ACCESS_DENIED) return 4;
    return 0;
  });
  // The child's chmod changed the shared folder, so the parent sets ordinary permissions back
  // before checking.
  chmod(machineDir_.c_str(), 0755);
  EXPECT_EQ(rc, 0);
  std::string s;
  EXPECT_EQ(key.QueryString("Path", s), ERROR_SUCCESS);
  EXPECT_EQ(s, "/opt");
}
}  // namespace
