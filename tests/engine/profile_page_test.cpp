// A profile page's model without a window: shown through fake controls, a fake list and a fake
// page view, its entries edited through their dialogs' controls, saved and opened again.
#include "profiles/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/string_table.h"
#include "profiles/common_dir_item.h"
#include "resources/resource_ids.h"
#include "tests/support/test_env.h"

namespace {

// Dialog controls held as a map from control id to text. Only ids with an entry exist, and GetText
// uses at(), so every id read must be seeded first. Checks report none, and enabling, showing and
// focusing do nothing.
struct MapControls : IDialogControls {
  std::map<int, std::string> texts;
  bool HasControl(int id) const override { return texts.count(id) != 0; }
  bool GetText(int id, std::string& text) const override {
    text = texts.at(id);
    return true;
  }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  std::optional<int> GetCheck(int) const override { return std::nullopt; }
  void SetCheck(int, int) override {}
  void Enable(int, bool) override {}
  bool IsEnabled(int) const override { return true; }
  void Show(int, bool) override {}
  void Focus(int) override {}
};

// The shown rows: first column texts and the selection.
struct FakeList : IListControl {
  // First-column texts in display order; InsertRow puts a text at the given index and shifts later
  // rows down.
  std::vector<std::string> rows;
  // Selected row indices. Deleting any row clears the whole set rather than renumbering it, so
  // nothing stays selected after a delete.
  std::set<int> selected;
  // Counts InsertColumn calls since the last DeleteAllColumns; an activated page leaves 2.
  int columns = 0;
  void InsertColumn(int, const std::string&, ListAlign, int) override { ++columns; }
  void DeleteAllColumns() override { columns = 0; }
  int GetColumnCount() const override { return columns; }
  void InsertRow(int row, const std::string& text, int) override { rows.insert(rows.begin() + row, text); }
  void SetCell(int, int, const std::string&) override {}
  void DeleteRow(int row) override {
    rows.erase(rows.begin() + row);
    selected.clear();
  }
  void DeleteAllRows() override {
    rows.clear();
    selected.clear();
  }
  int GetRowCount() const override { return static_cast<int>(rows.size()); }
  void SetSelected(int row, bool on) override {
    if (on) selected.insert(row);
    else selected.erase(row);
  }
  bool IsSelected(int row) const override { return selected.count(row) != 0; }
  void FocusRow(int) override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
};

// Answers IsInWizard from wizard and counts the page's requests, so tests compare how often each
// was made.
struct FakeView : IConfigPageView {
  bool wizard = false;
  int backAndNext = 0;
  int cancelToClose = 0;
  bool IsInWizard() const override { return wizard; }
  void EnableBackAndNext() override { ++backAndNext; }
  void CancelToClose() override { ++cancelToClose; }
};

// Records every message text; AskYesNo always declines and ConfirmDelete always answers IDOK.
struct ScriptUi : IProfileUi {
  std::vector<std::string> messages;
  std::string savePath;
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override {
    messages.push_back(text);
  }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  // Hands back savePath and reports success only when it is non-empty, so an empty savePath acts
  // as a cancelled file dialog.
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string& path) override {
    path = savePath;
    return !path.empty();
  }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
};

// Each entry dialog gets the next name and value typed in, then OK; a refused OK cancels.
struct TypingWindows : IDialogModelWindows {
  // Name and value pairs taken from the front, one per dialog run, in order.
  std::vector<std::pair<std::string, std::string>> typed;
  // The cast to a reference throws std::bad_cast for any dialog that is not a CItemDlg. The texts
  // are typed after BeginDialog, so whatever it writes into the fields is replaced, as by a user.
  // When OnOK refuses, OnCancel closes the dialog, and FinishDialog's result goes back to the
  // page.
  int RunDialog(CDialogModel& dialog) override {
    auto& item = dynamic_cast<CItemDlg&>(dialog);
    auto controls = std::make_unique<MapControls>();
    // The map object keeps its address when the unique_ptr is moved into the dialog, so typing
    // through c reaches the controls the dialog was given.
    MapControls& c = *controls;
    // operator[] creates empty entries, so HasControl reports both fields before BeginDialog runs.
    c.texts[IDC_ITEM_NAME];
    c.texts[IDC_ITEM_VALUE];
    item.BeginDialog(std::move(controls), nullptr);
    c.texts[IDC_ITEM_NAME] = typed.front().first;
    c.texts[IDC_ITEM_VALUE] = typed.front().second;
    typed.erase(typed.begin());
    if (!item.OnOK()) item.OnCancel();
    return item.FinishDialog();
  }
  // Sheets run through the same typing path as dialogs.
  int RunSheet(CDialogModel& dialog) override { return RunDialog(dialog); }
  int ConfirmDeleteWithoutNote(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
};

// A page of directory entries kept as "name=value" lines.
class DirectoryPage : public CConfig {
 public:
  explicit DirectoryPage(const CProfileContext& context) : CConfig(context, 3001) {}
  // Every new entry is a CCommonDirItem, the type RunDialog casts to.
  CItemDlg* CreateItem() override { return new CCommonDirItem(); }
  // One "name=value" line per item in page order; success is read from the stream's state after
  // the last write.
  BOOL WriteProfile(const std::string& path) override {
    std::ofstream out(path);
    for (int i = 0; i < GetItemCount(); ++i) out << GetItemAt(i)->GetName() << '=' << GetItemAt(i)->GetValue() << '\n';
    return out.good() ? TRUE : FALSE;
  }
  // Each line splits at its first '='. "CURDIR=\Varne" gives name "CURDIR" and value "\Varne", and
  // a value holding '=' keeps all of it. A missing file gives FALSE.
  BOOL ReadProfile() override {
    std::ifstream in(GetProfilePath());
    if (!in) return FALSE;
    for (std::string line; std::getline(in, line);) {
      auto* item = new CCommonDirItem();
      item->SetName(line.substr(0, line.find('=')));
      item->SetValue(line.substr(line.find('=') + 1));
      AddItem(item);
    }
    return TRUE;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < GetItemCount(); ++i) names.push_back(GetItemAt(i)->GetName());
    return names;
  }
};

// A page shown the way the window half shows it: fields, rows and view bound, then activated.
struct ShownPage {
  // Binds the view, then the field controls with the profile path seeded, then the list, whose raw
  // pointer is kept for checks; OnInitDialog runs last, once everything is bound.
  explicit ShownPage(DirectoryPage& p) : page(p) {
    auto controls = std::make_unique<MapControls>();
    controls->texts[IDC_PROFILE_PATH];
    page.SetView(&view);
    page.Fields().Attach(std::move(controls));
    auto rows = std::make_unique<FakeList>();
    list = rows.get();
    page.GetListCtrl().Attach(std::move(rows));
    page.OnInitDialog();
  }
  // Unbinds in the reverse order so the page drops its pointer to view, a member of this object,
  // before that member is destroyed.
  ~ShownPage() {
    page.GetListCtrl().Detach();
    page.Fields().Detach();
    page.SetView(nullptr);
  }
  // A reference, so the DirectoryPage must outlive this object; the tests declare it first.
  DirectoryPage& page;
  FakeView view;
  FakeList* list = nullptr;
};

// context holds pointers to ui and windows, which are declared before it so they exist when it is
// built.
class ProfilePageWithoutWindow : public testing::Test {
 protected:
  ScriptUi ui;
  TypingWindows windows;
  const CProfileContext context{&ui, &windows};
};

// Activation adds two columns. Of three adds, the third clashes with an existing name ignoring
// case and is refused with one message naming it, so CancelToClose is asked for twice. Deleting
// the selected first row leaves "CURDIR" in both list and items. Saving through the scripted path
// clears the modified flag and shows the path, and a fresh page opening that file reads the entry
// back.
TEST_F(ProfilePageWithoutWindow, EntriesAreAddedRefusedDeletedAndTheProfileSavedAndOpenedAgain) {
  DirectoryPage page{context};
  ShownPage shown(page);
  ASSERT_TRUE(page.OnSetActive());
  EXPECT_EQ(shown.list->columns, 2);

  windows.typed = {{"XCURDIR", "\\Varne\\Bin32"}, {"CURDIR", "\\Varne"}, {"xcurdir", "\\Other"}};
  page.OnButtonAdd();
  page.OnButtonAdd();
  page.OnButtonAdd();  // the name is taken (ignoring case): refused, nothing added
  EXPECT_EQ(shown.list->rows, (std::vector<std::string>{"XCURDIR", "CURDIR"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("xcurdir"), std::string::npos);
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(shown.view.cancelToClose, 2);

  // Row 0 is "XCURDIR", so the delete removes the first entry added.
  shown.list->SetSelected(0, true);
  page.OnButtonDelete();
  EXPECT_EQ(shown.list->rows, std::vector<std::string>{"CURDIR"});
  EXPECT_EQ(page.Names(), std::vector<std::string>{"CURDIR"});

  ui.savePath = testenv::MakeTempDir("page") + "/dirs.ini";
  page.OnButtonSave();
  EXPECT_FALSE(page.IsModified());
  EXPECT_EQ(page.Fields().GetText(IDC_PROFILE_PATH), ui.savePath);

  // This page is never shown, so OpenProfile must work with no list, fields or view bound.
  DirectoryPage reopened{context};
  ASSERT_TRUE(reopened.OpenProfile(ui.savePath));
  EXPECT_EQ(reopened.Names(), std::vector<std::string>{"CURDIR"});
  EXPECT_EQ(reopened.GetItemAt(0)->GetValue(), "\\Varne");
}

// In a wizard, a page set to hide refuses activation and one not hidden accepts it; the test
// expects the back-and-next count to be 2 after both calls.
TEST_F(ProfilePageWithoutWindow, InAWizardAHiddenPageIsSkippedAndAShownOneOffersBackAndNext) {
  DirectoryPage page{context};
  ShownPage shown(page);
  shown.view.wizard = true;
  page.SetHideInWizard(true);
  EXPECT_FALSE(page.OnSetActive());
  page.SetHideInWizard(false);
  EXPECT_TRUE(page.OnSetActive());
  EXPECT_EQ(shown.view.backAndNext, 2);
}

}  // namespace
