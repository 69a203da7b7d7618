// The registry catalog: registry helpers, the node tree saved, loaded and deleted in both roots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "database/db_registry.h"
#include "platform/last_error.h"
#include "tests/support/test_env.h"

namespace {
using plat::reg::Key;
using plat::reg::Root;
using ::testing::ElementsAre;

// Key path that holds the catalog in both roots; the tests open it directly to inspect what was
// written.
const std::string kCatalog = "Software\\Brontel\\Varnel Control Database";

// Each test starts with an empty current-user registry and a fresh temporary machine registry
// folder, which is named through the environment so that the machine root can be written.
class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(plat::reg::RootDir(Root::CurrentUser));
    machineDir_ = testenv::MakeTempDir("hklm") + "/registry";
    // The last argument 1 overwrites the folder set by the previous test.
    setenv(plat::reg::kMachineRegistryDirEnv, machineDir_.c_str(), 1);
  }
  // A failed open is recorded with its path but does not stop the test; the key is returned either
  // way.
  static Key Open(Root root, const std::string& path) {
    Key k;
    EXPECT_EQ(k.Open(root, path), ERROR_SUCCESS) << path;
    return k;
  }
  std::string machineDir_;
};

// A data source "Inv" with one table and columns made by key name, as a run registers them.
CDBDs* BuildTree(CDBSys& root, const std::vector<std::string>& keys) {
  // CreateChild only makes the node, and AddChild attaches it; the same pairing is used for the
  // table and for each column below.
  auto* ds = static_cast<CDBDs*>(root.CreateChild("Inv"));
  root.AddChild(ds);
  ds->SetDescription("Inventory");
  auto* table = static_cast<CDBTable*>(ds->CreateChild("catalog.tab"));
  ds->AddChild(table);
  table->SetFormat("TabDelimited");
  table->SetMaxScanRow(25);
  table->SetFolder("/data");
  table->SetUniqueKey("UniqueKey");
  for (const std::string& key : keys) {
    CDBColumn* column = table->CreateColumn(key, TRUE);
    table->AddChild(column);
    column->SetType("Char");
    // Size is the key's byte length, so "cpu name" gets 8, which the loading test checks.
    column->SetSize(static_cast<DWORD>(key.size()));
  }
  return ds;
}

TEST_F(CatalogTest, RegistryHelpersFollowTheEmptyMeansAbsentRule) {
  Key key;
  ASSERT_EQ(key.Create(Root::CurrentUser, "Software\\T"), ERROR_SUCCESS);
  // Writing "" or 0 to a missing value succeeds and leaves no value.
  EXPECT_TRUE(WriteRegString(&key, "S", ""));
  EXPECT_TRUE(WriteRegDword(&key, "D", 0));
  EXPECT_TRUE(key.ValueNames().empty());
  EXPECT_TRUE(WriteRegString(&key, "S", "text"));
  EXPECT_TRUE(WriteRegDword(&key, "D", 7));
  // Nonzero starting values show that failed reads reset their outputs.
  std::string s = "old";
  DWORD d = 9;
  // A value of the other type fails with ERROR_INVALID_DATA and gives "" / 0.
  EXPECT_FALSE(ReadRegString(&key, "D", s));
  EXPECT_EQ(plat::GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(s, "");
  EXPECT_FALSE(ReadRegDword(&key, "S", d));
  EXPECT_EQ(plat::GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(d, 0u);
  // Missing values read as "" / 0; no key is a failure for reads and writes, not for deletions.
  EXPECT_TRUE(ReadRegString(&key, "none", s));
  EXPECT_TRUE(ReadRegDword(&key, "none", d));
  // A key that was never opened stands for a missing key.
  Key closed;
  EXPECT_FALSE(ReadRegString(&closed, "S", s));
  EXPECT_FALSE(WriteRegString(&closed, "S", "x"));
  EXPECT_TRUE(DeleteRegValue(&closed, "S"));
  EXPECT_TRUE(DeleteRegValue(&key, "none"));
  // Writing "" to an existing value deletes it, so only D is left.
  EXPECT_TRUE(WriteRegString(&key, "S", ""));
  EXPECT_THAT(key.ValueNames(), ElementsAre("D"));
}

TEST_F(CatalogTest, DeleteRegKeyTreeRemovesNestedKeys) {
  Key top;
  ASSERT_EQ(top.Create(Root::CurrentUser, "Software\\Top"), ERROR_SUCCESS);
  for (const char* path : {"a\\a1\\a2", "b\\b1", "c\\c1\\c2\\c3"}) {
    Key k;
    ASSERT_EQ(k.Create(Root::CurrentUser, std::string("Software\\Top\\T\\") + path), ERROR_SUCCESS);
    ASSERT_EQ(k.SetString("v", "x"), ERROR_SUCCESS);
  }
  // Three nested branches, each holding values, all go with T.
  EXPECT_TRUE(DeleteRegKeyTree(&top, "T"));
  EXPECT_TRUE(top.SubKeyNames().empty());
  // A missing subkey counts as deleted, but an empty subkey name is refused.
  EXPECT_TRUE(DeleteRegKeyTree(&top, "missing"));
  EXPECT_FALSE(DeleteRegKeyTree(&top, ""));
}

TEST_F(CatalogTest, TreeSavedLoadedAndDeletedInTheUserRoot) {
  {
    CDBSys root;
    BuildTree(root, {"UniqueKey", "cpu name", testenv::Cp932("メモリ")});
    // The scope ends the tree's lifetime before the stored keys are inspected.
    ASSERT_TRUE(root.SaveAll());
  }
  Key table = Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab");
  // Flags is written even though BuildTree never sets it, and the values come back in the order
  // they were written.
  EXPECT_THAT(table.ValueNames(), ElementsAre("Format", "MaxScanRow", "UniqueKey", "Flags", "Folder"));
  // Columns are saved as numbered subkeys by position, and Mapping maps each key name to its
  // column subkey, so "cpu name", the second key, maps to Col2.
  EXPECT_THAT(table.SubKeyNames(), ElementsAre("Mapping", "Col1", "Col2", "Col3"));
  std::string text;
  EXPECT_EQ(Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab\\Mapping").QueryString("cpu name", text),
            ERROR_SUCCESS);
  EXPECT_EQ(text, "Col2");
  // The default (unnamed) value of a column subkey holds its key name as the stored bytes.
  EXPECT_EQ(Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab\\Col3").QueryString("", text), ERROR_SUCCESS);
  EXPECT_EQ(text, testenv::Cp932("メモリ"));

  CDBSys loaded;
  ASSERT_TRUE(loaded.LoadAll());
  EXPECT_EQ(loaded.GetName(), "User Data Source");
  ASSERT_EQ(loaded.GetChildCount(), 1);
  auto* ds = static_cast<CDBDs*>(loaded.GetChild(0));
  EXPECT_EQ(ds->GetDescription(), "Inventory");
  // Lookups ignore case: "inv" finds the loaded data source, and "catalog.TAB" finds the table
  // without adding a second one.
  EXPECT_EQ(loaded.FindOrCreateChild("inv"), ds);
  ASSERT_EQ(ds->GetChildCount(), 1);
  auto* t = static_cast<CDBTable*>(ds->FindOrCreateChild("catalog.TAB"));
  EXPECT_EQ(ds->GetChildCount(), 1);
  EXPECT_EQ(t->GetMaxScanRow(), 25u);
  EXPECT_TRUE(t->HasUniqueKey());
  EXPECT_EQ(t->GetFolder(), "/data");
  ASSERT_EQ(t->GetChildCount(), 3);
  auto* col = static_cast<CDBColumn*>(t->GetChild(1));
  EXPECT_EQ(col->GetName(), "Col2");
  EXPECT_EQ(col->GetKeyName(), "cpu name");
  // 8 is the length of "cpu name" as stored by BuildTree.
  EXPECT_EQ(col->GetSize(), 8u);
  // A column made by key name starts from what the catalog holds for that key.
  CDBColumn* again = t->CreateColumn("CPU NAME", TRUE);
  EXPECT_EQ(again->GetType(), "Char");
  EXPECT_EQ(again->GetSize(), 8u);
  // The column was never added to the table, so the test deletes it.
  delete again;

  // Deleting the data source removes its whole key tree but leaves the catalog key itself.
  ASSERT_TRUE(ds->DeleteKey());
  Key catalog = Open(Root::CurrentUser, kCatalog);
  EXPECT_TRUE(catalog.SubKeyNames().empty());
  // Nothing was in the machine root.
  Key none;
  EXPECT_EQ(none.Open(Root::LocalMachine, kCatalog), ERROR_FILE_NOT_FOUND);
}

TEST_F(CatalogTest, EachRootReadsItsOwnHiveUnderTheSameKeyPath) {
  // Saves one data source into each root under the same key path.
  for (BOOL system : {TRUE, FALSE}) {
    CDBSys root;
    root.SetSystem(system);
    // FindOrCreateChild attaches the new node itself, with no AddChild needed.
    auto* ds = static_cast<CDBDs*>(root.FindOrCreateChild(system ? "SysDs" : "UserDs"));
    ds->SetDescription("d");
    ASSERT_TRUE(root.SaveAll());
  }
  CDBSys machine;
  machine.SetSystem(TRUE);
  EXPECT_EQ(machine.GetName(), "System Data Source");
  ASSERT_TRUE(machine.LoadAll());
  ASSERT_EQ(machine.GetChildCount(), 1);
  EXPECT_EQ(machine.GetChild(0)->GetName(), "SysDs");
  // Nodes loaded under the machine root report themselves as system nodes.
  EXPECT_TRUE(machine.GetChild(0)->IsSystem());
  CDBSys user;
  ASSERT_TRUE(user.LoadAll());
  ASSERT_EQ(user.GetChildCount(), 1);
  EXPECT_EQ(user.GetChild(0)->GetName(), "UserDs");
}

TEST_F(CatalogTest, ChildrenComeInTheOrderTheStoreCreatedThem) {
  {
    CDBSys root;
    // The names are deliberately not in sorted order, so the reload shows the creation order is
    // kept rather than a sort.
    for (const char* name : {"b", "A", "c"}) root.FindOrCreateChild(name);
    ASSERT_TRUE(root.SaveAll());
  }
  CDBSys loaded;
  // LoadChildren reads only the first level below the root.
  ASSERT_TRUE(loaded.LoadChildren());
  std::vector<std::string> names;
  for (int i = 0; i < loaded.GetChildCount(); ++i) names.push_back(loaded.GetChild(i)->GetName());
  EXPECT_THAT(names, ElementsAre("b", "A", "c"));
  // Insertion past the end appends; a node's own name is no clash.
  CDBConfig* x = loaded.NewChild();
  x->SetName("x");
  // Index 5 is past the three children, so x is appended at index 3 and attached.
  EXPECT_EQ(loaded.InsertChild(5, x), 3);
  EXPECT_TRUE(x->IsAttached());
  // The second argument is left out of the search, so "X" finds nothing, while "B" matches "b"
  // regardless of case.
  EXPECT_FALSE(loaded.HasChildNamed("X", x));
  EXPECT_TRUE(loaded.HasChildNamed("B", x));
}

TEST_F(CatalogTest, SavingFewerColumnsLeavesOnlyThose) {
  {
    CDBSys root;
    BuildTree(root, {"k1", "k2", "k3", "k4", "k5"});
    ASSERT_TRUE(root.SaveAll());
  }
  {
    CDBSys root;
    // Rewriting with three keys leaves Col1 to Col3 and drops Col4 and Col5, and Mapping holds
    // only the new keys in the new order.
    BuildTree(root, {"k4", "k2", "k9"});
    ASSERT_TRUE(root.SaveAll());
  }
  Key table = Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab");
  // Only the set of subkeys is checked after the rewrite, not their order.
  EXPECT_THAT(table.SubKeyNames(), ::testing::UnorderedElementsAre("Mapping", "Col1", "Col2", "Col3"));
  Key mapping = Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab\\Mapping");
  EXPECT_THAT(mapping.ValueNames(), ElementsAre("k4", "k2", "k9"));
  std::string key;
  EXPECT_EQ(Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab\\Col1").QueryString("", key), ERROR_SUCCESS);
  EXPECT_EQ(key, "k4");
}

TEST_F(CatalogTest, ExtraValuesAreWrittenAsNumbersOrStrings) {
  struct Case {
    const char* value;
    bool isString;
    DWORD number;
  };
  // A "dword:" prefix is recognised in any case, with an optional space, and only the leading
  // digits are read ("7x" gives 7); anything else, including "dwordx:", stays a string.
  const Case cases[] = {
      {"dword:12", false, 12}, {"DWORD: 7x", false, 7}, {"dword:0", false, 0},
      {"dwordx:5", true, 0},   {"abc:1", true, 0},      {"", true, 0},
  };
  CExValueArray values;
  for (const Case& c : cases) {
    auto v = std::make_unique<CExValue>();
    v->SetName(std::string("v") + std::to_string(values.size()));
    v->SetValue(c.value);
    EXPECT_EQ(v->IsString(), c.isString ? TRUE : FALSE) << c.value;
    if (!c.isString) EXPECT_EQ(v->GetDwordValue(), c.number) << c.value;
    values.push_back(std::move(v));
  }
  CDBSys root;
  CDBDs* ds = BuildTree(root, {"k"});
  // The data source's first child is the table, and the table's first child is its single column.
  static_cast<CDBColumn*>(ds->GetChild(0)->GetChild(0))->SetExValues(&values);
  ASSERT_TRUE(root.SaveAll());
  Key col = Open(Root::CurrentUser, kCatalog + "\\Inv\\catalog.tab\\Col1");
  DWORD d = 0;
  std::string s;
  EXPECT_EQ(col.QueryDword("v0", d), ERROR_SUCCESS);
  EXPECT_EQ(d, 12u);
  EXPECT_EQ(col.QueryDword("v1", d), ERROR_SUCCESS);
  EXPECT_EQ(d, 7u);
  // A zero number and an empty string are not written at all, following the same rule as the
  // registry helpers.
  EXPECT_EQ(col.QueryDword("v2", d), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(col.QueryString("v3", s), ERROR_SUCCESS);
  EXPECT_EQ(s, "dwordx:5");
  EXPECT_EQ(col.QueryString("v4", s), ERROR_SUCCESS);
  EXPECT_EQ(s, "abc:1");
  EXPECT_EQ(col.QueryString("v5", s), ERROR_FILE_NOT_FOUND);
}

TEST_F(CatalogTest, MachineRootWithoutRightsStaysEmptyAndCannotBeWritten) {
  {
    CDBSys root;
    root.SetSystem(TRUE);
    root.FindOrCreateChild("SysDs");
    ASSERT_TRUE(root.SaveAll());
  }
  // The permission changes happen only in the child, so the parent can check afterwards that the
  // machine root is unchanged.
  pid_t pid = fork();
  if (pid == 0) {
    // An ordinary user: drop root, or take away the folder's write permission.
    if (geteuid() == 0) {
      chmod(testenv::HomeDir().c_str(), 0711);
      chmod(std::filesystem::path(machineDir_).parent_path().c_str(), 0711);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    } else {
      chmod(machineDir_.c_str(), 0555);
    }
    CDBSys root;
    root.SetSystem(TRUE);
    // Each exit code names the first expectation that failed: 1 the load failed, 2 children were
    // seen, 3 the save succeeded, 4 the error was wrong.
    if (!root.LoadAll()) _exit(1);
    if (root.GetChildCount() != 0) _exit(2);
    root.FindOrCreateChild("New");
    if (root.SaveAll()) _exit(3);
    if (plat::GetLastError() != ERROR_ACCESS_DENIED) _exit(4);
    // _exit leaves the forked copy without running the test framework's exit handlers.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Write permission is restored before the ASSERTs below, which could return early.
  chmod(machineDir_.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  CDBSys root;
  root.SetSystem(TRUE);
  ASSERT_TRUE(root.LoadAll());
  // Only the original SysDs is there, so the child's "New" never reached the machine root.
  ASSERT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(root.GetChild(0)->GetName(), "SysDs");
}
}  // namespace
