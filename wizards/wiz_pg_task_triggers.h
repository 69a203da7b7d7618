#pragma once
// Pages 2 to 5 of the Task Scheduler wizard: when the scheduled run starts. Leaving a page with
// Next writes the sheet's trigger record and its one-line summary; MakeTrigger does that from
// the page's members without a window.
#include <string>

class wxBoxSizer;

#include "platform/task_trigger.h"
#include "wizards/task_input_controls.h"
#include "wizards/wiz_pg_task_pages.h"

// Base of the trigger pages: the begin date ("yyyy/MM/dd") and the start time ("HH:mm").
class CWizPgTaskTrigger : public CWizPgTaskPage {
 public:
  CWizPgTaskTrigger(unsigned templateId, unsigned titleId, int heightDu);
  bool OnInitDialog() override;
  long OnWizardNext() override;
  long OnWizardBack() override;
  void OnDestroyWindow() override;

  // The trigger record and the summary of the page's members.
  virtual void MakeTrigger(TASK_TRIGGER& t, std::string& summary) const = 0;
  // Whether the members describe a schedule (the condition of the page's Next button).
  virtual bool IsComplete() const { return true; }

  std::string m_strDate;
  std::string m_strTime;

 protected:
  // The record cleared, with the begin date, the start time and the size.
  TASK_TRIGGER BeginTrigger() const;
  // Adds the heading and returns the column for the page's controls.
  wxBoxSizer* BeginControls(wxWindow* parent);
  // Date and time pickers into and out of m_strDate, m_strTime (a page without a visible date
  // picker keeps the date its window was made on). A date or time that does not exist is
  // refused with a message, its field focused: false.
  bool ExchangeDateTime(bool save);
  // Minutes from now to the start the page first shows.
  virtual int FirstStartMinutes() const { return 0; }

  CDateTimeBox m_dtBegin{CDateTimeBox::kDate};
  CDateTimeBox m_dtStart{CDateTimeBox::kTime};
};

// Page 2: every day, on weekdays, or every n days.
class CWizPgTaskDay : public CWizPgTaskTrigger {
 public:
  enum { kEveryDay = 0, kWeekdays = 1, kInterval = 2 };
  CWizPgTaskDay();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  void OnDailyOrWeekdays();
  void OnInterval();
  void OnDestroyWindow() override;
  void MakeTrigger(TASK_TRIGGER& t, std::string& summary) const override;

  int m_nChoice = kEveryDay;
  int m_nInterval = 1;  // the up-down's position, 1 to 365
  std::string m_strInterval;

 private:
  CNumberBox m_interval{1, 365, 3};
};

// Page 3: every n weeks on the ticked days.
class CWizPgTaskWeek : public CWizPgTaskTrigger {
 public:
  CWizPgTaskWeek();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  void UpdateWizardButtons();
  void OnDestroyWindow() override;
  void MakeTrigger(TASK_TRIGGER& t, std::string& summary) const override;
  bool IsComplete() const override { return (m_wDays & 0x7F) != 0; }

  int m_nInterval = 1;  // 1 to 52
  std::string m_strInterval;
  WORD m_wDays = 0;  // TASK_SUNDAY ... TASK_SATURDAY

 private:
  CNumberBox m_interval{1, 52, 2};
};

// Page 4: on a day of the ticked months, or on a weekday of a week of them.
class CWizPgTaskMonth : public CWizPgTaskTrigger {
 public:
  enum { kNone = -1, kDayOfMonth = 0, kWeekOfMonth = 1 };
  CWizPgTaskMonth();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  void OnDayOfMonth();
  void OnWeekOfMonth();
  void UpdateWizardButtons();
  void OnDestroyWindow() override;
  void MakeTrigger(TASK_TRIGGER& t, std::string& summary) const override;
  bool IsComplete() const override { return m_nMode != kNone && (m_wMonths & TASK_ALL_MONTHS) != 0; }

  // The week list (item data TASK_FIRST_WEEK .. TASK_LAST_WEEK) and the weekday list (Monday
  // first, item data the day's bit) with their string ids.
  static WORD WeekData(int index);
  static WORD WeekdayData(int index);
  static unsigned WeekString(int index);
  static unsigned WeekdayString(int index);

  int m_nMode = kNone;
  int m_nDay = 1;  // 1 to 31
  std::string m_strDay;
  int m_nWeek = 0;     // entry of the week list
  int m_nWeekday = 0;  // entry of the weekday list
  WORD m_wMonths = TASK_ALL_MONTHS;

 private:
  void EnableModeControls();
  CNumberBox m_day{1, 31, 2};
};

// Page 5: once. A start that has passed is refused with a warning that names it.
class CWizPgTaskOnce : public CWizPgTaskTrigger {
 public:
  CWizPgTaskOnce();
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  void MakeTrigger(TASK_TRIGGER& t, std::string& summary) const override;

  // True when a run at the trigger's begin date and start time can no longer happen: that
  // minute is now or earlier.
  static bool HasPassed(const TASK_TRIGGER& t, const plat::LocalMinute& now);

  // When the trigger's start has passed: the warning that names it, the focus on the start time
  // (the page is shown), and true.
  bool RefusePassedStart(const TASK_TRIGGER& t);

 protected:
  // The page starts at the next minute: the current one has begun and would be refused.
  int FirstStartMinutes() const override { return 1; }
};
