// The transfer-profile page in a real sheet: its direction radio buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/radiobut.h>

#include "platform/gui/property_sheet.h"
#include "platform/string_table.h"
#include "profiles/config_dest.h"
#include "profiles/config_page_window.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/window_context.h"

namespace {
// Records the text of every message, answers No to every question and cancels every file dialog
// and deletion, so a test sees only what the page reports.
class ScriptedUi : public IProfileUi {
 public:
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override { messages.push_back(text); }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
  std::vector<std::string> messages;
};

// Finds the control by id in the page's live window; dynamic_cast gives null if the window is not
// up yet or the id names some other kind of control.
wxRadioButton* Radio(CConfigDest& page, int id) {
  return dynamic_cast<wxRadioButton*>(PageWindowOf(page)->FindWindow(id));
}

// Sets the button before sending the event a click would send, so the page's handler sees the new
// choice and has to put the old one back itself when it refuses.
void ClickRadio(CConfigDest& page, int id) {
  wxRadioButton* radio = Radio(page, id);
  radio->SetValue(true);
  wxCommandEvent e(wxEVT_RADIOBUTTON, id);
  e.SetEventObject(radio);
  radio->ProcessWindowEvent(e);
}

// The queued script runs inside the modal loop that DoModal starts, while the page window exists;
// afterwards the sheet is cancelled unless the script already closed it, so DoModal returns.
void RunScripted(plat::gui::PropertySheet& sheet, std::function<void()> script) {
  wxTheApp->CallAfter([&sheet, script] {
    script();
    if (sheet.GetWindow()) sheet.EndDialog(IDCANCEL);
  });
  sheet.DoModal();
}

class TransferPageWindowTest : public testing::Test {
 protected:
  ScriptedUi ui;
  const CProfileContext context = WindowContextAsking(ui);
};

TEST_F(TransferPageWindowTest, DirectionChangesOnlyWithoutEntries) {
  CConfigDest page{context};
  plat::gui::PropertySheet sheet(std::string("sheet"));
  sheet.AddPage(&PageOf(page));
  RunScripted(sheet, [&] {
    ASSERT_NE(Radio(page, IDC_SEND), nullptr);
    EXPECT_TRUE(Radio(page, IDC_SEND)->GetValue());
    ClickRadio(page, IDC_RECEIVE);
    // Send is shown for direction 1; with no entries a click on receive turns the direction to 0
    // without any message.
    EXPECT_EQ(page.GetDirection(), 0);
    EXPECT_TRUE(ui.messages.empty());
  });
}

TEST_F(TransferPageWindowTest, DirectionChangeWithEntriesIsRefusedAndTheButtonRestored) {
  CConfigDest page{context};
  auto* entry = new CTransferFileItem();
  entry->SetName("/srv/out");
  entry->SetValue("\\in");
  // A single entry is enough to fix the direction.
  page.AddItem(entry);
  plat::gui::PropertySheet sheet(std::string("sheet"));
  sheet.AddPage(&PageOf(page));
  RunScripted(sheet, [&] {
    ClickRadio(page, IDC_RECEIVE);
    EXPECT_EQ(page.GetDirection(), 1);
    EXPECT_TRUE(Radio(page, IDC_SEND)->GetValue());
    EXPECT_FALSE(Radio(page, IDC_RECEIVE)->GetValue());
    // The refusal is one message, taken from the string table, and the screenshot is saved while
    // the sheet is still open.
    EXPECT_EQ(ui.messages, std::vector<std::string>{plat::LoadString(103)});
    testenv::SaveScreenshot("transfer_profile_page.png");
  });
}
}  // namespace
