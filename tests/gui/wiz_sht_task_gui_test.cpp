#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "tests/unit/task_test_support.h"
#include "wizards/wiz_sht_task.h"

namespace {
class WizShtTaskWindow : public tasktest::CrontabTest {
 protected:
  void SetUp() override {
    CrontabTest::SetUp();
    plat::SetTaskSchedulerFactory([this](std::shared_ptr<plat::ITaskScheduler>* out) {
      *out = plat::OpenTaskScheduler(m_store);
      return S_OK;
    });
    plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      m_boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook({});
    plat::SetTaskSchedulerFactory({});
    CrontabTest::TearDown();
  }
  static void SetText(CWizShtTask& sheet, int id, const char* utf8) {
    auto* box = dynamic_cast<wxTextCtrl*>(sheet.GetActivePage()->GetWindow()->FindWindow(id));
    ASSERT_NE(box, nullptr);
    box->ChangeValue(wxString::FromUTF8(utf8));
  }
  static void SetKind(CWizShtTask& sheet, int kind) {
    auto* radio = dynamic_cast<wxRadioBox*>(sheet.GetActivePage()->GetWindow()->FindWindow(2503));
    ASSERT_NE(radio, nullptr);
    radio->SetSelection(kind);
  }
  int Run(CWizShtTask& sheet, std::function<void()> script) {
    wxTheApp->CallAfter([&sheet, script] {
      script();
      if (sheet.GetWindow()) sheet.EndDialog(-99);
    });
    return sheet.DoModal();
  }
  std::vector<std::string> m_boxes;
};

TEST_F(WizShtTaskWindow, WeeklyTaskGoesThroughItsPagesAndIsRegistered) {
  plat::WritePrivateProfileString("WizShtTask", "ProfileName", "/data/night.vrj", "win.ini");
  CWizShtTask sheet(253);
  std::vector<int> at;
  int result = Run(sheet, [&] {
    at.push_back(sheet.GetActiveIndex());
    sheet.PressButton(PSBTN_NEXT);  // the remembered console task
    at.push_back(sheet.GetActiveIndex());
    SetText(sheet, 2502, "Weekly run");
    SetKind(sheet, 1);
    sheet.PressButton(PSBTN_NEXT);
    at.push_back(sheet.GetActiveIndex());
    sheet.PressButton(PSBTN_NEXT);
    at.push_back(sheet.GetActiveIndex());
    sheet.PressButton(PSBTN_BACK);  // back to the weekly page
    at.push_back(sheet.GetActiveIndex());
    sheet.PressButton(PSBTN_NEXT);
    sheet.PressButton(PSBTN_NEXT);
    at.push_back(sheet.GetActiveIndex());
    EXPECT_EQ(sheet.m_pgFin.m_strTaskName, "Weekly run");
    sheet.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(result, ID_WIZFINISH);
  EXPECT_EQ(at, (std::vector<int>{0, 1, 3, 6, 3, 7}));
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(sheet.m_trigger.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  std::shared_ptr<plat::ITask> task;
  EXPECT_EQ(plat::OpenTaskScheduler(m_store)->Activate(L"weekly RUN.job", &task), S_OK);
  EXPECT_EQ(plat::GetPrivateProfileString("WizShtTask", "ProfileName", "", "win.ini"), "/data/night.vrj");

  // A second wizard refuses the same name (ignoring case) and stays on the name page.
  CWizShtTask again(253);
  result = Run(again, [&] {
    again.PressButton(PSBTN_NEXT);
    SetText(again, 2502, "  WEEKLY run ");
    SetKind(again, 0);
    again.PressButton(PSBTN_NEXT);
    EXPECT_EQ(again.GetActiveIndex(), 1);
    again.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], plat::LoadString(266));
}

TEST_F(WizShtTaskWindow, AConsoleTaskOtherThanVrjIsRefused) {
  CWizShtTask sheet(253);
  Run(sheet, [&] {
    SetText(sheet, 1262, "/data/night.vrj.bak");
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    SetText(sheet, 1262, "/data/night.VRJ");
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], plat::LoadString(264));
}
}  // namespace
