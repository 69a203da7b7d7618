// Dialog 1062 of a database key on screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "database/catalog_item.h"
#include "profiles/item_dlg_window.h"
#include "database/key_stat.h"
#include "profiles/config.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "tests/unit/transfer_test_ui.h"

namespace {
// A settings page that only serves the dialog: reading and writing the profile succeed without
// doing anything, CreateItem makes the catalog item under test, and its two key stats become the
// key combo box's choices.
class KeyPage : public CConfig, public IKeyStatSource {
 public:
  explicit KeyPage(const CProfileContext& context) : CConfig(context, 1061) {}
  BOOL WriteProfile(const std::string&) override { return TRUE; }
  CItemDlg* CreateItem() override { return new CCatalogItem(); }
  BOOL ReadProfile() override { return TRUE; }
  // The count of 2 matches the stats array, so GetKeyStat is only asked for index 0 or 1.
  int GetKeyStatCount() const override { return 2; }
  CKeyStat* GetKeyStat(int i) const override { return const_cast<CKeyStat*>(&stats[i]); }
  CKeyStat stats[2] = {CKeyStat("Memory"), CKeyStat("Cpu")};
};

TEST(CatalogItemDialog, ShowsTheKeyAndTakesAChangedLength) {
  TransferTestUi ui;
  KeyPage page{WindowContextAsking(ui)};
  CCatalogItem item;
  item.SetName(testenv::Cp932("[ハードウェア].Disk"));
  item.SetFlags(CCatalogItem::FLAG_REPORT);
  bool checked = false;
  // CallAfter runs this only once EditModal's modal loop is handling events, so the dialog is
  // already on screen when it is looked up.
  wxTheApp->CallAfter([&] {
    wxDialog* dlg = ShownDialogOf(item);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), wxString::FromUTF8("アイテムの設定"));
    auto* key = static_cast<wxComboBox*>(dlg->FindWindow(IDC_ITEM_NAME));
    EXPECT_EQ(key->GetValue(), wxString::FromUTF8("[ハードウェア].Disk"));
    ASSERT_EQ(key->GetCount(), 2u);
    EXPECT_EQ(key->GetString(0), "Cpu");  // the list is sorted
    // The alias is derived from the key name: the brackets become parentheses and the dot an
    // underscore.
    EXPECT_EQ(static_cast<wxTextCtrl*>(dlg->FindWindow(IDC_ALIAS))->GetValue(),
              wxString::FromUTF8("(ハードウェア)_Disk"));
    auto* type = static_cast<wxComboBox*>(dlg->FindWindow(IDC_ITEM_VALUE));
    EXPECT_EQ(type->GetValue(), "Char");
    EXPECT_EQ(type->GetCount(), 5u);
    EXPECT_TRUE(static_cast<wxCheckBox*>(dlg->FindWindow(IDC_KEY_REPORT))->GetValue());
    EXPECT_TRUE(static_cast<wxRadioButton*>(dlg->FindWindow(IDC_COMPUTE_LENGTH))->GetValue());
    auto* length = static_cast<wxTextCtrl*>(dlg->FindWindow(IDC_LENGTH));
    EXPECT_FALSE(length->IsEnabled());
    testenv::SaveScreenshot("catalog_item_dlg.png");
    // Choosing "データ長を指定" enables the length.
    auto* specify = static_cast<wxRadioButton*>(dlg->FindWindow(IDC_SPECIFY_LENGTH));
    // SetValue alone sends no event, so the radio-button event is built and processed by hand for
    // the dialog's handler to enable the length field.
    specify->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, IDC_SPECIFY_LENGTH);
    event.SetEventObject(specify);
    specify->ProcessWindowEvent(event);
    EXPECT_TRUE(length->IsEnabled());
    length->ChangeValue("64");
    type->SetValue("Integer");
    checked = true;
    // OnOK closes the modal loop with IDOK, which lets EditModal below return.
    item.OnOK();
  });
  EXPECT_EQ(item.EditModal(&page), IDOK);
  EXPECT_TRUE(checked);
  // No message was shown, so the length 64 and the type Integer passed the dialog's checks.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(item.GetValue(), "Integer");
  EXPECT_TRUE(item.IsLengthGiven());
  EXPECT_EQ(item.GetMaxLength(), 64);
  EXPECT_TRUE(item.IsReportKey());
}
}  // namespace
