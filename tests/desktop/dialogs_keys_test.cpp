// Dialogs answer the keyboard as a person expects under a window manager: Esc closes the
// scheduled-task deletion dialog and a message box; a button's letter alone answers a message
// box; a message box shows its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "console/console_app.h"
#include "console/hide_window_dlg.h"
#include "platform/gui/char_filter.h"
#include "platform/gui/message_box.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"
#include "wizards/task_delete_dlg.h"

namespace {

// The modal dialog that shows now, if any.
wxDialog* ShownDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

// Once a modal dialog is up and has the keyboard, runs act on it; a dialog still open 10 s after
// that ends with -99.
class WhenDialogShows {
 public:
  explicit WhenDialogShows(std::function<void(wxDialog*)> act) : act_(std::move(act)) {
    poll_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      wxDialog* dialog = ShownDialog();
      if (!dialog || !dialog->IsActive()) return;
      poll_.Stop();
      act_(dialog);
      safety_.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (wxDialog* still = ShownDialog()) still->EndModal(-99);
      });
      safety_.StartOnce(10000);
    });
    poll_.Start(20);
  }

 private:
  std::function<void(wxDialog*)> act_;
  wxTimer poll_, safety_;
};

void PressEscape() {
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
}

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    backdrop = new testenv::Backdrop;
  }
  void TearDown() override {
    if (backdrop) backdrop->Destroy();
    testenv::PumpUntil([] { return !wxTheApp->Pending(); }, 100);
  }
  testenv::Backdrop* backdrop = nullptr;
};

TEST_F(DialogKeysTest, EscClosesTheTaskDeletionDialog) {
  bool shown = false;
  WhenDialogShows esc([&](wxDialog*) {
    shown = true;
    testenv::SaveScreenshot("desktop_task_delete_dlg.png");
    PressEscape();
  });
  CTaskDeleteDlg dialog(backdrop);
  EXPECT_EQ(dialog.DoModal(), IDOK);  // as 閉じる
  EXPECT_TRUE(shown);
}

// Each click of the pointer on 削除(D) deletes the selected task at once, the first one too.
class TaskDeletionClicks : public tasktest::CrontabTest {
 protected:
  void SetUp() override {
    CrontabTest::SetUp();
    ASSERT_TRUE(EnsureConsoleAppStarted());
    const std::shared_ptr<plat::ITaskScheduler> store = plat::OpenTaskScheduler(m_store);
    for (const wchar_t* name : {L"night", L"weekly", L"monthly"})
      tasktest::SaveDailyTask(*store, name, L"/usr/local/bin/ostrel2", {{2026, 12, 16, 3, 0}});
    plat::SetTaskSchedulerFactory([this](std::shared_ptr<plat::ITaskScheduler>* out) {
      *out = plat::OpenTaskScheduler(m_store);
      return S_OK;
    });
    backdrop = new testenv::Backdrop;
  }
  void TearDown() override {
    plat::SetTaskSchedulerFactory({});
    if (backdrop) backdrop->Destroy();
    testenv::PumpUntil([] { return !wxTheApp->Pending(); }, 100);
    CrontabTest::TearDown();
  }
  testenv::Backdrop* backdrop = nullptr;
};

TEST_F(TaskDeletionClicks, EveryClickOnDeleteDeletesTheSelectedTask) {
  std::vector<std::size_t> storedAfterClick, listedAfterClick;
  WhenDialogShows clicks([&](wxDialog* dialog) {
    auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(IDC_TASK_LIST));
    wxWindow* del = dialog->FindWindow(IDC_TASK_DELETE);
    if (!list || !del) return;
    for (int left = 2; left >= 0; --left) {
      desktop::ClickAt(del, wxPoint(del->GetClientSize().x / 2, del->GetClientSize().y / 2));
      desktop::WaitUntil([&] { return list->GetItemCount() == left; }, 3000);
      storedAfterClick.push_back(plat::ListJobFiles(m_store).size());
      listedAfterClick.push_back(static_cast<std::size_t>(list->GetItemCount()));
    }
    testenv::SaveScreenshot("desktop_task_delete_clicked.png");
    PressEscape();
  });
  CTaskDeleteDlg dialog(backdrop);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(storedAfterClick, (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_EQ(listedAfterClick, (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_FALSE(HasRunnerLine());
}

// The rows selected in a list, top to bottom.
std::vector<int> SelectedRows(wxListCtrl* list) {
  std::vector<int> rows;
  for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(row));
  return rows;
}

// By the keyboard the selection follows Shift and Ctrl with the arrows from the row selected at
// opening; 削除(D) is there only while a row is selected, and Alt+D deletes every selected task.
TEST_F(TaskDeletionClicks, ShiftAndCtrlWithTheArrowsChooseTheRowsThatAltDDeletes) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<int> selected;
    bool deleteThem;  // Alt+D afterwards
  };
  const Case cases[] = {
      {{"shift+Down"}, {0, 1}, false},
      {{"shift+End"}, {0, 1, 2}, false},
      {{"shift+Down", "shift+Down", "shift+Up"}, {0, 1}, false},
      {{"Down", "shift+Down"}, {1, 2}, false},
      {{"End", "shift+Home"}, {0, 1, 2}, false},
      {{"ctrl+Down", "ctrl+Down", "ctrl+space"}, {0, 2}, false},
      {{"ctrl+space"}, {}, true},  // nothing selected: Alt+D does nothing
      {{"shift+Down"}, {0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    const std::size_t stored = plat::ListJobFiles(m_store).size();
    std::vector<int> selected = {-1};
    bool deleteEnabled = false;
    std::vector<std::string> names, left;
    WhenDialogShows act([&](wxDialog* dialog) {
      auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(IDC_TASK_LIST));
      wxWindow* del = dialog->FindWindow(IDC_TASK_DELETE);
      if (!list || !del) return;
      for (long row = 0; row < list->GetItemCount(); ++row) names.push_back(list->GetItemText(row).ToStdString());
      desktop::WaitUntil([list] { return list->HasFocus(); }, 3000);
      desktop::Keys(c.keys);
      desktop::WaitUntil(
          [&] {
            desktop::Settle(1);  // idle time, when the buttons take their states
            return SelectedRows(list) == c.selected && del->IsEnabled() == !c.selected.empty();
          },
          3000);
      selected = SelectedRows(list);
      deleteEnabled = del->IsEnabled();
      testenv::SaveScreenshot("desktop_task_delete_keys.png");
      if (c.deleteThem) {
        desktop::Keys({"alt+d"});
        const int before = list->GetItemCount();
        desktop::WaitUntil([&] { return list->GetItemCount() != before; }, c.selected.empty() ? 1000 : 5000);
        for (long row = 0; row < list->GetItemCount(); ++row) left.push_back(list->GetItemText(row).ToStdString());
      }
      PressEscape();
    });
    CTaskDeleteDlg dialog(backdrop);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(deleteEnabled, !c.selected.empty());
    if (!c.deleteThem) {
      EXPECT_EQ(plat::ListJobFiles(m_store).size(), stored);
      continue;
    }
    EXPECT_EQ(plat::ListJobFiles(m_store).size(), stored - c.selected.size());
    std::vector<std::string> kept;
    for (std::size_t row = 0; row < names.size(); ++row)
      if (std::find(c.selected.begin(), c.selected.end(), static_cast<int>(row)) == c.selected.end())
        kept.push_back(names[row]);
    if (!c.selected.empty()) {
      EXPECT_EQ(left, kept);
    }
  }
}

TEST_F(DialogKeysTest, AMessageBoxShowsItsPictureAndEscAnswersCancel) {
  const struct {
    long style;
    int escAnswer;
    const char* shot;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK, "desktop_message_error.png"},
      {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, "desktop_message_warning.png"},
      {MB_YESNO | MB_ICONQUESTION, IDNO, "desktop_message_question.png"},
      {MB_OK | MB_ICONINFORMATION, IDOK, "desktop_message_information.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    double coloured = 0;
    WhenDialogShows esc([&](wxDialog* box) {
      // The picture is on the screen: its area is not just the dialog's background.
      wxWindow* picture = box->FindWindow(plat::gui::kPictureId);
      if (picture) {
        const wxImage pixels = testenv::SettledPixels([picture] { return testenv::ScreenRectOf(picture); });
        coloured = 1.0 - testenv::ColourShare(pixels, box->GetBackgroundColour());
      }
      testenv::SaveScreenshot(c.shot);
      PressEscape();
    });
    EXPECT_EQ(plat::gui::MessageBox(backdrop, testenv::Cp932("ファイルサーバーに接続できません。"),
                                    testenv::Cp932("ファイル転送"), c.style),
              c.escAnswer);
    EXPECT_GT(coloured, 0.2);
  }
}

TEST_F(DialogKeysTest, AButtonsLetterAloneAnswersAMessageBox) {
  const struct {
    long style;
    int key;
    int answer;
  } cases[] = {
      // Neither the default answer nor the one of closing.
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 'y', IDYES},
      {MB_YESNOCANCEL | MB_ICONQUESTION, 'n', IDNO},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, 'r', IDRETRY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    WhenDialogShows press([&](wxDialog*) {
      wxUIActionSimulator sim;
      sim.Char(c.key);
    });
    EXPECT_EQ(plat::gui::MessageBox(backdrop, testenv::Cp932("転送を中止しますか?"), testenv::Cp932("ファイル転送"),
                                    c.style),
              c.answer);
  }
}
// A box that takes only digits drops other typed characters, but a control's letter pressed
// with Alt while it has the focus still reaches that control.
TEST_F(DialogKeysTest, ADigitsBoxLeavesAltLettersToTheDialog) {
  wxString typed;
  bool dayChosen = false;
  WhenDialogShows act([&](wxDialog* d) {
    auto* box = dynamic_cast<wxTextCtrl*>(d->FindWindow(101));
    auto* day = dynamic_cast<wxRadioButton*>(d->FindWindow(103));
    if (!box || !day) return;
    box->SetFocus();
    desktop::WaitUntil([box] { return box->HasFocus(); }, 3000);
    desktop::Keys({"a", "1", "x", "2", "alt+d"});
    desktop::WaitUntil([day] { return day->GetValue(); }, 3000);
    typed = box->GetValue();
    dayChosen = day->GetValue();
    testenv::SaveScreenshot("desktop_digits_box_alt_letter.png");
    d->EndModal(wxID_OK);  // the test's dialog has no button that Esc would press
  });
  wxDialog dialog(backdrop, wxID_ANY, "digits");
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxTextCtrl(&dialog, 101, "");
  box->SetValidator(plat::gui::CharFilter(wxFILTER_DIGITS));
  column->Add(box, 0, wxALL, 8);
  column->Add(new wxRadioButton(&dialog, 102, wxString::FromUTF8("間隔(&H)"), wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP), 0, wxALL, 8);
  column->Add(new wxRadioButton(&dialog, 103, wxString::FromUTF8("実行日(&D)")), 0, wxALL, 8);
  dialog.SetSizerAndFit(column);
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(typed, "12");
  EXPECT_TRUE(dayChosen) << "Alt+D did not reach 実行日(D)";
}

// The hide dialog's password boxes look as they answer: while 保護 is off they take no typing
// and are drawn unlike the boxes that do, once it is ticked by a click they take the keys.
TEST_F(DialogKeysTest, TheHideDialogsPasswordBoxesLookAsTheyAnswer) {
  double offVersusOn = 0;
  wxString typedWhileOff = "?", typedWhileOn;
  WhenDialogShows act([&](wxDialog* d) {
    auto* password = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_HIDE_PASSWORD));
    auto* protect = dynamic_cast<wxCheckBox*>(d->FindWindow(IDC_PROTECT));
    if (!password || !protect) {
      d->EndModal(wxID_CANCEL);
      return;
    }
    const auto box = [password] { return testenv::ScreenRectOf(password); };
    const wxImage off = testenv::SettledPixels(box);
    desktop::ClickAt(password, wxPoint(password->GetClientSize().x / 2, password->GetClientSize().y / 2));
    desktop::Keys({"a", "b"});
    desktop::Settle();
    typedWhileOff = password->GetValue();
    testenv::SaveScreenshot("desktop_hide_dialog_off.png");
    desktop::ClickAt(protect, wxPoint(8, protect->GetClientSize().y / 2));
    desktop::WaitUntil([password] { return password->IsEnabled(); });
    desktop::ClickAt(password, wxPoint(password->GetClientSize().x / 2, password->GetClientSize().y / 2));
    desktop::Keys({"a", "b"});
    desktop::WaitUntil([password] { return password->GetValue().length() == 2; });
    typedWhileOn = password->GetValue();
    // The same box, empty and with the focus elsewhere, so that only its state differs.
    wxWindow* other = d->FindWindow(IDC_SHOW_WHEN_FINISHED);
    desktop::ClickAt(other, wxPoint(8, other->GetClientSize().y / 2));
    desktop::WaitUntil([other] { return other->HasFocus(); });
    password->ChangeValue(wxString());
    const wxImage on = testenv::SettledPixels(box);
    testenv::SaveScreenshot("desktop_hide_dialog_on.png");
    offVersusOn = testenv::DifferingShare(off, on);
    d->EndModal(wxID_CANCEL);
  });
  CHideWindowDlg dialog;
  dialog.DoModal(backdrop);
  EXPECT_EQ(typedWhileOff, wxString());
  EXPECT_EQ(typedWhileOn, wxString("ab"));
  EXPECT_GT(offVersusOn, 0.2) << "a box that takes no typing looks like one that does";
}
}  // namespace
