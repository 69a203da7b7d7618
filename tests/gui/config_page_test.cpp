// The profile page base in real sheets: rows, sorting by a header click, deleting through the
// buttons, leaving with OK, skipping in a wizard; the entry dialog's base window; the database
// profile's key-list page with its own buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "database/catalog_item.h"
#include "profiles/config_page_window.h"
#include "profiles/item_dlg_window.h"
#include "database/config_db.h"
#include "platform/cp932.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wizard_sheet.h"
#include "platform/gui/wx_text.h"
#include "profiles/config.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/window_context.h"

namespace {

// Records every message and the names each delete confirmation offered, and always confirms with
// IDOK, so every delete request goes through.
class ScriptedUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override { messages.push_back(text); }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>& names) override {
    deleteAsked = names;
    return IDOK;
  }
  std::vector<std::string> messages;
  std::vector<std::string> deleteAsked;
};

class Item : public CItemDlg {
 public:
  // An entry dialog on resource 3000 whose name and value are set up front, before any window
  // exists.
  Item(const std::string& name, const std::string& value) : CItemDlg(3000) {
    SetName(name);
    SetValue(value);
  }

 protected:
  // Reads the name back; an empty name is refused.
  BOOL DoDataExchange(BOOL bSave) override {
    // Nothing is done when loading; the dialog test below still finds the name and value in the
    // fields.
    if (!bSave) return TRUE;
    std::string name;
    // A failed read returns FALSE and leaves m_strName as it was; FailField reports "empty"
    // through the UI, which the dialog test finds as the only message.
    if (!ReadField(IDC_ITEM_NAME, name, "caption")) return FALSE;
    if (name.empty()) return FailField(IDC_ITEM_NAME, "empty", "caption");
    m_strName = name;
    return TRUE;
  }
};

class Page : public CConfig {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // A minimal page on resource 3001 whose read and write always succeed, so OK closes the sheet
  // without file access; entries are added in the order given, unsorted.
  Page(const CProfileContext& context, const Entries& entries) : CConfig(context, 3001) {
    CConfigSettings s;
    s.nCaptionId = 52;
    s.strKind = "GuiTestKind";
    s.strPathLabelUtf8 = "テスト :";
    ApplySettings(s);
    for (auto& [n, v] : entries) AddItem(new Item(n, v));
  }
  BOOL WriteProfile(const std::string&) override { return TRUE; }
  CItemDlg* CreateItem() override { return new Item("", ""); }
  BOOL ReadProfile() override { return TRUE; }
  // Reads the page's own item order, which the first test compares with the displayed order after
  // OK.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 0; i < GetItemCount(); ++i) out.push_back(GetItemAt(i)->GetName());
    return out;
  }
};

// -99 marks a sheet that the script did not close, so a test expecting IDOK fails when the OK
// press did not end the sheet.
int RunScripted(plat::gui::PropertySheet& sheet, std::function<void()> script) {
  wxTheApp->CallAfter([&sheet, script] {
    script();
    if (sheet.GetWindow()) sheet.EndDialog(-99);
  });
  return sheet.DoModal();
}

std::vector<std::string> ListNames(wxListCtrl* list) {
  std::vector<std::string> out;
  // Column 0 texts, converted from wxString through UTF-8 so they compare with UTF-8 literals.
  for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(std::string(list->GetItemText(i, 0).utf8_str()));
  return out;
}

// Sends the button event a click would send; the id must name a child of window.
void Click(wxWindow* window, int id) {
  wxCommandEvent e(wxEVT_BUTTON, id);
  e.SetEventObject(window->FindWindow(id));
  window->FindWindow(id)->ProcessWindowEvent(e);
}

class ConfigPageWindowTest : public testing::Test {
 protected:
  ScriptedUi ui;
  const CProfileContext context = WindowContextAsking(ui);
};

TEST_F(ConfigPageWindowTest, RowsSortDeleteAndLeaveWithOk) {
  Page page(context, Page::Entries{{"b", "2"}, {"a", "1"}, {"c", "3"}});
  plat::gui::PropertySheet sheet(std::string("sheet"));
  sheet.AddPage(&PageOf(page));
  int result = RunScripted(sheet, [&] {
    wxWindow* w = PageWindowOf(page);
    ASSERT_NE(w, nullptr);
    auto* list = dynamic_cast<wxListCtrl*>(w->FindWindow(IDC_ITEM_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnCount(), 2);
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetColumn(0, column));
    EXPECT_EQ(std::string(column.GetText().utf8_str()), "名前");
    // Rows appear in insertion order before any sort.
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(std::string(list->GetItemText(2, 1).utf8_str()), "3");

    // A click on the name header from the unsorted state sorts descending here: b, a, c becomes c,
    // b, a.
    wxListEvent header(wxEVT_LIST_COL_CLICK, IDC_ITEM_LIST);
    header.m_col = 0;
    header.SetEventObject(list);
    list->ProcessWindowEvent(header);
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"c", "b", "a"}));

    Click(w, IDC_ITEM_DELETE);  // nothing selected: no question
    EXPECT_TRUE(ui.deleteAsked.empty());
    // Only row 1, "b", is selected.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(w, IDC_ITEM_DELETE);
    EXPECT_EQ(ui.deleteAsked, std::vector<std::string>{"b"});
    // "a" moved up from row 2 into row 1, the deleted row's place.
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"c", "a"}));
    // The row that took the deleted one's place is the selection and the current row.
    std::vector<long> selected;
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      selected.push_back(row);
    EXPECT_EQ(selected, std::vector<long>{1});
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 1);
    EXPECT_TRUE(page.IsModified());
    // Closes the sheet through its OK path; the result checked below is IDOK.
    sheet.PressButton(PSBTN_OK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(page.Names(), (std::vector<std::string>{"c", "a"}));  // the displayed order
  // The page window is gone once the sheet has ended, while the page's list control object keeps
  // its rows.
  EXPECT_EQ(PageWindowOf(page), nullptr);
  EXPECT_EQ(page.GetListCtrl().GetItemCount(), 2);  // the rows outlive the window
}

TEST_F(ConfigPageWindowTest, WizardSkipsAPageHiddenInWizards) {
  struct Plain : plat::gui::PropertyPage {
    explicit Plain(unsigned id) : PropertyPage(id) {}
    // Each plain page is an empty vertical sizer; they stand at indices 0 and 2 around the profile
    // page.
    void CreateControls(wxWindow* parent) override { parent->SetSizer(new wxBoxSizer(wxVERTICAL)); }
  } first(1), last(3);
  Page page(context, Page::Entries{{"x", "1"}});
  page.SetHideInWizard(true);
  plat::gui::WizardSheet wizard(std::string("wizard"));
  wizard.AddPage(&first);
  wizard.AddPage(&PageOf(page));
  wizard.AddPage(&last);
  std::vector<int> at;
  RunScripted(wizard, [&] {
    // Next from index 0 passes over the hidden page and lands on index 2.
    wizard.PressButton(PSBTN_NEXT);
    at.push_back(wizard.GetActiveIndex());
    // Visible again before Back, so Back stops on it at index 1 instead of going to index 0.
    page.SetHideInWizard(false);
    wizard.PressButton(PSBTN_BACK);
    at.push_back(wizard.GetActiveIndex());
    // On the middle page both directions are open.
    EXPECT_TRUE(wizard.IsButtonEnabled(PSBTN_BACK));
    EXPECT_TRUE(wizard.IsButtonEnabled(PSBTN_NEXT));
    wizard.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(at, (std::vector<int>{2, 1}));
}

TEST_F(ConfigPageWindowTest, ItemDialogShowsItsDataAndKeepsOpenOnAFailedCheck) {
  Item item("server", "\\\\server\\share");
  item.SetContext(context);
  int shownName = 0;
  // Runs inside the modal loop that EditModal starts below, while the dialog is shown.
  wxTheApp->CallAfter([&] {
    wxDialog* dlg = ShownDialogOf(item);
    ASSERT_NE(dlg, nullptr);
    auto* name = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(IDC_ITEM_NAME));
    auto* value = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(IDC_ITEM_VALUE));
    ASSERT_TRUE(name && value);
    // Kept as a plain value and checked after the loop, because an ASSERT inside the lambda only
    // leaves the lambda.
    shownName = name->GetValue() == "server" && value->GetValue() == "\\\\server\\share";
    name->ChangeValue("");
    // With an empty name OnOK fails, the dialog stays modal and the only message is the one
    // FailField sent.
    EXPECT_FALSE(item.OnOK());
    EXPECT_TRUE(dlg->IsModal());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"empty"});
    name->ChangeValue("renamed");
    // The second OnOK succeeds and ends the modal loop, so EditModal returns IDOK with the new
    // name stored.
    EXPECT_TRUE(item.OnOK());
  });
  EXPECT_EQ(item.EditModal(nullptr), IDOK);
  EXPECT_TRUE(shownName);
  EXPECT_EQ(item.GetName(), "renamed");
  EXPECT_EQ(ShownDialogOf(item), nullptr);

  // DoModal runs the same dialog again; OnCancel ends it with IDCANCEL.
  wxTheApp->CallAfter([&] { item.OnCancel(); });
  EXPECT_EQ(item.DoModal(), IDCANCEL);
}


// The database profile's key-list page: its own buttons beside the list, the moves, "全て追加(&V)"
// greyed without statistics and the removal as "除外(&X)...".
TEST_F(ConfigPageWindowTest, DatabaseKeyListPageMovesKeysWithItsOwnButtons) {
  CConfigDB db{context};
  // Five keys, added in the order A to E.
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    auto* key = new CCatalogItem();
    key->SetKeyName(name);
    db.AddItem(key);
  }
  plat::gui::PropertySheet sheet(std::string("sheet"));
  sheet.AddPage(&PageOf(db));
  const int result = RunScripted(sheet, [&] {
    wxWindow* w = PageWindowOf(db);
    ASSERT_NE(w, nullptr);
    // Each button id with the label it must carry, compared as UTF-8.
    const std::pair<int, const char*> buttons[] = {
        {IDC_ADD_ALL, "全て追加(&V)"}, {IDC_MOVE_TOP, "先頭(&T)"},
        {IDC_MOVE_UP, "上(&U)"},       {IDC_MOVE_DOWN, "下(&D)"},
        {IDC_MOVE_BOTTOM, "末尾(&L)"}, {IDC_ITEM_DELETE, "除外(&X)..."},
    };
    for (const auto& [id, label] : buttons) {
      auto* button = dynamic_cast<wxButton*>(w->FindWindow(id));
      ASSERT_NE(button, nullptr) << id;
      EXPECT_EQ(std::string(button->GetLabel().utf8_str()), label);
    }
    EXPECT_FALSE(w->FindWindow(IDC_ADD_ALL)->IsEnabled());  // no run yet
    // The move buttons stand beside the list, to its right.
    auto* list = dynamic_cast<wxListCtrl*>(w->FindWindow(IDC_ITEM_LIST));
    ASSERT_NE(list, nullptr);
    // The move buttons' left edge lies at or beyond the list's right edge.
    EXPECT_GE(w->FindWindow(IDC_MOVE_TOP)->GetPosition().x, list->GetRect().GetRight());
    testenv::SaveScreenshot("key_list_page.png");

    // Rows 1 and 3, B and D, are selected; moving to the top keeps their relative order, giving B,
    // D, A, C, E.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(w, IDC_MOVE_TOP);
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"B", "D", "A", "C", "E"}));
    // The selection went with the moved rows, so B and D now go to the bottom together.
    Click(w, IDC_MOVE_BOTTOM);
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"A", "C", "E", "B", "D"}));
    Click(w, IDC_MOVE_DOWN);  // D is last: nothing moves
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"A", "C", "E", "B", "D"}));
    // Each selected row moves up one: B from 3 to 2 and D from 4 to 3.
    Click(w, IDC_MOVE_UP);
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"A", "C", "B", "D", "E"}));
    EXPECT_NE(list->GetItemState(3, wxLIST_STATE_FOCUSED), 0);  // the last row moved

    // Row 2 (B) is deselected, leaving only D, so the delete question names D alone and the OK
    // answer removes it.
    list->SetItemState(2, 0, wxLIST_STATE_SELECTED);
    Click(w, IDC_ITEM_DELETE);
    EXPECT_EQ(ui.deleteAsked, std::vector<std::string>{"D"});
    sheet.PressButton(PSBTN_OK);
  });
  EXPECT_EQ(result, IDOK);
  std::vector<std::string> keys;
  for (int i = 0; i < db.GetItemCount(); ++i) keys.push_back(db.GetItemAt(i)->GetName());
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "C", "B", "E"}));  // the table's column order
}
}  // namespace
