// 完了 of the scheduling wizard by real clicks and keys, its message boxes shown and answered with
// Return: a one-time start that went by while the wizard was open is refused with the once page's
// message and the focus on its time; while the task store is in use the registration is refused,
// the focus comes back to 完了 and Return tries again, until it succeeds.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combo.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/task_scheduler.h"
#include "platform/task_scheduler_cron.h"
#include "tests/support/crontab_lock_holder.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/test_env.h"
#include "wizards/task_input_controls.h"
#include "wizards/wiz_sht_task.h"

namespace {

// A text as it reads, without the blanks and line breaks a box puts in to wrap it.
std::string Squeezed(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

bool IsIn(wxWindow* window, wxWindow* within) {
  for (; window != nullptr; window = window->GetParent())
    if (window == within) return true;
  return false;
}

class TaskFinishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    ASSERT_TRUE(crontab.ok());
    plat::SetTaskRunnerProgram(std::string(VARNEL_BIN_DIR) + "/varnel-task-runner");
    store = plat::TaskStoreDir();
    std::filesystem::remove_all(store);
    backdrop = new testenv::Backdrop;
    previous = plat::gui::SetMessageBoxHook({});  // the boxes are shown
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previous);
    backdrop->Destroy();
    std::filesystem::remove_all(store);
  }

  // The wizard's pages shown in turn up to the account page, the once page holding the start
  // (a date and time as the page's fields take them).
  static void ToAccount(CWizShtTask& sheet, const std::string& date, const std::string& time) {
    for (int index : {0, 1, 5}) sheet.SetActivePage(index);
    wxWindow* page = sheet.GetActivePage()->GetWindow();
    static_cast<wxTextCtrl*>(page->FindWindow(IDC_ONCE_START))->ChangeValue(wxString::FromUTF8(time));
    static_cast<wxComboCtrl*>(page->FindWindow(IDC_ONCE_BEGIN))->SetValue(wxString::FromUTF8(date));
    ASSERT_TRUE(sheet.m_pgOnce.UpdateData(true));
    sheet.m_pgOnce.MakeTrigger(sheet.m_trigger, sheet.m_strSummary);
    sheet.SetActivePage(6);
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_pgAccount);
  }
  // ... and on to the confirmation.
  static void ToConfirmation(CWizShtTask& sheet, const std::string& date, const std::string& time) {
    ToAccount(sheet, date, time);
    sheet.SetActivePage(7);
    ASSERT_EQ(sheet.GetActivePage(), &sheet.m_pgFin);
  }

  // Runs the wizard with the steps; a wizard the steps left open is cancelled.
  static int RunInWizard(CWizShtTask& sheet, const std::function<void()>& steps) {
    wxTheApp->CallAfter([&sheet, steps] {
      steps();
      if (sheet.GetWindow() && sheet.GetWindow()->IsModal()) sheet.PressButton(PSBTN_CANCEL);
    });
    return sheet.DoModal();
  }

  static wxButton* FinishButton(CWizShtTask& sheet) {
    return dynamic_cast<wxButton*>(sheet.GetWindow()->FindWindow(ID_WIZFINISH));
  }

  // A box that opens is read and answered with Return.
  void AnswerBoxesWithReturn(testenv::DialogScript& dialogs, int count) {
    for (int i = 0; i < count; ++i) {
      dialogs.Add([this](wxDialog* box) {
        ASSERT_TRUE(desktop::WaitUntil([box] { return box->IsShownOnScreen() && box->IsActive(); }));
        wxWindow* text = box->FindWindow(plat::gui::kTextId);
        boxes.push_back(Squeezed(text ? std::string(text->GetLabel().utf8_str()) : "?"));
        desktop::SaveScreen("desktop_task_finish_box_" + std::to_string(boxes.size()) + ".png");
        ASSERT_TRUE(desktop::Keys({"Return"}));
        desktop::WaitUntil([box] { return !box->IsModal(); });
      });
    }
  }

  testenv::SavedCrontab crontab;
  std::string store;
  testenv::Backdrop* backdrop = nullptr;
  plat::gui::MessageBoxHook previous;
  std::vector<std::string> boxes;
};

TEST_F(TaskFinishTest, AOnceStartThatWentByIsRefusedAtFinishWithTheFocusOnItsTime) {
  const std::time_t passed = std::time(nullptr) - 86400;
  const std::string date = DateTextAt(passed), time = TimeTextAt(passed);
  CWizShtTask sheet(253, backdrop);
  testenv::DialogScript dialogs({[](wxDialog*) {}});  // the wizard
  AnswerBoxesWithReturn(dialogs, 2);
  bool onOncePage = false, focusOnTime = false, nextEnabled = false, nextAnswers = false;
  RunInWizard(sheet, [&] {
    wxDialog* window = sheet.GetWindow();
    ASSERT_TRUE(desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); }));
    ToConfirmation(sheet, date, time);
    desktop::Settle();
    wxButton* finish = FinishButton(sheet);
    ASSERT_NE(finish, nullptr);
    ASSERT_TRUE(desktop::ClickAt(finish, wxPoint(finish->GetSize().x / 2, finish->GetSize().y / 2)));
    ASSERT_TRUE(desktop::WaitUntil([&] { return dialogs.Opened() >= 2 && window->IsActive(); }));
    wxWindow* timeField = sheet.m_pgOnce.GetWindow() ? sheet.m_pgOnce.GetWindow()->FindWindow(IDC_ONCE_START) : nullptr;
    onOncePage = sheet.GetActivePage() == &sheet.m_pgOnce;
    wxWindow* next = window->FindWindow(ID_WIZNEXT);
    nextEnabled = next && next->IsShown() && next->IsEnabled();
    focusOnTime = timeField && desktop::WaitUntil([&] { return IsIn(wxWindow::FindFocus(), timeField); }, 3000);
    desktop::SaveScreen("desktop_task_finish_passed.png");
    // 次へ takes a click: the page tells again that the time has gone by.
    if (nextEnabled) {
      ASSERT_TRUE(desktop::ClickAt(next, wxPoint(next->GetSize().x / 2, next->GetSize().y / 2)));
      nextAnswers = desktop::WaitUntil([&] { return dialogs.Opened() >= 3 && window->IsActive(); });
    }
  });
  EXPECT_TRUE(nextAnswers);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], boxes[0]);
  const std::string message = plat::FormatMessage(plat::LoadString(IDS_START_PASSED), {date, time});
  EXPECT_EQ(boxes[0], Squeezed(plat::cp932::ToUtf8Lossy(message)));
  EXPECT_TRUE(onOncePage);
  EXPECT_TRUE(focusOnTime);
  EXPECT_TRUE(nextEnabled) << "次へ on the once page";
  EXPECT_FALSE(std::filesystem::exists(store + "/" + sheet.GetTaskName() + ".job")) << "registered";
}

TEST_F(TaskFinishTest, AfterARefusalAtFinishReturnTriesAgain) {
  const std::time_t later = std::time(nullptr) + 366 * 86400;
  CWizShtTask sheet(253, backdrop);
  testenv::CrontabLockHolder holder;
  ASSERT_TRUE(holder.held());
  testenv::DialogScript dialogs({[](wxDialog*) {}});  // the wizard
  AnswerBoxesWithReturn(dialogs, 2);
  std::vector<bool> focusOnFinish;
  const int result = RunInWizard(sheet, [&] {
    wxDialog* window = sheet.GetWindow();
    ASSERT_TRUE(desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); }));
    // By the keyboard alone: Return on the account page (次へ), then Return on the confirmation (完了).
    ToAccount(sheet, DateTextAt(later), TimeTextAt(later));
    desktop::Settle();
    ASSERT_TRUE(desktop::Activate(window));
    ASSERT_TRUE(desktop::Keys({"Return"}));
    ASSERT_TRUE(desktop::WaitUntil([&] { return sheet.GetActivePage() == &sheet.m_pgFin; }));
    desktop::Settle();
    wxButton* finish = FinishButton(sheet);
    ASSERT_NE(finish, nullptr);
    ASSERT_TRUE(desktop::Keys({"Return"}));
    for (int attempt = 1; attempt <= 2; ++attempt) {
      ASSERT_TRUE(desktop::WaitUntil([&] { return dialogs.Opened() >= attempt + 1 && window->IsActive(); },
                                     plat::kCrontabLockWaitMs + 10000));
      focusOnFinish.push_back(desktop::WaitUntil([&] { return wxWindow::FindFocus() == finish; }, 3000));
      desktop::SaveScreen("desktop_task_finish_refused_" + std::to_string(attempt) + ".png");
      if (attempt == 2) holder.Release();
      ASSERT_TRUE(desktop::Keys({"Return"}));
    }
    desktop::WaitUntil([window] { return !window->IsModal(); }, plat::kCrontabLockWaitMs + 10000);
  });
  EXPECT_EQ(boxes.size(), 2u);
  for (const std::string& box : boxes)
    EXPECT_NE(box.find(Squeezed(plat::cp932::ToUtf8Lossy(plat::LoadString(IDS_TASK_STORE_BUSY)))), std::string::npos) << box;
  EXPECT_EQ(focusOnFinish, (std::vector<bool>{true, true}));
  EXPECT_EQ(result, ID_WIZFINISH) << "Return at 完了 after the store was free again";
}
}  // namespace
