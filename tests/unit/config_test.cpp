/*
 * Tests `CConfig`'s profile handling through `TestConfig`, which reads and writes "name=value"
 * lines, and `TestItem` entries whose `DoModal` replays a scripted result. The UI is a
 * `StrictMock`, so each test must name every message, question, file dialog or delete confirmation
 * its flow makes; any other call fails. `g_liveItems` counts `TestItem` objects alive, letting
 * tests see when the page deletes entries or hands them back. `SetUp` clears the recent-file list
 * in the registry and makes a fresh folder, so recent counts start at zero.
 */
#include "profiles/config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/string_table.h"
#include "tests/support/test_env.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrictMock;

namespace {

class MockUi : public IProfileUi {
 public:
  MOCK_METHOD(void, ShowMessage, (IDialogControls*, const std::string&, const std::string&, Icon), (override));
  MOCK_METHOD(bool, AskYesNo, (IDialogControls*, const std::string&, const std::string&, Icon, bool), (override));
  MOCK_METHOD(bool, BrowseFile, (IDialogControls*, const CFileDialogRequest&, std::string&), (override));
  MOCK_METHOD(int, ConfirmDelete, (IDialogControls*, const std::vector<std::string>&), (override));
};

// An entry whose dialog answers with a scripted result and, on OK, an optional new name.
int g_liveItems = 0;
class TestItem : public CItemDlg {
 public:
  TestItem(std::string name = "", std::string value = "") : CItemDlg(1) {
    SetName(name);
    SetValue(value);
    ++g_liveItems;
  }
  ~TestItem() override { --g_liveItems; }
  // Each run counts; the name changes only when the result is not a cancel and a new name was
  // scripted.
  int DoModal() override {
    ++modalRuns;
    if (result != IDCANCEL && !newName.empty()) SetName(newName);
    return result;
  }
  int result = IDOK;
  std::string newName;
  int modalRuns = 0;
};

// A profile of "name=value" lines; a line "!" makes reading fail after the lines before it.
class TestConfig : public CConfig {
 public:
  // The settings feed what later tests check: column heading and caption 52, save title 8, initial
  // folder "/profiles" and extension "ini".
  explicit TestConfig(const CProfileContext& context) : CConfig(context, 2000) {
    CConfigSettings s;
    s.nCaptionId = 52;
    s.strKind = "UnitTestKind";
    s.nRowIcon = 4;
    s.strDefaultFileName = "Test.ini";
    s.strDefaultExt = "ini";
    s.nSaveTitleId = 8;
    s.strInitialDir = "/profiles";
    ApplySettings(s);
  }
  // Writes entries in the page's own order with CRLF endings; a path in a missing folder fails to
  // open and returns FALSE.
  BOOL WriteProfile(const std::string& path) override {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return FALSE;
    for (const auto& p : m_aItems) out << p->GetName() << '=' << p->GetValue() << "\r\n";
    return out.good() ? TRUE : FALSE;
  }
  // Result and name are copied when the entry is created, so tests set `nextResult` and `nextName`
  // before pressing Add.
  CItemDlg* CreateItem() override {
    auto* p = new TestItem();
    p->result = nextResult;
    p->newName = nextName;
    return p;
  }
  // Entries are added as lines are read, so a "!" line returns FALSE with the earlier entries
  // already on the page. A line without '=' becomes a name with an empty value.
  BOOL ReadProfile() override {
    std::ifstream in(m_strProfilePath, std::ios::binary);
    if (!in) return FALSE;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == "!") return FALSE;
      auto eq = line.find('=');
      AddItem(new TestItem(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1)));
    }
    return TRUE;
  }
  // `Names` follows the page's entry order, while `RowNames` follows the list rows; the two differ
  // after sorting until `UpdateData(TRUE)`.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 0; i < GetItemCount(); ++i) out.push_back(GetItemAt(i)->GetName());
    return out;
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> out;
    for (int r = 0; r < GetListCtrl().GetItemCount(); ++r) out.push_back(GetListCtrl().GetItemText(r, 0));
    return out;
  }
  std::string PathField() { return Fields().GetText(IDC_PROFILE_PATH); }
  int nextResult = IDOK;
  std::string nextName = "added";
};

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Deletes the recent list only if the key opens; a missing key means there is nothing to
    // clear.
    plat::reg::Key key;
    if (key.Open(plat::reg::Root::CurrentUser, CRecentProfileList::kConsoleKey) == ERROR_SUCCESS)
      key.DeleteTree("Recent File List");
    dir = testenv::MakeTempDir("config");
    g_liveItems = 0;
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    testenv::WriteFileBytes(path, text);
    return path;
  }
  // A page showing its entries, as after activation in a sheet.
  void Show(TestConfig& page) {
    page.OnInitDialog();
    page.OnSetActive();
  }

  std::string dir;
  StrictMock<MockUi> ui;
  // Only the UI is given; the other context parts stay at their defaults.
  const CProfileContext context{&ui};
};

TEST_F(ConfigTest, OpenProfileReadsEntriesAndRecordsThePath) {
  TestConfig page{context};
  const std::string path = Write("a.ini", "one=1\r\ntwo=2\r\n");
  ASSERT_EQ(page.OpenProfile(path), TRUE);
  EXPECT_EQ(page.GetProfilePath(), path);
  EXPECT_EQ(page.HasProfilePath(), TRUE);
  EXPECT_EQ(page.Names(), (std::vector<std::string>{"one", "two"}));
  // A successful open puts the path on the recent list.
  EXPECT_EQ(page.GetRecentProfileCount(), 1);
  EXPECT_EQ(page.GetRecentProfile(0), path);
  // Opening a file does not mark the page modified.
  EXPECT_FALSE(page.IsModified());
}

TEST_F(ConfigTest, FailedOpenLeavesNoPathButKeepsEntriesReadSoFar) {
  TestConfig page{context};
  ASSERT_EQ(page.OpenProfile(Write("good.ini", "old=1\r\n")), TRUE);
  // Reading stops at "!" after adding "first", and no message is shown.
  EXPECT_EQ(page.OpenProfile(Write("bad.ini", "first=1\r\n!\r\nlast=2\r\n")), FALSE);  // no message
  EXPECT_EQ(page.HasProfilePath(), FALSE);
  EXPECT_EQ(page.Names(), std::vector<std::string>{"first"});
  // The failed file is not added to the recent list.
  EXPECT_EQ(page.GetRecentProfileCount(), 1);
  EXPECT_EQ(g_liveItems, 1);  // the old entries were deleted
}

TEST_F(ConfigTest, OpenRecentProfileOpensTheNewestOrDoesNothing) {
  const std::string older = Write("older.ini", "o=1\r\n");
  const std::string newer = Write("newer.ini", "n=1\r\n");
  {
    TestConfig page{context};
    // An empty recent list still counts as success, but nothing is opened.
    EXPECT_EQ(page.OpenRecentProfile(), TRUE);  // empty list
    EXPECT_EQ(page.HasProfilePath(), FALSE);
    page.OpenProfile(older);
    page.OpenProfile(newer);
  }  // destruction saves the recent list
  TestConfig page{context};
  ASSERT_EQ(page.GetRecentProfileCount(), 2);
  EXPECT_EQ(page.OpenRecentProfile(), TRUE);
  // The newest path comes first, so it is the one reopened.
  EXPECT_EQ(page.GetProfilePath(), newer);
  EXPECT_EQ(page.Names(), std::vector<std::string>{"n"});
}

TEST_F(ConfigTest, SaveProfileWritesAndClearsTheModifiedFlag) {
  TestConfig page{context};
  page.AddItem(new TestItem("k", "v"));
  page.SetModifiedFlag(true);
  const std::string path = dir + "/saved.ini";
  EXPECT_EQ(page.SaveProfile(path), TRUE);
  EXPECT_EQ(testenv::ReadFileBytes(path), "k=v\r\n");
  EXPECT_FALSE(page.IsModified());
  // The saved path goes to the front of the recent list.
  EXPECT_EQ(page.GetRecentProfile(0), path);
  EXPECT_EQ(page.GetProfilePath(), "");  // the path member changes only through the page's field
}

TEST_F(ConfigTest, FailedSaveShowsTheMessageAndKeepsTheChanges) {
  TestConfig page{context};
  page.AddItem(new TestItem("k", "v"));
  page.SetModifiedFlag(true);
  const std::string path = dir + "/missing/folder/x.ini";
  // The expected text is string 7 with its first two characters replaced by the path; the caption
  // is save title 8 from the settings.
  EXPECT_CALL(ui, ShowMessage(_, plat::LoadString(7).replace(0, 2, path), plat::LoadString(8), IProfileUi::Icon::Error));
  EXPECT_EQ(page.SaveProfile(path), FALSE);
  EXPECT_TRUE(page.IsModified());
  // A failed save is not recorded as recent.
  EXPECT_EQ(page.GetRecentProfileCount(), 0);
}

// The save dialog gets the folder, extension and title from the settings; the open dialog gets an
// empty title and file name.
TEST_F(ConfigTest, FileDialogsStartEmptyInTheInitialFolder) {
  TestConfig page{context};
  EXPECT_CALL(ui, BrowseFile(_, AllOf(Field(&CFileDialogRequest::bOpen, false), Field(&CFileDialogRequest::strFileName, ""),
                                      Field(&CFileDialogRequest::strInitialDir, "/profiles"),
                                      Field(&CFileDialogRequest::strDefaultExt, "ini"),
                                      Field(&CFileDialogRequest::strTitle, plat::LoadString(8))),
                             _))
      .WillOnce(Return(false));
  EXPECT_CALL(ui, BrowseFile(_, AllOf(Field(&CFileDialogRequest::bOpen, true), Field(&CFileDialogRequest::strFileName, ""),
                                      Field(&CFileDialogRequest::strTitle, "")),
                             _))
      .WillOnce(DoAll(SetArgReferee<2>(std::string("/chosen.ini")), Return(true)));
  std::string path = "stale";
  EXPECT_EQ(page.BrowseSaveFile(path), FALSE);
  // The out-parameter is cleared even when the dialog is cancelled.
  EXPECT_EQ(path, "");
  EXPECT_EQ(page.BrowseOpenFile(path), TRUE);
  EXPECT_EQ(path, "/chosen.ini");
}

TEST_F(ConfigTest, SaveProfileAsCancelledKeepsTheChanges) {
  TestConfig page{context};
  page.SetModifiedFlag(true);
  EXPECT_CALL(ui, BrowseFile(_, _, _)).WillOnce(Return(false));
  // A cancelled dialog means no save, so the flag stays.
  EXPECT_EQ(page.SaveProfileAs(), FALSE);
  EXPECT_TRUE(page.IsModified());
}

TEST_F(ConfigTest, SaveModifiedFlows) {
  const std::string target = dir + "/modified.ini";
  const std::string badTarget = dir + "/none/modified.ini";
  struct Case {
    const char* what;
    bool modified;
    bool yes;
    int browse;  // 0 not shown, 1 cancelled, 2 chosen target, 3 chosen unwritable path
    BOOL result;
    bool modifiedAfter;
  };
  const Case cases[] = {
      {"unchanged page asks nothing", false, false, 0, TRUE, false},
      {"No drops the changes", true, false, 0, TRUE, false},
      {"Yes and a saved file", true, true, 2, TRUE, false},
      {"Yes and a cancelled dialog keeps them", true, true, 1, FALSE, true},
      {"Yes and a failed write keeps them", true, true, 3, FALSE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestConfig page{context};
    page.SetModifiedFlag(c.modified);
    // The question is expected only when the page is modified; the strict mock fails any unplanned
    // call.
    if (c.modified)
      EXPECT_CALL(ui, AskYesNo(_, plat::LoadString(123), page.GetCaption(), IProfileUi::Icon::Question, _))
          .WillOnce(Return(c.yes));
    if (c.browse == 1) EXPECT_CALL(ui, BrowseFile(_, _, _)).WillOnce(Return(false));
    if (c.browse >= 2)
      EXPECT_CALL(ui, BrowseFile(_, _, _))
          .WillOnce(DoAll(SetArgReferee<2>(c.browse == 2 ? target : badTarget), Return(true)));
    // Case 3 lets the write fail, which must show an error.
    if (c.browse == 3) EXPECT_CALL(ui, ShowMessage(_, _, _, IProfileUi::Icon::Error));
    EXPECT_EQ(page.SaveModified(), c.result);
    // The expectations are then checked and cleared, so they cannot spill into the next case.
    EXPECT_EQ(page.IsModified() != 0, c.modifiedAfter);
    ::testing::Mock::VerifyAndClearExpectations(&ui);
  }
}

TEST_F(ConfigTest, OpenButtonCancelledKeepsEntriesWithoutPath) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\n"));
  Show(page);
  EXPECT_CALL(ui, BrowseFile(_, _, _)).WillOnce(Return(false));
  // A cancelled open drops the path but keeps the entries, the rows and an empty path field.
  page.OnButtonOpen();
  EXPECT_EQ(page.HasProfilePath(), FALSE);
  EXPECT_EQ(page.Names(), std::vector<std::string>{"a"});
  EXPECT_EQ(page.RowNames(), std::vector<std::string>{"a"});
  EXPECT_EQ(page.PathField(), "");
}

TEST_F(ConfigTest, OpenButtonReplacesTheRows) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\n"));
  Show(page);
  const std::string next = Write("b.ini", "b=1\r\nc=2\r\n");
  EXPECT_CALL(ui, BrowseFile(_, Field(&CFileDialogRequest::bOpen, true), _))
      .WillOnce(DoAll(SetArgReferee<2>(next), Return(true)));
  page.OnButtonOpen();
  EXPECT_EQ(page.GetProfilePath(), next);
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"b", "c"}));
  // The path field now shows the opened file.
  EXPECT_EQ(page.PathField(), next);
}

TEST_F(ConfigTest, OpenButtonStopsWhenTheChangesCouldNotBeSaved) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\n"));
  Show(page);
  page.SetModifiedFlag(true);
  // Yes leads to a save dialog; cancelling it ends the open, and no open dialog is expected.
  EXPECT_CALL(ui, AskYesNo(_, _, _, _, _)).WillOnce(Return(true));
  EXPECT_CALL(ui, BrowseFile(_, Field(&CFileDialogRequest::bOpen, false), _)).WillOnce(Return(false));
  page.OnButtonOpen();  // no open dialog follows
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(page.HasProfilePath(), TRUE);
}

TEST_F(ConfigTest, SaveButtonShowsTheNewPathOnlyWhenSaved) {
  TestConfig page{context};
  const std::string original = Write("a.ini", "a=1\r\n");
  page.OpenProfile(original);
  Show(page);
  const std::string target = dir + "/copy.ini";

  EXPECT_CALL(ui, BrowseFile(_, _, _)).WillOnce(Return(false));
  page.OnButtonSave();
  EXPECT_EQ(page.PathField(), original);
  // A cancelled save leaves the field alone, and the target reads as empty.
  EXPECT_EQ(testenv::ReadFileBytes(target), "");

  EXPECT_CALL(ui, BrowseFile(_, _, _)).WillOnce(DoAll(SetArgReferee<2>(target), Return(true)));
  page.OnButtonSave();
  EXPECT_EQ(page.PathField(), target);
  // The second save writes the target and shows it in the field.
  EXPECT_EQ(testenv::ReadFileBytes(target), "a=1\r\n");
  page.UpdateData(TRUE);  // leaving the page takes the field's path
  EXPECT_EQ(page.GetProfilePath(), target);
}

TEST_F(ConfigTest, AddButton) {
  TestConfig page{context};
  Show(page);
  page.nextResult = IDCANCEL;
  // A cancelled add leaves the page unchanged and not modified.
  page.OnButtonAdd();
  EXPECT_EQ(page.GetItemCount(), 0);
  EXPECT_EQ(g_liveItems, 0);  // the cancelled entry was deleted
  EXPECT_FALSE(page.IsModified());
  EXPECT_FALSE(page.IsCancelToClose());

  page.nextResult = IDOK;
  page.OnButtonAdd();
  EXPECT_EQ(page.Names(), std::vector<std::string>{"added"});
  EXPECT_EQ(page.RowNames(), std::vector<std::string>{"added"});
  // Each row's item data points at the entry object itself.
  EXPECT_EQ(page.GetListCtrl().GetItemData(0), page.GetItemAt(0));
  EXPECT_EQ(static_cast<TestItem*>(page.GetItemAt(0))->GetOwnerPage(), &page);
  EXPECT_TRUE(page.IsModified());
  EXPECT_TRUE(page.IsCancelToClose());
}

TEST_F(ConfigTest, EditButtonEditsSelectedRowsInOrder) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\nb=2\r\nc=3\r\n"));
  Show(page);
  auto* a = static_cast<TestItem*>(page.GetItemAt(0));
  auto* b = static_cast<TestItem*>(page.GetItemAt(1));
  auto* c = static_cast<TestItem*>(page.GetItemAt(2));
  // Entry a will cancel and c will rename itself to "C".
  a->result = IDCANCEL;
  c->newName = "C";
  page.GetListCtrl().SetItemSelected(0, true);
  page.GetListCtrl().SetItemSelected(2, true);
  // Only selected rows run, each once; only c's accepted rename shows in the rows.
  page.OnButtonEdit();
  EXPECT_EQ(a->modalRuns, 1);
  EXPECT_EQ(b->modalRuns, 0);
  EXPECT_EQ(c->modalRuns, 1);
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"a", "b", "C"}));
  // One accepted edit is enough to mark the page modified.
  EXPECT_TRUE(page.IsModified());

  TestConfig other{context};
  other.OpenProfile(Write("b.ini", "x=1\r\n"));
  Show(other);
  static_cast<TestItem*>(other.GetItemAt(0))->result = IDCANCEL;
  other.GetListCtrl().SetItemSelected(0, true);
  // A double click edits the selection like the Edit button; a cancel leaves the page unmodified.
  other.OnListDblClick();
  EXPECT_FALSE(other.IsModified());
}

TEST_F(ConfigTest, DeleteButton) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\nb=2\r\nc=3\r\n"));
  Show(page);

  page.OnButtonDelete();  // nothing selected: no question (the strict mock would fail)
  EXPECT_EQ(page.GetItemCount(), 3);

  page.GetListCtrl().SetItemSelected(2, true);
  page.GetListCtrl().SetItemSelected(0, true);
  // Names are offered in row order, whatever order they were selected in; the first delete is
  // declined and the second confirmed.
  EXPECT_CALL(ui, ConfirmDelete(_, ElementsAre("a", "c"))).WillOnce(Return(IDCANCEL)).WillOnce(Return(IDOK));
  page.OnButtonDelete();
  EXPECT_EQ(page.GetItemCount(), 3);
  EXPECT_FALSE(page.IsModified());

  page.OnButtonDelete();
  EXPECT_EQ(page.Names(), std::vector<std::string>{"b"});
  EXPECT_EQ(page.RowNames(), std::vector<std::string>{"b"});
  // Deleted entries are freed at once.
  EXPECT_EQ(g_liveItems, 1);
  EXPECT_TRUE(page.IsModified());
}

TEST_F(ConfigTest, ColumnClicksSortDescendingThenReverse) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "b=2\r\nA=3\r\nc=1\r\n"));
  Show(page);
  // Traced: the direction flips on every click, whatever the column, and the first is descending.
  // Names give c, b, A. Values 1, 2, 3 ascending also give c, b, A. Names descending again keep
  // that order, and the last click gives A, b, c.
  page.OnListColumnClick(0);
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"c", "b", "A"}));
  page.OnListColumnClick(1);  // another column, reversed direction: values ascending
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"c", "b", "A"}));
  page.OnListColumnClick(0);
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"c", "b", "A"}));
  page.OnListColumnClick(0);
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"A", "b", "c"}));
}

TEST_F(ConfigTest, SortedRowsAreSavedInTheirDisplayedOrder) {
  TestConfig page{context};
  const std::string path = Write("a.ini", "a=1\r\nc=3\r\nb=2\r\n");
  page.OpenProfile(path);
  Show(page);
  page.OnListColumnClick(0);
  ASSERT_EQ(page.UpdateData(TRUE), TRUE);  // leaving the page with OK
  EXPECT_EQ(page.Names(), (std::vector<std::string>{"c", "b", "a"}));
  ASSERT_EQ(page.SaveProfile(page.GetProfilePath()), TRUE);
  // Since `UpdateData` reordered the entries to match the rows, the file follows the displayed
  // order.
  EXPECT_EQ(testenv::ReadFileBytes(path), "c=3\r\nb=2\r\na=1\r\n");
}

TEST_F(ConfigTest, CompareItemsBase) {
  TestConfig page{context};
  TestItem a("alpha", "Z"), b("ALPHA", "y");
  // Column 0 compares names regardless of case, so "alpha" equals "ALPHA". Column 1 finds "Z"
  // greater than "y", which a byte compare would not. Column 2 has no field and compares equal,
  // and a null entry sorts first.
  EXPECT_EQ(page.CompareItems(0, &a, &b), 0);
  EXPECT_GT(page.CompareItems(1, &a, &b), 0);
  EXPECT_EQ(page.CompareItems(2, &a, &b), 0);
  EXPECT_EQ(page.CompareItems(0, &a, &a), 0);
  EXPECT_LT(page.CompareItems(0, nullptr, &a), 0);
  EXPECT_GT(page.CompareItems(0, &a, nullptr), 0);
}

TEST_F(ConfigTest, ItemNameExistsIgnoresCaseAndTheExcepted) {
  TestConfig page{context};
  auto* server = new TestItem("Server1");
  page.AddItem(server);
  // Names match regardless of case, and the entry passed as the second argument is skipped.
  EXPECT_EQ(page.ItemNameExists("SERVER1", nullptr), TRUE);
  EXPECT_EQ(page.ItemNameExists("server1", server), FALSE);
  EXPECT_EQ(page.ItemNameExists("Server2", nullptr), FALSE);
}

TEST_F(ConfigTest, FillListAppendsAndActivationRefills) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\nb=2\r\n"));
  page.OnInitDialog();
  // `FillList` appends without clearing: two calls on two entries give 4 rows.
  page.FillList();
  page.FillList();
  EXPECT_EQ(page.GetListCtrl().GetItemCount(), 4);
  // Activation rebuilds the list from scratch, back to one row per entry.
  EXPECT_EQ(page.OnSetActive(), TRUE);
  EXPECT_EQ(page.RowNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(page.GetListCtrl().GetItemText(1, 1), "2");
  EXPECT_EQ(page.GetListCtrl().GetColumnHeading(0), plat::LoadString(52));
  EXPECT_EQ(page.GetListCtrl().GetColumnHeading(1), plat::LoadString(53));
}

TEST_F(ConfigTest, HiddenPageRefusesAWizardButNotASheet) {
  TestConfig page{context};
  page.OnInitDialog();
  EXPECT_EQ(page.PrepareWizardPage(), TRUE);
  page.SetHideInWizard(true);
  EXPECT_EQ(page.PrepareWizardPage(), FALSE);
  // The hide flag only matters in a wizard.
  EXPECT_TRUE(page.OnSetActive());  // outside a wizard the page is shown anyway
}

TEST_F(ConfigTest, OnlySavingClearsTheModifiedFlag) {
  // Opening or emptying the page leaves the flag, so the question to save still comes.
  TestConfig page{context};
  page.SetModifiedFlag(true);
  ASSERT_EQ(page.OpenProfile(Write("a.ini", "a=1\r\n")), TRUE);
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(page.OpenProfile(dir + "/missing.ini"), FALSE);
  EXPECT_TRUE(page.IsModified());
  page.ResetProfile();
  EXPECT_TRUE(page.IsModified());
  EXPECT_CALL(ui, AskYesNo(_, plat::LoadString(123), page.GetCaption(), IProfileUi::Icon::Question, _))
      .WillOnce(Return(false));
  // Answering No drops the changes and clears the flag.
  EXPECT_EQ(page.SaveModified(), TRUE);
  EXPECT_FALSE(page.IsModified());
}

TEST_F(ConfigTest, ResetProfileEmptiesThePage) {
  TestConfig page{context};
  page.OpenProfile(Write("a.ini", "a=1\r\n"));
  page.SetModifiedFlag(true);
  page.ResetProfile();
  EXPECT_EQ(page.GetItemCount(), 0);
  EXPECT_EQ(page.HasProfilePath(), FALSE);
  EXPECT_EQ(g_liveItems, 0);
  // Resetting frees every entry and drops the path but keeps the page's kind.
  EXPECT_EQ(page.GetProfileKind(), "UnitTestKind");
}

TEST_F(ConfigTest, EntriesStayOwnedByThePageUntilHandedBack) {
  {
    TestConfig page{context};
    page.OpenProfile(Write("a.ini", "a=1\r\nb=2\r\nc=3\r\n"));
    CItemDlg* b = page.GetItemAt(1);
    // Out of range: nothing handed back, nothing lost.
    EXPECT_EQ(page.RemoveItemAt(3), nullptr);
    EXPECT_EQ(page.RemoveItemAt(-1), nullptr);
    EXPECT_EQ(page.GetItemCount(), 3);

    std::unique_ptr<CItemDlg> removed = page.RemoveItemAt(1);
    ASSERT_EQ(removed.get(), b);
    EXPECT_EQ(removed->GetName(), "b");
    EXPECT_EQ(removed->GetValue(), "2");
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(g_liveItems, 3);  // the caller holds it now
    removed.reset();
    EXPECT_EQ(g_liveItems, 2);

    // Reordering by the rows moves the entries, never drops or copies one.
    Show(page);
    page.OnListColumnClick(0);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(g_liveItems, 2);

    // An entry handed back can be given to the page again.
    page.AddItem(page.RemoveItemAt(0));
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(g_liveItems, 2);
  }
  EXPECT_EQ(g_liveItems, 0);  // the page's end frees what it still holds
}

}  // namespace
