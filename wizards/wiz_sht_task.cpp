/*
 * Builds the Task Scheduler wizard sheet and registers its scheduled work item. The constructor
 * obtains a scheduler object and adds the eight pages only when it succeeds, in the order
 * kPageTemplates lists them. RegisterTask creates a work item named after the main page, attaches
 * one trigger taken from m_trigger, sets the launcher command line, working directory, account and
 * battery flags, then saves the item. The task, trigger and persist-file interfaces stay held as
 * members until the next RegisterTask or the destructor releases them.
 */
#include "wizards/wiz_sht_task.h"

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "wizards/task_utils.h"

namespace {
// Same order as the pages in AddPages; indexes 2 to 5 are the trigger pages, which is why
// TriggerPageTemplate adds 2 to the kind.
constexpr unsigned kPageTemplates[8] = {IDD_WIZ_TASK_PROFILE, IDD_WIZ_TASK_MAIN, IDD_WIZ_TASK_DAY,
                                        IDD_WIZ_TASK_WEEK,    IDD_WIZ_TASK_MONTH, IDD_WIZ_TASK_ONCE,
                                        IDD_WIZ_TASK_ACCOUNT, IDD_WIZ_TASK_FIN};

// A wide string of at most max characters.
std::wstring Limit(std::wstring s, std::size_t max) {
  // Caps the account name and password at 260 wide characters; a shorter string comes back
  // unchanged.
  if (s.size() > max) s.resize(max);
  return s;
}

}  // namespace

CWizShtTask::CWizShtTask(unsigned captionId, wxWindow* parent, unsigned startPage)
    : WizardSheet(captionId, parent, startPage) {
  // Without a scheduler the sheet gets no pages at all.
  if (CreateScheduler()) AddPages();
}

CWizShtTask::~CWizShtTask() {
  ReleaseTask();
  m_pScheduler.reset();
}

bool CWizShtTask::CreateScheduler() {
  std::shared_ptr<plat::ITaskScheduler> scheduler;
  // A failure code and a null result both count as failure; m_pScheduler then stays empty, which
  // TaskExists and RegisterTask check.
  if (FAILED(plat::CreateTaskScheduler(&scheduler)) || !scheduler) return false;
  m_pScheduler = std::move(scheduler);
  return true;
}

void CWizShtTask::AddPages() {
  plat::gui::PropertyPage* pages[8] = {&m_pgProfile, &m_pgMain,  &m_pgDay,     &m_pgWeek,
                                       &m_pgMonth,   &m_pgOnce,  &m_pgAccount, &m_pgFin};
  for (plat::gui::PropertyPage* page : pages) AddPage(page);
}

// Any index outside 0..7 gives 0, e.g. index 8 returns 0.
unsigned CWizShtTask::PageTemplate(int index) { return index >= 0 && index < 8 ? kPageTemplates[index] : 0; }

// Kind 1 maps to index 3, IDD_WIZ_TASK_WEEK; kind 3 maps to index 5, IDD_WIZ_TASK_ONCE; kind 4 or
// -1 gives 0.
unsigned CWizShtTask::TriggerPageTemplate(int kind) { return kind >= 0 && kind <= 3 ? PageTemplate(kind + 2) : 0; }

std::string CWizShtTask::GetConsoleTaskPath() {
  // UpdateData(true) copies the controls into the page's members first, so the path is the one
  // currently typed.
  m_pgProfile.UpdateData(true);
  return m_pgProfile.m_strPath;
}

std::string CWizShtTask::GetAccountUser() {
  m_pgAccount.UpdateData(true);
  return m_pgAccount.m_strUser;
}

std::string CWizShtTask::GetAccountPassword() {
  m_pgAccount.UpdateData(true);
  return m_pgAccount.m_strPassword;
}

std::string CWizShtTask::GetApplicationName() const { return QuoteArgument(g_strModuleDir + "/ostrel2"); }

std::string CWizShtTask::GetParameters() { return "-p " + QuoteArgument(GetConsoleTaskPath()) + " -a -e -h"; }

bool CWizShtTask::TaskExists(const std::string& jobName) {
  CWaitCursor wait;
  std::shared_ptr<plat::IEnumWorkItems> items;
  // With no scheduler or a failed enumeration the answer is false, the same as when no item has
  // that name.
  if (!m_pScheduler || FAILED(m_pScheduler->Enum(&items)) || !items) return false;
  std::wstring name;
  // The loop ends at the first result other than S_OK; each wide name is converted and compared
  // with the CP932 case-insensitive compare.
  while (items->Next(&name) == S_OK) {
    if (plat::cp932::EqualsNoCase(WideToAnsi(name), jobName)) return true;
  }
  return false;
}

bool CWizShtTask::RunNow() {
  CWaitCursor wait;
  // Runs the same command line that the registered work item is given.
  return RunCommandAndWait(GetApplicationName() + " " + GetParameters());
}

void CWizShtTask::ReleaseTask() {
  m_pTask.reset();
  m_pPersistFile.reset();
  m_pTrigger.reset();
}

bool CWizShtTask::RegisterTask(std::string& error) {
  CWaitCursor wait;
  const std::string base = plat::LoadString(IDS_TASK_REGISTER_FAILED);
  ReleaseTask();
  // Builds the message from the failure text and the step name, appends the hint for hr when there
  // is one, and returns false so that each step can return fail(...).
  auto fail = [&](const char* step, HRESULT hr) {
    error = plat::FormatMessage(plat::LoadString(IDS_TASK_ERROR_STEP), {base, std::string(step)});
    const std::string hint = TaskFailureHint(hr);
    if (!hint.empty()) error += "\r\n" + hint;
    return false;
  };
  // E_POINTER serves as the code when there is no scheduler.
  if (!m_pScheduler) return fail("NewWorkItem", E_POINTER);

  HRESULT hr = m_pScheduler->NewWorkItem(AnsiToWide(GetTaskName()), &m_pTask);
  if (FAILED(hr)) return fail("NewWorkItem", hr);
  WORD index = 0;
  // Only one trigger is created; index receives its position in the item.
  if (FAILED(hr = m_pTask->CreateTrigger(&index, &m_pTrigger))) return fail("CreateTrigger", hr);
  if (FAILED(hr = m_pTrigger->SetTrigger(&m_trigger))) return fail("SetTrigger", hr);
  if (FAILED(hr = m_pTask->SetApplicationName(AnsiToWide(GetApplicationName())))) return fail("SetApplicationName", hr);
  if (FAILED(hr = m_pTask->SetParameters(AnsiToWide(GetParameters())))) return fail("SetParameters", hr);
  if (FAILED(hr = m_pTask->SetWorkingDirectory(AnsiToWide(g_strModuleDir)))) return fail("SetWorkingDirectory", hr);
  hr = m_pTask->SetAccountInformation(Limit(AnsiToWide(GetAccountUser()), 260),
                                      Limit(AnsiToWide(GetAccountPassword()), 260));
  if (FAILED(hr)) return fail("SetAccountInformation", hr);
  DWORD flags = 0;
  // The existing flags are read first, so the battery flags are added without clearing any others.
  if (FAILED(hr = m_pTask->GetFlags(&flags))) return fail("GetFlags", hr);
  flags |= TASK_FLAG_DONT_START_IF_ON_BATTERIES | TASK_FLAG_KILL_IF_GOING_ON_BATTERIES;
  if (FAILED(hr = m_pTask->SetFlags(flags))) return fail("SetFlags", hr);
  if (FAILED(hr = m_pTask->QueryPersistFile(&m_pPersistFile))) return fail("QueryInterface", hr);
  // A null file name saves the item to its own job file.
  if (FAILED(hr = m_pPersistFile->Save(nullptr, FALSE))) return fail("Save", hr);
  return true;
}
