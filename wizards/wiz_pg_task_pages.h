#pragma once
// Pages 0, 1, 6 and 7 of the Task Scheduler wizard: the console task file, the task's name and
// kind, the run-as account, and the confirmation whose Finish registers the task. The trigger
// pages (2 to 5) are in wiz_pg_task_triggers.h.
#include <string>

#include "console/recent_profile_list.h"
#include "platform/gui/property_page.h"
#include "resources/resource_ids.h"
#include "wizards/task_page_layout.h"

class CWizShtTask;

// Base of the wizard's pages: its title in the caption, the sheet remembered when first shown.
class CWizPgTaskPage : public plat::gui::PropertyPage {
 public:
  CWizPgTaskPage(unsigned templateId, unsigned titleId, int widthDu = kTaskPageWidthDu, int heightDu = 136);
  bool OnInitDialog() override;

  std::string m_strTitle;
  CWizShtTask* m_pSheet = nullptr;
};

// Page 0: the console task file.
class CWizPgTaskProfile : public CWizPgTaskPage {
 public:
  CWizPgTaskProfile();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  void UpdateWizardButtons();
  void OnBrowse();

  // Whether a console task path may be taken: a "." and after the last one "vrj" (any case).
  static bool HasConsoleTaskExtension(const std::string& path);

  std::string m_strPath;
  CRecentProfileList m_recentList;
};

// Page 1: the task's name and the kind of schedule.
class CWizPgTaskMain : public CWizPgTaskPage {
 public:
  CWizPgTaskMain();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  // Reads the name trimmed: the duplicate check and the registration use the same name.
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  void UpdateWizardButtons();

  // Whether a (trimmed) name can name a task file in the task store: no separator, no control
  // character, no "..".
  static bool IsUsableTaskName(const std::string& name);

  std::string m_strName;
  int m_nKind = -1;  // -1 none, 0 daily, 1 weekly, 2 monthly, 3 once, 4 run now
};

// Page 6: the run-as account.
class CWizPgTaskAccount : public CWizPgTaskPage {
 public:
  CWizPgTaskAccount();
  void CreateControls(wxWindow* parent) override;
  bool OnInitDialog() override;
  bool DoDataExchange(bool save) override;
  bool OnSetActive() override;
  long OnWizardNext() override;
  long OnWizardBack() override;
  void UpdateWizardButtons();
  // A user name and a password typed the same twice (compared exactly).
  bool CanGoOn() const;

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
