#pragma once
// The pages of the Task Scheduler wizard, in their simple form: each keeps the members the sheet
// reads and steers the flow between pages; the trigger pages make a basic trigger of their kind.
#include <string>

#include "platform/gui/property_page.h"

class CWizShtTask;

// Template ids of the wizard's pages, by page index.
enum : unsigned {
  IDD_WIZ_TASK_PROFILE = 3300,
  IDD_WIZ_TASK_MAIN = 2500,
  IDD_WIZ_TASK_DAY = 2600,
  IDD_WIZ_TASK_WEEK = 2700,
  IDD_WIZ_TASK_MONTH = 2800,
  IDD_WIZ_TASK_ONCE = 2900,
  IDD_WIZ_TASK_ACCOUNT = 3000,
  IDD_WIZ_TASK_FIN = 3100,
};

class CWizPgTaskPage : public plat::gui::PropertyPage {
 public:
  CWizPgTaskPage(unsigned templateId, unsigned titleId);
  bool OnInitDialog() override;

  std::string m_strTitle;
  CWizShtTask* m_pSheet = nullptr;
};

// Page 0: the console task file.
class CWizPgTaskProfile : public CWizPgTaskPage {
 public:
  CWizPgTaskProfile();
  bool OnInitDialog() override;
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;

  std::string m_strPath;
};

// Page 1: the task's name and the kind of schedule.
class CWizPgTaskMain : public CWizPgTaskPage {
 public:
  CWizPgTaskMain();
  bool OnInitDialog() override;
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;

  std::string m_strName;
  int m_nKind = -1;  // -1 none, 0 daily, 1 weekly, 2 monthly, 3 once, 4 run now
};

// Pages 2 to 5: when the task starts (begin date "yyyy/MM/dd" and start time "HH:mm").
class CWizPgTaskTrigger : public CWizPgTaskPage {
 public:
  CWizPgTaskTrigger(unsigned templateId, unsigned titleId);
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  long OnWizardBack() override;

  std::string m_strDate;
  std::string m_strTime;
};
class CWizPgTaskDay : public CWizPgTaskTrigger {
 public:
  CWizPgTaskDay();
};
class CWizPgTaskWeek : public CWizPgTaskTrigger {
 public:
  CWizPgTaskWeek();
};
class CWizPgTaskMonth : public CWizPgTaskTrigger {
 public:
  CWizPgTaskMonth();
};
class CWizPgTaskOnce : public CWizPgTaskTrigger {
 public:
  CWizPgTaskOnce();
};

// Page 6: the run-as account.
class CWizPgTaskAccount : public CWizPgTaskPage {
 public:
  CWizPgTaskAccount();
  bool OnInitDialog() override;
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  long OnWizardBack() override;

  std::string m_strUser;
  std::string m_strPassword;
  std::string m_strConfirm;
};

// Page 7: confirmation; Finish registers the task.
class CWizPgTaskFin : public CWizPgTaskPage {
 public:
  CWizPgTaskFin();
  void CreateControls(wxWindow* parent) override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardBack() override;
  bool OnWizardFinish() override;

  std::string m_strTaskName;
  std::string m_strSchedule;
};
