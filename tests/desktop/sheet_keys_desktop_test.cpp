// Keys of pages and sheets under a window manager, pressed as a person does: a label's letter
// moves the focus to its field (the scheduling wizard's 開始日(&D) and 開始時刻(&T)); Ctrl+Tab and
// Ctrl+Shift+Tab change a property sheet's pages, and the arrows on its tab row leave the focus
// there.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "profiles/config_dest.h"
#include "profiles/config_server.h"
#include "transfer/server_item.h"
#include "profiles/config_page_window.h"
#include "profiles/settings_page_window.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "wizards/wiz_sht_task.h"

namespace {

// The shown label with the text under root.
wxWindow* FindLabel(wxWindow* root, const char* utf8) {
  // Walks every descendant depth first, so a label nested inside panels is found, and returns the
  // first match in child order. Hidden labels are skipped, so a label on a page that is not shown
  // does not count. The text is compared after converting it from UTF-8, because the labels are
  // Japanese.
  for (wxWindow* child : root->GetChildren()) {
    if (dynamic_cast<wxStaticText*>(child) && child->IsShown() && child->GetLabel() == wxString::FromUTF8(utf8))
      return child;
    if (wxWindow* found = FindLabel(child, utf8)) return found;
  }
  return nullptr;
}

// True when window is within itself or has within among its ancestors, and false for a null
// window. The focus can sit on an inner child of a composite field rather than on the field
// itself.
bool IsIn(wxWindow* window, wxWindow* within) {
  for (; window != nullptr; window = window->GetParent())
    if (window == within) return true;
  return false;
}

// Each test starts the console app and makes a fresh backdrop that parents the sheet. It also
// installs a message box hook that answers No to yes/no questions and OK to anything else, so no
// box waits for a person. TearDown restores the earlier hook and destroys the backdrop.
class SheetKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    backdrop = new testenv::Backdrop;
    previous = plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long style) {
      return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previous);
    backdrop->Destroy();
  }
  testenv::Backdrop* backdrop = nullptr;
  plat::gui::MessageBoxHook previous;
};

// CallAfter runs the body only once DoModal's loop is running. DoModal blocks until
// PressButton(PSBTN_CANCEL) ends that loop. An ASSERT inside the body returns only from the
// lambda, so checked records whether the body reached its end.
TEST_F(SheetKeysTest, ALabelsLetterMovesTheFocusToItsField) {
  CWizShtTask sheet(253, backdrop);
  bool checked = false;
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    // The daily page: 開始日 and 開始時刻 above their fields.
    for (int index = 0; index < sheet.GetPageCount(); ++index) {
      // Every page with the daily template is made active. If no page has it, the active page is
      // left as it was and the assertion below fails.
      if (sheet.GetPage(index)->GetTemplateId() != IDD_WIZ_TASK_DAY) continue;
      sheet.SetActivePage(index);
    }
    ASSERT_EQ(sheet.GetActivePage()->GetTemplateId(), static_cast<unsigned>(IDD_WIZ_TASK_DAY));
    wxWindow* page = sheet.GetActivePage()->GetWindow();
    desktop::Settle();
    // Activates the sheet again after the page change, so the keys pressed below reach this
    // window.
    ASSERT_TRUE(desktop::Activate(window));
    wxWindow* date = page->FindWindow(IDC_DAY_BEGIN);
    wxWindow* time = page->FindWindow(IDC_DAY_START);
    ASSERT_TRUE(date && time);
    ASSERT_NE(FindLabel(page, "開始日(&D):"), nullptr);
    ASSERT_NE(FindLabel(page, "開始時刻(&T):"), nullptr);
    // The order t, d, t makes each step move the focus away from where the step before left it.
    // The last step therefore proves that Alt+T brings the focus back to the time field.
    for (const auto& [key, field] : {std::pair{"alt+t", time}, std::pair{"alt+d", date}, std::pair{"alt+t", time}}) {
      ASSERT_TRUE(desktop::Keys({key}));
      // Uses IsIn rather than equality, because the focus may land on a child of the field.
      EXPECT_TRUE(desktop::WaitUntil([field] { return IsIn(wxWindow::FindFocus(), field); }, 3000))
          << key << ": the focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0);
    }
    desktop::SaveScreen("desktop_label_letter.png");
    checked = true;
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  EXPECT_TRUE(checked);
}

// A number typed past the box's bound becomes the bound, wholly selected, so that the next digit
// typed replaces it (the daily page's interval: at most 365 days).
TEST_F(SheetKeysTest, ANumberBoxThatClampsSelectsItsWholeText) {
  CWizShtTask sheet(253, backdrop);
  wxString value;
  long from = -1, to = -1;
  bool focused = false;
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    for (int index = 0; index < sheet.GetPageCount(); ++index)
      if (sheet.GetPage(index)->GetTemplateId() == IDD_WIZ_TASK_DAY) sheet.SetActivePage(index);
    wxWindow* page = sheet.GetActivePage()->GetWindow();
    desktop::Settle();
    ASSERT_TRUE(desktop::Activate(window));
    wxWindow* interval = page->FindWindow(IDC_DAY_INTERVAL);
    auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(IDC_DAY_EDIT));
    ASSERT_TRUE(interval && edit);
    // Clicks 8 pixels in from the left edge of the interval control, halfway down. The edit box is
    // only typed into once this click has enabled it.
    ASSERT_TRUE(desktop::ClickAt(interval, wxPoint(8, interval->GetSize().y / 2)));
    ASSERT_TRUE(desktop::WaitUntil([edit] { return edit->IsEnabled(); }));
    ASSERT_TRUE(desktop::ClickAt(edit, wxPoint(edit->GetSize().x / 2, edit->GetSize().y / 2)));
    ASSERT_TRUE(desktop::WaitUntil([edit] { return edit->HasFocus(); }));
    // Ctrl+A selects whatever the box held, so 400 replaces it. 400 is past the bound of 365, so
    // the box should read 365 with the selection from 0 to 3.
    ASSERT_TRUE(desktop::Keys({"ctrl+a", "4", "0", "0"}));
    // The result of this wait is not checked. The expectations after DoModal report the value and
    // the selection.
    desktop::WaitUntil([edit] { return edit->GetValue() == "365"; }, 3000);
    desktop::Settle();
    // The state is copied out so that it can be checked after the modal loop has ended.
    value = edit->GetValue();
    edit->GetSelection(&from, &to);
    focused = edit->HasFocus();
    desktop::SaveScreen("desktop_number_box_clamped.png");
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(value, "365");
  EXPECT_TRUE(focused);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 3) << "the whole text selected";
}

// A property sheet opens with the focus on its page's first control, where it shows (not on the
// page's panel, where nothing does).
TEST_F(SheetKeysTest, ASheetOpensWithTheFocusOnItsPagesFirstControl) {
  CConfigDest transfer{WindowContext()};
  plat::gui::PropertySheet sheet(74, backdrop);
  sheet.SetPropertiesTitle(true);
  sheet.AddPage(&PageOf(transfer));
  AddSettingsPages(sheet, transfer);
  std::string focusedClass;
  bool inPage = false;
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    wxWindow* page = sheet.GetActivePage()->GetWindow();
    // Waits up to 3000 ms for any text control to hold the focus. The result is unchecked;
    // focusedClass and inPage report it afterwards.
    desktop::WaitUntil([&] { return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr; }, 3000);
    desktop::Settle();
    wxWindow* focus = wxWindow::FindFocus();
    focusedClass = focus ? std::string(wxString(focus->GetClassInfo()->GetClassName()).utf8_str()) : "nothing";
    // Excludes the page's own panel and any window outside the page. A null focus gives false.
    inPage = focus != page && IsIn(focus, page);
    desktop::SaveScreen("desktop_sheet_opened_focus.png");
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  while (sheet.GetPageCount() > 0) sheet.RemovePage(sheet.GetPageCount() - 1);
  EXPECT_TRUE(inPage) << "the focus is on " << focusedClass;
  EXPECT_EQ(focusedClass, "wxTextCtrl");
}

TEST_F(SheetKeysTest, CtrlTabChangesPagesAndTheArrowsKeepTheFocusOnTheTabs) {
  CConfigDest transfer{WindowContext()};
  plat::gui::PropertySheet sheet(74, backdrop);
  sheet.SetPropertiesTitle(true);
  sheet.AddPage(&PageOf(transfer));
  AddSettingsPages(sheet, transfer);
  // Both step lists below rely on exactly three pages, indices 0 to 2.
  ASSERT_EQ(sheet.GetPageCount(), 3);
  bool checked = false;
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    ASSERT_TRUE(desktop::Activate(window));
    desktop::Settle();
    wxNotebook* tabs = nullptr;
    // Searches only the dialog's direct children, and the last notebook found among them is kept.
    for (wxWindow* child : window->GetChildren())
      if (auto* notebook = dynamic_cast<wxNotebook*>(child)) tabs = notebook;
    ASSERT_NE(tabs, nullptr);
    struct Step {
      const char* key;
      int page;
    };
    // Starting from page 0, Ctrl+Tab goes to 1, then 2, then wraps to 0. Ctrl+Shift+Tab then wraps
    // back to 2, then 1, so the sequence ends on page 1.
    for (const Step& step : {Step{"ctrl+Tab", 1}, Step{"ctrl+Tab", 2}, Step{"ctrl+Tab", 0}, Step{"ctrl+shift+Tab", 2},
                             Step{"ctrl+shift+Tab", 1}}) {
      ASSERT_TRUE(desktop::Keys({step.key}));
      EXPECT_TRUE(desktop::WaitUntil([&] { return sheet.GetActiveIndex() == step.page; }, 3000))
          << step.key << " to page " << step.page << ": page " << sheet.GetActiveIndex();
      desktop::Settle();
    }
    // The tab row: a click on the shown page's tab, then the arrows.
    ASSERT_TRUE(testenv::ClickTab(tabs, 1));
    ASSERT_TRUE(desktop::WaitUntil([tabs] { return wxWindow::FindFocus() == tabs; }, 3000));
    // From page 1, Right goes to 2, then Left to 1 and Left to 0.
    for (const Step& step : {Step{"Right", 2}, Step{"Left", 1}, Step{"Left", 0}}) {
      ASSERT_TRUE(desktop::Keys({step.key}));
      EXPECT_TRUE(desktop::WaitUntil([&] { return sheet.GetActiveIndex() == step.page; }, 3000))
          << step.key << " to page " << step.page << ": page " << sheet.GetActiveIndex();
      desktop::Settle();
      // EXPECT rather than ASSERT, so every arrow is still pressed and checked after a failure.
      EXPECT_EQ(wxWindow::FindFocus(), tabs) << step.key << ": the focus left the tab row";
    }
    desktop::SaveScreen("desktop_sheet_tabs.png");
    checked = true;
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  EXPECT_TRUE(checked);
  while (sheet.GetPageCount() > 0) sheet.RemovePage(sheet.GetPageCount() - 1);
}

// A profile page's entry list whose current row is not selected (as after a click beside the
// rows): Up on the first row selects it, as an arrow that moves selects the row it moves to.
TEST_F(SheetKeysTest, UpOnTheFirstRowSelectsIt) {
  CConfigServer servers{WindowContext()};
  // Two entries, so row 0 has a row below it and the list is not a single row.
  for (const char* name : {"alpha", "beta"}) {
    auto* item = new CServerItem(&servers);
    item->SetName(name);
    // Builds a UNC-style value: two backslashes, the name, then a share part.
    item->SetValue(std::string("\\\\") + name + "\\share");
    servers.AddItem(item);
  }
  plat::gui::PropertySheet sheet(74, backdrop);
  sheet.AddPage(&PageOf(servers));
  long selected = -1, current = -1;
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    auto* list = dynamic_cast<wxListCtrl*>(window->FindWindow(IDC_ITEM_LIST));
    ASSERT_NE(list, nullptr);
    list->SetFocus();
    // Clears the selection on every row. The next line then marks row 0 as focused but not
    // selected.
    for (int row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    ASSERT_TRUE(desktop::WaitUntil([list] { return list->HasFocus(); }));
    desktop::Settle();
    ASSERT_TRUE(desktop::Keys({"Up"}));
    // Waits up to 3000 ms for any row to become selected. Both lookups below give -1 if no row has
    // that state.
    desktop::WaitUntil([list] { return list->GetSelectedItemCount() > 0; }, 3000);
    selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    current = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    desktop::SaveScreen("desktop_sheet_up_on_first_row.png");
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  while (sheet.GetPageCount() > 0) sheet.RemovePage(sheet.GetPageCount() - 1);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(current, 0);
}
}  // namespace
