// The transfer-entry dialog and the generic settings page on screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "platform/gui/property_sheet.h"
#include "profiles/item_dlg_window.h"
#include "platform/string_table.h"
#include "profiles/page_generic_config.h"
#include "profiles/settings_page_window.h"
#include "profiles/transfer_entry_rules.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/window_context.h"
#include "tests/unit/transfer_test_ui.h"

namespace te = transfer_entry;

TEST(TransferEntryDialog, ReceivingEntryWithStoredFlagsOpensAndClosesUnchanged) {
  TransferTestUi ui;
  CTransferFileItem item;
  item.SetContext(WindowContextAsking(ui));
  item.SetDirection(0);
  item.SetName("\\Data");
  item.SetValue("/in");
  item.SetFilePattern("*.vrn");
  // The flags are set before EditModal so the dialog loads them, and after OK they are checked to
  // come back unchanged.
  item.SetFlags(0x104);
  bool checked = false;
  // The script is queued so it runs inside EditModal's loop once the dialog is shown; checked
  // proves it ran at all.
  wxTheApp->CallAfter([&] {
    wxDialog* dlg = ShownDialogOf(item);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->FindWindow(IDC_BROWSE_SOURCE)->IsShown());
    EXPECT_FALSE(dlg->FindWindow(IDC_BROWSE_FILE)->IsShown());
    EXPECT_TRUE(dlg->FindWindow(IDC_BROWSE_TARGET)->IsShown());
    EXPECT_EQ(dlg->FindWindow(IDC_DIRECTION_NOTE)->GetLabel(), wxString::FromUTF8(plat::LoadStringUtf8(104)));
    EXPECT_FALSE(dlg->FindWindow(IDC_COPY_ALWAYS)->IsShownOnScreen());  // details collapsed
    EXPECT_TRUE(static_cast<wxRadioButton*>(dlg->FindWindow(IDC_COPY_IF_MISSING))->GetValue());
    EXPECT_FALSE(dlg->FindWindow(IDC_SKIP_IF_NEWER)->IsEnabled());
    EXPECT_TRUE(dlg->FindWindow(IDC_PATTERN)->IsEnabled());
    // The height is read while the details are collapsed, so the growth after they open can be
    // checked.
    int collapsed = dlg->GetSize().GetHeight();
    // The check is set first and the handler is then called directly; no click event is sent.
    item.Fields().SetCheck(IDC_ENTRY_DETAILS, 1);
    item.OnDetailsClicked();
    EXPECT_TRUE(dlg->FindWindow(IDC_COPY_ALWAYS)->IsShownOnScreen());
    EXPECT_GT(dlg->GetSize().GetHeight(), collapsed);
    checked = true;
    item.OnOK();
  });
  EXPECT_EQ(item.EditModal(nullptr), IDOK);
  EXPECT_TRUE(checked);
  EXPECT_EQ(item.GetFlags(), 0x104);
  EXPECT_EQ(item.GetFilePattern(), "*.vrn");
  // DetailsShown is still true after OK, so the expanded state outlives the dialog.
  EXPECT_TRUE(item.DetailsShown());
  EXPECT_TRUE(ui.messages.empty());
}

TEST(TransferEntryDialog, NoConditionStaysUnchosen) {
  TransferTestUi ui;
  CTransferFileItem item;
  item.SetContext(WindowContextAsking(ui));
  item.SetName("/src");
  item.SetValue("\\dst");
  // With flags 0 none of the three copy conditions is selected, and OK keeps 0 rather than
  // choosing one.
  item.SetFlags(0);
  wxTheApp->CallAfter([&] {
    wxDialog* dlg = ShownDialogOf(item);
    for (int id : {IDC_COPY_ALWAYS, IDC_COPY_IF_EXISTS, IDC_COPY_IF_MISSING})
      EXPECT_FALSE(static_cast<wxRadioButton*>(dlg->FindWindow(id))->GetValue()) << id;
    item.OnOK();
  });
  EXPECT_EQ(item.EditModal(nullptr), IDOK);
  EXPECT_EQ(item.GetFlags(), 0);
}

TEST(TransferGenericPageWindow, ThreadCountOutsideTheRangeIsRefused) {
  TransferTestUi ui;
  CPageGenericConfig page{WindowContextAsking(ui)};
  // The page starts at 8 threads, which the edit shows as text.
  page.m_nThreadCount = 8;
  plat::gui::PropertySheet sheet(113);
  sheet.AddPage(&PageOf(page));
  bool stayed = false;
  wxTheApp->CallAfter([&] {
    auto* edit = static_cast<wxTextCtrl*>(PageOf(page).GetWindow()->FindWindow(IDC_GENERAL_THREADS));
    EXPECT_EQ(edit->GetValue(), "8");
    edit->ChangeValue("0");
    // OK with 0 is refused: the sheet stays open and one range message with the error icon is
    // recorded.
    sheet.PressButton(PSBTN_OK);
    stayed = sheet.GetWindow() != nullptr;
    // 65535 is accepted without a message, and OK closes the sheet with IDOK and stores the value.
    edit->ChangeValue("65535");
    sheet.PressButton(PSBTN_OK);
    // The sheet is ended only if it is still open, so a failed check cannot leave DoModal waiting.
    if (sheet.GetWindow()) sheet.EndDialog(-99);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, CPageGenericConfig::RangeMessage());
  EXPECT_EQ(ui.messages[0].icon, IProfileUi::Icon::Error);
  EXPECT_EQ(page.m_nThreadCount, 65535);
}
