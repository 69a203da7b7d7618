// The Task Scheduler wizard and the scheduled-task deletion dialog on screen, over the user's
// real task store (in the test's home) and the real crontab (saved and restored).
#include <filesystem>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/generic/calctrlg.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "console/recent_profile_list.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"
#include "wizards/task_delete_dlg.h"
#include "wizards/task_input_controls.h"
#include "wizards/task_utils.h"
#include "wizards/wiz_sht_task.h"

namespace {
// Message-box texts and summaries are held in CP932, and the tests compare them as UTF-8.
std::string Utf8(const std::string& cp932) { return plat::cp932::ToUtf8Lossy(cp932); }

// The fixture runs over CrontabTest. It empties the user's task store, forgets the remembered
// console task, sets the application title and replaces message boxes with a hook that records
// each text and style.
class WizShtTaskWindow : public tasktest::CrontabTest {
 protected:
  void SetUp() override {
    CrontabTest::SetUp();
    m_store = plat::TaskStoreDir();  // the user's own store, below the test's home
    // The store is removed so each test starts with no job files, since the tests later count
    // them.
    std::filesystem::remove_all(m_store);
    // An empty ProfileName means no console task is remembered, so page 0 opens with nothing
    // chosen and Next disabled.
    plat::WritePrivateProfileString("WizShtTask", "ProfileName", "", "win.ini");
    // The global title is saved here and restored in TearDown, so the change does not reach other
    // tests.
    m_savedTitle = g_strAppTitle;
    g_strAppTitle = plat::LoadString(252);
    plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long style) {
      m_boxes.push_back(Utf8(text));
      m_styles.push_back(style);
      // Yes-no boxes answer IDYES and all others IDOK, so a confirmation goes ahead and a warning
      // simply closes.
      return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
  }
  void TearDown() override {
    // The hook and title are put back before CrontabTest::TearDown, the reverse of the order in
    // SetUp.
    plat::gui::SetMessageBoxHook({});
    g_strAppTitle = m_savedTitle;
    CrontabTest::TearDown();
  }

  template <class T>
  static T* Find(CWizShtTask& sheet, int id) {
    // Only the active page is searched, so a control on another page is not found; a missing or
    // wrongly typed control fails the test and null is returned.
    auto* w = dynamic_cast<T*>(sheet.GetActivePage()->GetWindow()->FindWindow(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  static void Type(CWizShtTask& sheet, int id, const char* utf8) {
    wxWindow* w = sheet.GetActivePage()->GetWindow()->FindWindow(id);
    // Combo boxes, the date field and plain edits are each set through their own type; any other
    // control fails the test.
    if (auto* combo = dynamic_cast<wxComboBox*>(w))
      combo->SetValue(wxString::FromUTF8(utf8));  // sends the text event
    else if (auto* dateField = dynamic_cast<wxComboCtrl*>(w))
      dateField->SetValue(wxString::FromUTF8(utf8));
    else if (auto* text = dynamic_cast<wxTextCtrl*>(w))
      text->SetValue(wxString::FromUTF8(utf8));
    else
      ADD_FAILURE() << "no text box " << id;
  }
  static void Click(wxWindow* w, wxEventType type) {
    ASSERT_NE(w, nullptr);
    // The value is changed before the event is sent so the handler sees the new state. A check box
    // toggles, so ticking it twice turns it off.
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) radio->SetValue(true);
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) box->SetValue(!box->GetValue());
    wxCommandEvent e(type, w->GetId());
    e.SetEventObject(w);
    // SetInt(1) marks the event as checked for handlers that read it from the event rather than
    // from the control.
    e.SetInt(1);
    w->ProcessWindowEvent(e);
  }
  static void ClickRadio(CWizShtTask& sheet, int id) { Click(Find<wxRadioButton>(sheet, id), wxEVT_RADIOBUTTON); }
  static void Tick(CWizShtTask& sheet, int id) { Click(Find<wxCheckBox>(sheet, id), wxEVT_CHECKBOX); }
  // A bare key-up with no key code; it only makes the edit's key-up handler run, and that handler
  // clamps the number.
  static void KeyUp(wxTextCtrl* edit) {
    wxKeyEvent e(wxEVT_KEY_UP);
    e.SetEventObject(edit);
    edit->ProcessWindowEvent(e);
  }
  static std::string Label(CWizShtTask& sheet, int id) {
    return std::string(sheet.GetActivePage()->GetWindow()->FindWindow(id)->GetLabel().utf8_str());
  }
  // Unlike DoModal alone, a wizard the script leaves open is ended with -99, so a script that
  // stops early still returns.
  int Run(CWizShtTask& sheet, std::function<void()> script) {
    wxTheApp->CallAfter([&sheet, script] {
      script();
      if (sheet.GetWindow()) sheet.EndDialog(-99);
    });
    return sheet.DoModal();
  }
  void Shot(const std::string& name) { testenv::SaveScreenshot("wiz_task_" + name + ".png"); }

  std::vector<std::string> m_boxes;
  std::vector<long> m_styles;
  std::string m_savedTitle;
};

TEST_F(WizShtTaskWindow, WeeklyTaskIsRegisteredThenListedAndDeleted) {
  const std::string task = "/data/night.vrj";
  CRecentProfileList recent;
  recent.SetName("ServerConsole");
  recent.Add("/data/night.vrj.old.vrj");
  recent.Add(task);  // newest first
  recent.Add("/data/other.vrj");
  ASSERT_TRUE(recent.Save());
  // The remembered task is what preselects it on page 0 and enables Next.
  plat::WritePrivateProfileString("WizShtTask", "ProfileName", task.c_str(), "win.ini");

  CWizShtTask sheet(253);
  std::string today;
  int result = Run(sheet, [&] {
    // Page 0: the remembered console task, chosen from the recent list.
    ASSERT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.GetWindowTitleUtf8(), "コンソールタスク選択");
    // Added as old, task, other and listed newest first, the combo reads other, task, old, so the
    // remembered task is selection 1.
    auto* combo = Find<wxComboBox>(sheet, 1262);
    EXPECT_EQ(combo->GetCount(), 3u);
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_BACK));
    Shot("0_console_task");
    sheet.PressButton(PSBTN_NEXT);

    // Page 1: a name with blanks at its ends, and the kind.
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(std::string(Find<wxTextCtrl>(sheet, 2502)->GetValue().utf8_str()), "ファイル自動転送");
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT)) << "no kind chosen yet";
    // The name has ASCII blanks before it and a full-width space (U+3000) after it; page 7 and the
    // job file show it trimmed at both ends.
    Type(sheet, 2502, "  Weekly run \u3000");
    ClickRadio(sheet, 2504);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    Shot("1_name");
    // Kind 2504 goes from page 1 straight to page 3. 2503 leads to page 2, 2505 to page 4, 2506 to
    // page 5 and 2507 runs the task at once.
    sheet.PressButton(PSBTN_NEXT);

    // Page 3: every 2 weeks on Monday and Wednesday at 09:30.
    ASSERT_EQ(sheet.GetActiveIndex(), 3);
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT)) << "no day ticked";
    // 2704 and 2706 are the boxes that the stored trigger later shows as Monday and Wednesday.
    Tick(sheet, 2704);
    Tick(sheet, 2706);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    Type(sheet, 2702, "2");
    Type(sheet, 2701, "09:30");
    // Today's date is read here to match the start date that the summary and the deletion list
    // show.
    today = TodayText();
    Shot("3_weekly");
    // Next from any trigger page goes to page 6, the account page.
    sheet.PressButton(PSBTN_NEXT);

    // Page 6: the password typed twice, exactly.
    ASSERT_EQ(sheet.GetActiveIndex(), 6);
    EXPECT_EQ(std::string(Find<wxTextCtrl>(sheet, 3001)->GetValue().utf8_str()), Utf8(WorkstationUserName()));
    Type(sheet, 3002, "pw");
    // A confirmation that differs only in case keeps Next disabled, so the match is exact.
    Type(sheet, 3003, "PW");
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT)) << "differs in case";
    Type(sheet, 3003, "pw");
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    Shot("6_account");
    sheet.PressButton(PSBTN_NEXT);

    // Page 7: the trimmed name and the summary.
    ASSERT_EQ(sheet.GetActiveIndex(), 7);
    EXPECT_EQ(Label(sheet, 3101), "Weekly run");
    EXPECT_EQ(Utf8(sheet.m_pgFin.m_strSchedule), "設定日: " + today + ", 開始時刻: 09:30 間隔: 2 週間に 1 回、月、水曜日.");
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_FINISH));
    Shot("7_confirm");
    sheet.PressButton(PSBTN_FINISH);
  });
  // Finish registers the job, adds the runner line to the crontab and remembers the console task
  // in win.ini.
  ASSERT_EQ(result, ID_WIZFINISH);
  // gtest builds the streamed text only when the check fails, so front is read only when boxes
  // exist.
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
  EXPECT_TRUE(HasRunnerLine());
  EXPECT_EQ(plat::GetPrivateProfileString("WizShtTask", "ProfileName", "", "win.ini"), task);

  // Stored under the trimmed name, with the weekly trigger.
  std::shared_ptr<plat::ITask> job;
  // The job file is named after the trimmed task name with .job added.
  ASSERT_EQ(plat::OpenTaskScheduler(m_store)->Activate(L"Weekly run.job", &job), S_OK);
  std::shared_ptr<plat::ITaskTrigger> trigger;
  ASSERT_EQ(job->GetTrigger(0, &trigger), S_OK);
  TASK_TRIGGER t{};
  trigger->GetTrigger(&t);
  EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(t.Type.Weekly.WeeksInterval, 2);
  EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY | TASK_WEDNESDAY);
  EXPECT_EQ(t.wStartHour, 9);
  EXPECT_EQ(t.wStartMinute, 30);

  // The deletion dialog lists it with its trigger and deletes it; the crontab line goes with it.
  CTaskDeleteDlg dlg(nullptr);
  int dlgResult = -1;
  wxTheApp->CallAfter([&] {
    wxDialog* w = dlg.GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(w->GetTitle().utf8_str()), "スケジュール削除");
    auto* list = dynamic_cast<wxListCtrl*>(w->FindWindow(1286));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(std::string(list->GetItemText(0, 0).utf8_str()), "Weekly run");
    EXPECT_EQ(std::string(list->GetItemText(0, 1).utf8_str()), "開始日: " + today + ", 開始時刻: 09:30");
    // The only row is selected when the dialog opens, which is what enables the delete button.
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    wxWindow* del = w->FindWindow(3203);
    EXPECT_TRUE(del->IsEnabled());
    Shot("delete_listed");
    wxCommandEvent click(wxEVT_BUTTON, 3203);
    click.SetEventObject(del);
    // Delete removes the row and, as the checks after DoModal show, the job file and the crontab
    // line too; with no rows left the button is disabled.
    del->ProcessWindowEvent(click);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(del->IsEnabled());
    Shot("delete_empty");
    wxWindow* close = w->FindWindow(3205);
    wxCommandEvent closeClick(wxEVT_BUTTON, 3205);
    closeClick.SetEventObject(close);
    // Close ends the dialog with IDOK.
    close->ProcessWindowEvent(closeClick);
  });
  dlgResult = dlg.DoModal();
  EXPECT_EQ(dlgResult, IDOK);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_FALSE(HasRunnerLine());
  EXPECT_TRUE(plat::ListJobFiles(m_store).empty());
}

TEST_F(WizShtTaskWindow, TriggerPagesFollowTheChosenKind) {
  CWizShtTask sheet(253);
  Run(sheet, [&] {
    // A typed path needs no recent list, and Next accepts it.
    Type(sheet, 1262, "/data/night.vrj");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    Type(sheet, 2502, "Job");

    // Daily, every n days; a number typed above 365 becomes 365 when the key is released.
    ClickRadio(sheet, 2503);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(sheet.GetWindowTitleUtf8(), "日単位の設定");
    auto* days = Find<wxTextCtrl>(sheet, 2605);
    EXPECT_FALSE(days->IsEnabled());
    ClickRadio(sheet, 2604);
    EXPECT_TRUE(days->IsEnabled());
    days->SetValue("400");
    KeyUp(days);
    EXPECT_EQ(days->GetValue(), "365");
    auto* begin = Find<wxComboCtrl>(sheet, 2608);
    // The drop-down calendar: another month keeps it open, a day of the month shown takes it.
    begin->Popup();
    Shot("2_daily_calendar");
    auto* calendar = dynamic_cast<wxGenericCalendarCtrl*>(begin->GetPopupControl()->GetControl());
    ASSERT_NE(calendar, nullptr);
    for (int day : {2, 5}) {
      // The first date lies in a month the calendar is not showing, so the popup only moves there
      // and stays open. The second is then in the shown month, so it is taken into the field and
      // the popup closes.
      calendar->SetDate(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Jan, 2030));
      wxCalendarEvent pick(calendar, calendar->GetDate(), wxEVT_CALENDAR_SEL_CHANGED);
      calendar->ProcessWindowEvent(pick);
      EXPECT_EQ(begin->IsPopupShown(), day == 2) << day;
    }
    EXPECT_EQ(begin->GetValue(), "2030/01/05");
    // The field is retyped after the calendar, and the trigger takes its year from this value.
    Type(sheet, 2608, "2030/01/02");
    Type(sheet, 2601, "07:05");
    Shot("2_daily");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 6);
    EXPECT_EQ(sheet.m_trigger.TriggerType, TASK_TIME_TRIGGER_DAILY);
    // The interval is 365, the clamped value, not the 400 that was typed.
    EXPECT_EQ(sheet.m_trigger.Type.Daily.DaysInterval, 365);
    EXPECT_EQ(sheet.m_trigger.wBeginYear, 2030);
    EXPECT_EQ(Utf8(sheet.m_strSummary), "設定日: 2030/01/02, 開始時刻: 07:05 間隔: 365 日に 1 回.");
    sheet.PressButton(PSBTN_BACK);
    ASSERT_EQ(sheet.GetActiveIndex(), 2) << "back to the page of the kind";
    sheet.PressButton(PSBTN_BACK);
    ASSERT_EQ(sheet.GetActiveIndex(), 1);

    // Monthly: Next waits for a way and a month.
    ClickRadio(sheet, 2505);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 4);
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(Find<wxChoice>(sheet, 2806)->IsEnabled());
    ClickRadio(sheet, 2805);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_TRUE(Find<wxChoice>(sheet, 2806)->IsEnabled());
    EXPECT_FALSE(Find<wxTextCtrl>(sheet, 2803)->IsEnabled());
    // Every month box starts ticked, so one toggle each clears them all and Next is refused.
    for (int id = 2808; id <= 2819; ++id) Tick(sheet, id);  // all off
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT));
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 4) << "no month: nothing to schedule";
    Tick(sheet, 2808);
    Tick(sheet, 2814);
    Find<wxChoice>(sheet, 2806)->SetSelection(4);  // last
    Find<wxChoice>(sheet, 2807)->SetSelection(6);  // Sunday
    Shot("4_monthly");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 6);
    EXPECT_EQ(sheet.m_trigger.TriggerType, TASK_TIME_TRIGGER_MONTHLYDOW);
    EXPECT_EQ(sheet.m_trigger.Type.MonthlyDOW.wWhichWeek, TASK_LAST_WEEK);
    EXPECT_EQ(sheet.m_trigger.Type.MonthlyDOW.rgfDaysOfTheWeek, TASK_SUNDAY);
    // 0x41 sets bits 0 and 6, the first and seventh months ticked through 2808 and 2814, which the
    // summary shows as 1 and 7.
    EXPECT_EQ(sheet.m_trigger.Type.MonthlyDOW.rgfMonths, 0x41);
    EXPECT_NE(Utf8(sheet.m_strSummary).find("実行日: 1、7 月の最終 日曜日."), std::string::npos) << Utf8(sheet.m_strSummary);
    sheet.PressButton(PSBTN_BACK);
    // Two presses of Back from page 6 return to page 1.
    sheet.PressButton(PSBTN_BACK);

    // Once: a start that has passed is refused with a warning that names it.
    ClickRadio(sheet, 2506);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 5);
    Type(sheet, 2902, "2020/03/04");
    Type(sheet, 2901, "05:06");
    Shot("5_once");
    // A past start keeps the page and raises one warning box whose text contains the typed date
    // and time.
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 5);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("2020/03/04 05:06"), std::string::npos) << m_boxes[0];
    EXPECT_EQ(m_styles[0] & MB_ICONMASK, MB_ICONWARNING);
    Type(sheet, 2902, "2099/03/04");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 6);
    EXPECT_EQ(sheet.m_trigger.TriggerType, TASK_TIME_TRIGGER_ONCE);
    EXPECT_EQ(Utf8(sheet.m_strSummary), "設定日: 2099/03/04, 開始時刻: 05:06") << "the last trigger page wins";
    sheet.PressButton(PSBTN_CANCEL);
  });
  // Cancel from page 6 leaves the store empty.
  EXPECT_TRUE(plat::ListJobFiles(m_store).empty()) << "nothing is registered before Finish";
}

// What a user types as it comes: a console task without a folder, the one-time page's own start,
// a date that does not exist, a user name with a blank after it. The task is registered with the
// full path and the trimmed name.
TEST_F(WizShtTaskWindow, TypedValuesAreTakenAsTheyWillRun) {
  // The profile folder is redirected so that a bare file name resolves into it; it is restored
  // after the run.
  const std::string folder = testenv::MakeTempDir("profiles");
  const std::string savedDir = theApp.m_strProfileDir;
  theApp.m_strProfileDir = folder;
  // The page's first start is the next minute: leave time for the steps before its Next.
  while (std::time(nullptr) % 60 > 45) usleep(200 * 1000);
  const std::time_t opened = std::time(nullptr);
  CWizShtTask sheet(253);
  const int result = Run(sheet, [&] {
    Type(sheet, 1262, "night.vrj");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    sheet.PressButton(PSBTN_BACK);
    // Going back shows the bare name completed to folder/night.vrj, the full path that is later
    // stored.
    EXPECT_EQ(std::string(Find<wxComboBox>(sheet, 1262)->GetValue().utf8_str()), folder + "/night.vrj");
    sheet.PressButton(PSBTN_NEXT);
    Type(sheet, 2502, "Once");
    ClickRadio(sheet, 2506);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 5);

    // A date that does not exist is said, and stays for the user to mend.
    const std::string first = std::string(Find<wxComboCtrl>(sheet, 2902)->GetValue().utf8_str());
    EXPECT_EQ(std::string(Find<wxTextCtrl>(sheet, 2901)->GetValue().utf8_str()), TimeTextAt(opened + 60));
    // April has 30 days, so 2027/04/31 is refused with an error box and the typed text stays in
    // the field.
    Type(sheet, 2902, "2027/04/31");
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 5);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "指定した日時は存在しません。日付と時刻を確認してください。");
    EXPECT_EQ(m_styles[0] & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(std::string(Find<wxComboCtrl>(sheet, 2902)->GetValue().utf8_str()), "2027/04/31");
    // 24:00 with a real date is refused with the same message.
    Type(sheet, 2901, "24:00");
    Type(sheet, 2902, first.c_str());
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 5);
    ASSERT_EQ(m_boxes.size(), 2u) << "a time that does not exist";
    EXPECT_EQ(m_boxes[1], m_boxes[0]);

    // The page's own start, the next minute, is taken.
    Type(sheet, 2901, TimeTextAt(opened + 60).c_str());
    // The page first offered the date of opened + 60 s, and with its own time typed back that
    // start is accepted.
    EXPECT_EQ(first, DateTextAt(opened + 60));
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 6) << (m_boxes.size() > 2 ? m_boxes.back() : "");
    // substr(3) takes the minutes after the colon of the HH:MM text.
    EXPECT_EQ(sheet.m_trigger.wStartMinute, std::stoi(TimeTextAt(opened + 60).substr(3)));

    // A user name with a trailing blank is accepted, and the job's account is stored without the
    // blank.
    Type(sheet, 3001, (Utf8(WorkstationUserName()) + " ").c_str());
    Type(sheet, 3002, "pw");
    Type(sheet, 3003, "pw");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 7);
    sheet.PressButton(PSBTN_FINISH);
  });
  theApp.m_strProfileDir = savedDir;
  ASSERT_EQ(result, ID_WIZFINISH) << (m_boxes.empty() ? "" : m_boxes.back());
  // Only the two date and time errors came up; Finish raised nothing more.
  EXPECT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(plat::GetPrivateProfileString("WizShtTask", "ProfileName", "", "win.ini"), folder + "/night.vrj");
  std::shared_ptr<plat::ITask> job;
  ASSERT_EQ(plat::OpenTaskScheduler(m_store)->Activate(L"Once.job", &job), S_OK);
  std::wstring parameters, account;
  job->GetParameters(&parameters);
  job->GetAccountInformation(&account);
  // The parameters carry the full path in quotes, followed by fixed switches.
  EXPECT_EQ(Utf8(WideToAnsi(parameters)), "-p \"" + folder + "/night.vrj\" -a -e -h");
  EXPECT_EQ(WideToAnsi(account), WorkstationUserName());
}

TEST_F(WizShtTaskWindow, BadConsoleTasksAndTaskNamesAreRefused) {
  // The scheduler factory is pointed at the test store, so the wizard's duplicate check sees the
  // job saved below.
  plat::SetTaskSchedulerFactory([this](std::shared_ptr<plat::ITaskScheduler>* out) {
    *out = plat::OpenTaskScheduler(m_store);
    return S_OK;
  });
  {
    std::shared_ptr<plat::ITask> existing;
    auto scheduler = plat::OpenTaskScheduler(m_store);
    // A job named Nightly already exists, so the name " nightly " is refused as a duplicate once
    // trimmed, with case ignored.
    ASSERT_EQ(scheduler->NewWorkItem(L"Nightly", &existing), S_OK);
    existing->SetAccountInformation(AnsiToWide(*plat::cp932::FromUtf8(plat::CurrentUserName())), L"");
    std::shared_ptr<plat::IPersistFile> persist;
    existing->QueryPersistFile(&persist);
    ASSERT_EQ(persist->Save(nullptr, FALSE), S_OK);
  }
  CWizShtTask sheet(253);
  Run(sheet, [&] {
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT)) << "nothing remembered, nothing chosen";
    // A text of ASCII and full-width blanks only counts as empty and keeps Next disabled.
    Type(sheet, 1262, " \u3000 ");
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT));
    // This path is refused: one box comes up and page 0 stays.
    Type(sheet, 1262, "/data.d/night");
    sheet.PressButton(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // An upper-case extension is accepted.
    Type(sheet, 1262, "/data/night.VRJ");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    ClickRadio(sheet, 2503);
    // Each name is refused and the page stays; the last two boxes are compared only up to their
    // first line break.
    for (const char* name : {" nightly ", "../escape", "a/b"}) {
      Type(sheet, 2502, name);
      sheet.PressButton(PSBTN_NEXT);
      EXPECT_EQ(sheet.GetActiveIndex(), 1) << name;
    }
    sheet.PressButton(PSBTN_CANCEL);
  });
  plat::SetTaskSchedulerFactory({});
  ASSERT_EQ(m_boxes.size(), 4u);
  EXPECT_EQ(m_boxes[0], "コンソールタスク名に誤りがあります。");
  EXPECT_EQ(m_boxes[1], "タスク名が重複しています。");
  EXPECT_EQ(m_boxes[2].substr(0, m_boxes[2].find('\n')), "タスク名「../escape」は使用できません。");
  EXPECT_EQ(m_boxes[3].substr(0, m_boxes[3].find('\n')), "タスク名「a/b」は使用できません。");
  // Only the job saved before the run is left.
  EXPECT_EQ(plat::ListJobFiles(m_store).size(), 1u);
}
}  // namespace

namespace {
// Run now asks, starts the launcher on the console task, waits for it and closes the wizard;
// nothing is registered or remembered.
TEST_F(WizShtTaskWindow, RunNowStartsTheLauncherAndCloses) {
  const std::string moduleDir = testenv::MakeTempDir("prog");
  const std::string record = moduleDir + "/record.txt";
  // The program made here writes its arguments one per line, then a cwd= part, to record.
  MakeStandIn(moduleDir, "ostrel2", record);
  const std::string savedDir = g_strModuleDir;
  // The module folder is pointed at that program so the wizard starts it; it is restored after the
  // run.
  g_strModuleDir = moduleDir;
  CWizShtTask sheet(253);
  const int result = Run(sheet, [&] {
    Type(sheet, 1262, "/data/night.vrj");
    sheet.PressButton(PSBTN_NEXT);
    // Kind 2507 runs at once: Next asks one yes-no question, the hook answers yes, and the wizard
    // closes with IDCANCEL without Finish.
    ClickRadio(sheet, 2507);
    sheet.PressButton(PSBTN_NEXT);
  });
  g_strModuleDir = savedDir;
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], "今すぐ実行します。よろしいですか？");
  const std::string rec = testenv::ReadFileBytes(record);
  // Only the arguments before the cwd= part are compared.
  EXPECT_EQ(rec.substr(0, rec.find("cwd=")), "-p\n/data/night.vrj\n-a\n-e\n-h\n");
  EXPECT_TRUE(plat::ListJobFiles(m_store).empty());
  // ProfileName stays empty, so running at once does not remember the task.
  EXPECT_EQ(plat::GetPrivateProfileString("WizShtTask", "ProfileName", "", "win.ini"), "");
}
}  // namespace
