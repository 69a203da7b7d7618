#pragma once
// The Task Scheduler wizard: eight pages that turn a console task file into a scheduled task
// running the launcher unattended, or start that run at once and wait for its end.
#include <memory>
#include <string>

#include "platform/gui/wizard_sheet.h"
#include "platform/task_scheduler.h"
#include "wizards/wiz_pg_task_pages.h"
#include "wizards/wiz_pg_task_triggers.h"

class CWizShtTask : public plat::gui::WizardSheet {
 public:
  CWizShtTask(unsigned captionId, wxWindow* parent = nullptr, unsigned startPage = 0);
  ~CWizShtTask() override;

  // The scheduler object; false (and no page added) when it cannot be had.
  bool CreateScheduler();
  void AddPages();

  std::string GetTaskName() const { return m_pgMain.m_strName; }
  std::string GetConsoleTaskPath();
  std::string GetAccountUser();
  std::string GetAccountPassword();

  // True when the scheduler holds a work item of that file name ("name.job"), ignoring case.
  bool TaskExists(const std::string& jobName);
  // Starts the launcher on the console task at once and waits for its end.
  bool RunNow();
  // Registers the work item from the pages' values; on false error holds the message.
  bool RegisterTask(std::string& error);

  // The launcher in double quotes, and its parameters: -p, the console task file in double
  // quotes, -a -e -h. Split as the console splits its command line they give exactly these
  // arguments, whatever the path holds.
  std::string GetApplicationName() const;
  std::string GetParameters();

  // Page flow: the template id of page index, and of the trigger page of a kind (0..3; 0 else).
  static unsigned PageTemplate(int index);
  static unsigned TriggerPageTemplate(int kind);

  CWizPgTaskProfile m_pgProfile;
  CWizPgTaskMain m_pgMain;
  CWizPgTaskDay m_pgDay;
  CWizPgTaskWeek m_pgWeek;
  CWizPgTaskMonth m_pgMonth;
  CWizPgTaskOnce m_pgOnce;
  CWizPgTaskAccount m_pgAccount;
  CWizPgTaskFin m_pgFin;
  std::string m_strSummary;
  std::shared_ptr<plat::ITaskScheduler> m_pScheduler;
  std::shared_ptr<plat::ITask> m_pTask;
  std::shared_ptr<plat::ITaskTrigger> m_pTrigger;
  std::shared_ptr<plat::IPersistFile> m_pPersistFile;
  TASK_TRIGGER m_trigger{};

 private:
  void ReleaseTask();
};
