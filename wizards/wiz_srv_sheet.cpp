/*
 * Builds and runs the console-setup wizard over the view's profile pages. The mode must be set
 * before BuildPages. It adds the task page, then in server mode the server, general and transfer
 * pages, each followed by its configuration's pages, and in database mode the database page. The
 * complete page comes last. Every wizard page gets the view and the general profile's context.
 */
#include "wizards/wiz_srv_sheet.h"

#include "console/console_wizard_host.h"
#include "database/config_db.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_server.h"

CWizSrvSheet::CWizSrvSheet(unsigned captionId, wxWindow* parent, unsigned startPage)
    : plat::gui::WizardSheet(captionId, parent, startPage) {
  SetPropertiesTitle(true);
}

void CWizSrvSheet::BuildPages(IConsoleWizardHost* pView, CConfigServer* pServer, CConfigGeneral* pGeneral,
                              CConfigDest* pDest, CConfigDB* pDatabase) {
  m_pConsoleWnd = pView;
  // Server mode is checked first, so with both modes set the list name is "ServerConsole".
  m_pgTask.SetRecentListName(m_bServerMode ? "ServerConsole" : "DatabaseConsole");
  m_pgComplete.SetTaskPage(&m_pgTask);
  AddPage(&m_pgTask);
  // The live pages are the view's and share its context.
  const CProfileContext& context = pGeneral ? pGeneral->Context() : CProfileContext::None();
  for (CWizPage* page : {static_cast<CWizPage*>(&m_pgTask), static_cast<CWizPage*>(&m_pgServer),
                         static_cast<CWizPage*>(&m_pgGeneral), static_cast<CWizPage*>(&m_pgDest),
                         static_cast<CWizPage*>(&m_pgDatabase)}) {
    page->SetConsoleWnd(pView);
    page->SetProfileContext(context);
  }
  if (m_bServerMode) {
    m_pgTask.BindServerPage(&m_pgServer);
    m_pgTask.BindGeneralPage(&m_pgGeneral);
    m_pgTask.BindDestPage(&m_pgDest);
    AddPage(&m_pgServer);
    m_pgServer.AttachConfigPage(*this, pServer);
    AddPage(&m_pgGeneral);
    m_pgGeneral.AttachConfigPage(*this, pGeneral);
    AddPage(&m_pgDest);
    m_pgDest.AttachConfigPage(*this, pDest);
    // The transfer page takes its known directories from this configuration when it is activated.
    m_pgDest.SetGeneralConfig(pGeneral);
  }
  if (m_bDatabaseMode) {
    m_pgTask.BindDatabasePage(&m_pgDatabase);
    AddPage(&m_pgDatabase);
    m_pgDatabase.AttachConfigPage(*this, pDatabase);
  }
  AddPage(&m_pgComplete);
}

void CWizSrvSheet::OnSearchStart(int files) {
  // There is no window before or after the modal run, so progress outside it is dropped.
  if (GetWindow()) m_pgDatabase.OnSearchStart(files);
}

void CWizSrvSheet::OnSearchStep() {
  if (GetWindow()) m_pgDatabase.OnSearchStep();
}

void CWizSrvSheet::OnSearchEnd() {
  if (GetWindow()) m_pgDatabase.OnSearchEnd();
}

int RunServerConsoleWizard(wxWindow* parent, CConfigServer& server, CConfigGeneral& general, CConfigDest& transfer,
                           CConfigDB& database, IConsoleWizardHost* view) {
  CWizSrvSheet sheet(IDS_CONSOLE_WIZARD, parent, 0);
  sheet.SetServerMode(true);
  sheet.BuildPages(view, &server, &general, &transfer, &database);
  return sheet.DoModal();
}

int RunDatabaseConsoleWizard(wxWindow* parent, IConsoleWizardHost& view) {
  CWizSrvSheet sheet(IDS_CONSOLE_WIZARD, parent, 0);
  sheet.SetDatabaseMode(true);
  sheet.BuildPages(&view, &view.ServerPage(), &view.GeneralPage(), &view.TransferPage(), &view.DatabasePage());
  // The view reaches the local sheet only during DoModal and is given null afterwards, so it never
  // keeps a pointer to the destroyed sheet.
  view.SetDatabaseWizard(&sheet);
  const int result = sheet.DoModal();
  view.SetDatabaseWizard(nullptr);
  return result;
}
