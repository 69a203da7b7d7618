// The hide dialog in both modes and the start dialog with its start-time page, as real windows.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "console/hide_window_dlg.h"
#include "platform/gui/message_box.h"
#include "platform/string_table.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/dialog_script.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "transfer/page_skd_base.h"
#include "transfer/start_copy_dlg.h"
#include "transfer/start_time.h"

namespace {
using namespace testenv;

// Message boxes are recorded (as string ids where they are string-table texts) and answered OK.
class BoxRecorder {
 public:
  // Installs a hook that records each message box text and answers IDOK, so no box waits for a
  // user. The hook it replaces is kept.
  BoxRecorder() {
    m_previous = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      texts.push_back(text);
      return IDOK;
    });
  }
  // Puts the previous hook back, so a recorder never outlives the lambda that captures it, and
  // recorders can nest.
  ~BoxRecorder() { plat::gui::SetMessageBoxHook(m_previous); }
  // Compares each recorded text with the string-table text for id. It returns true at the first
  // match, and false when nothing was recorded.
  bool Saw(UINT id) const {
    for (const std::string& t : texts) {
      if (t == plat::LoadString(id)) return true;
    }
    return false;
  }
  // The texts in the order the boxes were shown.
  std::vector<std::string> texts;

 private:
  plat::gui::MessageBoxHook m_previous;
};

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EnsureConsoleAppStarted()); }
};

// Three DoModal calls each open one dialog, and the three script steps run in that order. The
// first step is hide mode, the second is show mode with a wrong password and then Cancel, and the
// third is show mode with the right password.
TEST_F(DialogsTest, HideModeRefusesEmptyOrDifferingPasswordsThenShowModeAsksForTheStoredOne) {
  BoxRecorder boxes;
  CHideWindowDlg dlg;
  int hideHeight = 0, showHeight = 0, confirmHeight = 0;
  bool stayedAfterWrong = false, confirmHiddenInShowMode = false;
  wxString showTitle;
  DialogScript script;
  script.Add([&](wxDialog* d) {
    Check(d, IDC_PROTECT, true);
    Type(d, IDC_HIDE_PASSWORD, "Secret漢字");
    Type(d, IDC_CONFIRM, "secret漢字");
    // The two entries differ only in case. The dialog refuses them with a box and stays modal.
    Click(d, wxID_OK);  // differ in case
    stayedAfterWrong = d->IsModal();
    // Only the password is emptied while the confirmation still differs. The box shown is still
    // string 128, so the empty password is reported ahead of the mismatch.
    Type(d, IDC_HIDE_PASSWORD, "");
    Click(d, wxID_OK);
    Type(d, IDC_HIDE_PASSWORD, "Secret漢字");
    Type(d, IDC_CONFIRM, "Secret漢字");
    Check(d, IDC_SHOW_WHEN_FINISHED, true);
    // Heights are taken in hide mode, before OK closes the dialog, for comparison with show mode.
    hideHeight = d->GetSize().GetHeight();
    confirmHeight = d->FindWindow(IDC_CONFIRM)->GetSize().GetHeight();
    SaveScreenshot("hide_window_dlg_hide.png");
    Click(d, wxID_OK);
  });
  script.Add([&](wxDialog* d) {
    showHeight = d->GetSize().GetHeight();
    showTitle = d->GetTitle();
    confirmHiddenInShowMode = !d->FindWindow(IDC_CONFIRM)->IsShown() &&
                              !d->FindWindow(IDC_PROTECT)->IsShown() &&
                              !d->FindWindow(IDC_SHOW_WHEN_FINISHED)->IsShown();
    // "Secret" without its kanji is wrong. A string 10 box appears and the dialog stays open for
    // the screenshot.
    Type(d, IDC_HIDE_PASSWORD, "Secret");
    Click(d, wxID_OK);
    SaveScreenshot("hide_window_dlg_show.png");
    Click(d, wxID_CANCEL);
  });
  script.Add([&](wxDialog* d) {
    Type(d, IDC_HIDE_PASSWORD, "Secret漢字");
    Click(d, wxID_OK);
  });

  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(stayedAfterWrong);
  EXPECT_TRUE(dlg.IsProtected());
  EXPECT_TRUE(dlg.GetShowWhenFinished());
  // The hide-mode boxes in order: the case mismatch gave string 10, and the empty password gave
  // string 128.
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{plat::LoadString(10), plat::LoadString(128)}));

  boxes.texts.clear();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // a wrong password, then Cancel: stays protected
  EXPECT_TRUE(boxes.Saw(10));
  EXPECT_TRUE(dlg.IsProtected());
  EXPECT_EQ(showTitle, wxString::FromUTF8("画面を表示する"));
  EXPECT_TRUE(confirmHiddenInShowMode);
  // Shorter by the confirmation row (GTK sizes the edits only once they show, so not to the pixel).
  EXPECT_GE(hideHeight - showHeight, confirmHeight / 2 + 5);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(script.Unscripted(), 0);
}

TEST_F(DialogsTest, HideWithoutProtectionAsksNoPasswordAndAStartUpPasswordProtects) {
  BoxRecorder boxes;
  CHideWindowDlg plain;
  // A single step clicks OK at once. Without protection, no box is shown.
  DialogScript script({[](wxDialog* d) { Click(d, wxID_OK); }});
  EXPECT_EQ(plain.DoModal(), IDOK);
  EXPECT_FALSE(plain.IsProtected());
  EXPECT_FALSE(plain.GetShowWhenFinished());
  EXPECT_TRUE(boxes.texts.empty());

  CHideWindowDlg startUp;
  // An empty start-up password leaves the dialog unprotected; any other password protects it.
  startUp.SetPassword("");
  EXPECT_FALSE(startUp.IsProtected());
  startUp.SetPassword("pw");
  EXPECT_TRUE(startUp.IsProtected());
  // CheckEntry returns 0 when the entry is accepted, and otherwise the id of the string to show. A
  // case mismatch gives 10 and an empty password gives 128. With FALSE as the first argument, an
  // empty password with a differing confirmation returns 0.
  EXPECT_EQ(startUp.CheckEntry(TRUE, "pw", "", true), 0u);
  EXPECT_EQ(startUp.CheckEntry(TRUE, "PW", "", true), 10u);
  EXPECT_EQ(startUp.CheckEntry(TRUE, "", "", true), 128u);
  EXPECT_EQ(startUp.CheckEntry(FALSE, "", "x", false), 0u);
}

// A transfer profile that sends one entry with the given number of servers at once.
void FillProfile(CConfigDest& profile, int threads) {
  // One entry is added, so the start dialog has something to send.
  auto* entry = new CTransferFileItem();
  entry->SetName("/srv/out");
  entry->SetValue("\\in");
  profile.AddItem(entry);
  profile.SetThreadCount(threads);
  // Continue-on-error starts true, so ticking stop-on-error in the dialog is seen as the flag
  // turning false.
  profile.SetContinueOnError(true);
}

TEST_F(DialogsTest, StartDialogShowsTheRunCollapsedAndExpandsItsDetails) {
  BoxRecorder boxes;
  CConfigDest profile{WindowContext()};
  FillProfile(profile, 5);
  CStartCopyDlg dlg;
  // A known value, so any write of a start time would show.
  std::time_t target = 12345;
  dlg.SetStartTimeTarget(&target);
  int collapsed = 0, expanded = 0;
  wxString text, threads;
  bool chooseEnabled = true, refusedZero = false;
  // The step measures the collapsed dialog, then ticks the details check and measures it again.
  // Zero threads is refused while the dialog stays modal with a box. Then 65535 is accepted along
  // with stop-on-error and exit-when-done.
  DialogScript script({[&](wxDialog* d) {
    collapsed = d->GetSize().GetHeight();
    text = d->FindWindow(IDC_TEXT)->GetLabel();
    threads = static_cast<wxTextCtrl*>(d->FindWindow(IDC_START_THREADS))->GetValue();
    Check(d, IDC_START_DETAILS, true);
    expanded = d->GetSize().GetHeight();
    chooseEnabled = d->FindWindow(IDC_CHOOSE_TIME)->IsEnabled();
    SaveScreenshot("start_copy_dlg.png");
    Type(d, IDC_START_THREADS, "0");
    Click(d, wxID_OK);
    // Both must hold: the dialog is still open after OK, and a box was recorded.
    refusedZero = d->IsModal() && !boxes.texts.empty();
    Type(d, IDC_START_THREADS, "65535");
    Check(d, IDC_START_STOP_ON_ERROR, true);
    Check(d, IDC_EXIT_WHEN_DONE, true);
    Click(d, wxID_OK);
  }});
  // RunModal returns true on OK. The server count 2 appears in the dialog's text.
  ASSERT_TRUE(dlg.RunModal(2, &profile));
  EXPECT_EQ(text, wxString::FromUTF8("2台のサーバーにファイルを送信します。"));
  EXPECT_EQ(threads, "5");  // the profile's number, also with fewer servers
  EXPECT_GT(expanded, collapsed);
  EXPECT_FALSE(chooseEnabled);
  EXPECT_TRUE(refusedZero);
  EXPECT_EQ(profile.GetThreadCount(), 65535);
  EXPECT_FALSE(profile.ContinueOnError());
  EXPECT_TRUE(dlg.GetExitWhenDone());
  EXPECT_FALSE(dlg.GetRunAtTime());
  EXPECT_EQ(target, 12345);  // no time was chosen
}

TEST_F(DialogsTest, StartDialogLeavesAnUntouchedNumberAndNothingWithoutServersOrProfile) {
  CConfigDest profile{WindowContext()};
  FillProfile(profile, 5);
  CStartCopyDlg dlg;
  DialogScript script({[](wxDialog* d) { Click(d, wxID_OK); }});
  // OK without touching the thread field leaves the profile's 5 as it was.
  ASSERT_TRUE(dlg.RunModal(1, &profile));
  EXPECT_EQ(profile.GetThreadCount(), 5);

  CStartCopyDlg none;
  // No servers, or no profile, makes RunModal return false. The script's open count stays at 1
  // after these two calls.
  EXPECT_FALSE(none.RunModal(0, &profile));
  EXPECT_FALSE(none.RunModal(3, nullptr));
  EXPECT_EQ(script.Opened(), 1);
}

TEST_F(DialogsTest, AtATimeWithoutATimeAsksForOneAndAPastTimeIsTaken) {
  BoxRecorder boxes;
  CConfigDest profile{WindowContext()};
  FillProfile(profile, 2);
  CStartCopyDlg dlg;
  // Starts at 0, so the check at the end shows the time the sheet wrote.
  std::time_t target = 0;
  dlg.SetStartTimeTarget(&target);
  const std::time_t now = std::time(nullptr);
  // 2 × 86400 seconds back gives the calendar date two days before now.
  const start_time::Fields past = start_time::Today(now - 2 * 86400);
  wxString shownTime;
  bool sheetCancelKeptDialog = false;
  DialogScript script;
  script.Add([&](wxDialog* d) {
    Check(d, IDC_START_DETAILS, true);
    Check(d, IDC_AT_TIME, true);
    // Ticking at-time without a time and pressing OK opens the start-time sheet as a nested modal,
    // inside this Click. The sheet is script step 2.
    Click(d, wxID_OK);  // no time chosen yet: the start-time sheet opens (step 2)
    sheetCancelKeptDialog = d->IsModal();
    Click(d, wxID_OK);  // asked again (step 3)
    // The label is read after the sheet from step 3 returns, so it shows the chosen time.
    shownTime = d->FindWindow(IDC_TIME_TEXT)->GetLabel();
  });
  script.Add([&](wxDialog* sheet) { Click(sheet, wxID_CANCEL); });
  script.Add([&](wxDialog* sheet) {
    // Two days ago at 07:05 is taken: the run starts at once.
    Check(sheet, IDC_DATE, true);
    Type(sheet, IDC_YEAR, std::to_string(past.year).c_str());
    Type(sheet, IDC_MONTH, std::to_string(past.month).c_str());
    Type(sheet, IDC_DAY, std::to_string(past.day).c_str());
    Type(sheet, IDC_HOUR, "7");
    Type(sheet, IDC_MINUTE, "05");
    SaveScreenshot("start_time_page.png");
    Click(sheet, wxID_OK);
  });
  ASSERT_TRUE(dlg.RunModal(2, &profile));
  EXPECT_TRUE(sheetCancelKeptDialog);
  EXPECT_TRUE(dlg.GetRunAtTime());
  EXPECT_TRUE(boxes.texts.empty());
  // The expected time is built from the same fields, so it matches what the sheet computed. The
  // run starts at once, with no box.
  const std::time_t expected = start_time::MakeStartTime({past.year, past.month, past.day, 7, 5}).time;
  EXPECT_LT(expected, now);
  EXPECT_EQ(target, expected);
  // The label shows the same time in local time, formatted as year/month/day hour:minute.
  EXPECT_EQ(shownTime, wxString(start_time::FormatLocal(expected, "%Y/%m/%d %H:%M")));
}
}  // namespace
