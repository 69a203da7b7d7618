// The start dialog under a window manager: a start time chosen for tomorrow through the
// start-time page is shown whole, and 日付を指定 after 明日 keeps tomorrow's date.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "transfer/page_skd_base.h"
#include "transfer/start_copy_dlg.h"
#include "transfer/start_time.h"

namespace {
using testenv::Check;
using testenv::Click;

std::string Text(wxWindow* parent, int id) {
  auto* edit = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id));
  return edit ? edit->GetValue().ToStdString() : "<none>";
}

TEST(StartDialogOnTheDesktop, TomorrowsDateStaysForADateOfOnesOwnAndTheChosenTimeShowsWhole) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  auto* backdrop = new testenv::Backdrop;
  CConfigDest profile{WindowContext()};
  auto* entry = new CTransferFileItem();
  entry->SetName("/srv/out");
  entry->SetValue("\\in");
  profile.AddItem(entry);
  CStartCopyDlg dlg(backdrop);
  std::time_t target = 0;
  dlg.SetStartTimeTarget(&target);
  // Tomorrow's date is taken from the clock before the dialog opens, and the date fields and the
  // label are checked against it.
  const start_time::Fields tomorrow = start_time::Tomorrow(std::time(nullptr));
  std::string year, month, day;
  wxString shown;
  int shownWidth = 0, neededWidth = 0;
  testenv::DialogScript script;
  script.Add([&](wxDialog* d) {
    Check(d, IDC_START_DETAILS, true);
    Check(d, IDC_AT_TIME, true);
    // This click returns only once the sheet has run the second script step and closed, so the
    // label read next already shows the time typed there.
    Click(d, IDC_CHOOSE_TIME);  // the start-time sheet (step 2)
    auto* text = dynamic_cast<wxStaticText*>(d->FindWindow(IDC_TIME_TEXT));
    shown = text->GetLabel();
    // The width in pixels that the label's whole text needs in the label's own font.
    neededWidth = text->GetTextExtent(shown).x;
    // The whole text inside the label and the label inside the dialog's panel, once the window
    // manager has given the dialog its new size.
    auto visible = [text] {
      // The width actually visible is the smaller of the label's own width and the room its parent
      // leaves right of it: a label 200 wide at x 50 in a panel 220 wide shows min(200, 170) =
      // 170.
      return std::min(text->GetSize().x, text->GetParent()->GetClientSize().x - text->GetPosition().x);
    };
    // The dialog may grow a little after the sheet closes; if it never grows enough within the
    // wait, shownWidth stays below neededWidth and the check below fails.
    testenv::PumpUntil([&] { return visible() >= neededWidth; }, 300);
    shownWidth = visible();
    testenv::SaveScreenshot("desktop_start_dialog.png");
    Click(d, wxID_CANCEL);
  });
  script.Add([&](wxDialog* sheet) {
    Check(sheet, IDC_TOMORROW, true);
    Check(sheet, IDC_DATE, true);
    // The fields are read after 明日 and then 日付を指定 are ticked, so they must still hold tomorrow's
    // date.
    year = Text(sheet, IDC_YEAR);
    month = Text(sheet, IDC_MONTH);
    day = Text(sheet, IDC_DAY);
    testenv::Type(sheet, IDC_HOUR, "23");
    testenv::Type(sheet, IDC_MINUTE, "51");
    testenv::SaveScreenshot("desktop_start_time_page.png");
    Click(sheet, wxID_OK);
  });
  dlg.RunModal(2, &profile);
  EXPECT_EQ(year, std::to_string(tomorrow.year));
  // Month and day go through stoi, so a zero-padded field such as "03" still equals 3.
  EXPECT_EQ(std::stoi(month), tomorrow.month);
  EXPECT_EQ(std::stoi(day), tomorrow.day);
  // The expected start is tomorrow at the hour and minute typed on the sheet, 23:51, formatted the
  // way the label shows it.
  const std::time_t expected = start_time::MakeStartTime({tomorrow.year, tomorrow.month, tomorrow.day, 23, 51}).time;
  EXPECT_EQ(shown, wxString(start_time::FormatLocal(expected, "%Y/%m/%d %H:%M")));
  EXPECT_GE(shownWidth, neededWidth) << "the chosen time is cut off";
  backdrop->Destroy();
}
}  // namespace
