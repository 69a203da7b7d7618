#pragma once
// The console-setup wizard: in server-console mode the console task file with the server-list,
// general and transfer profiles, in database-console mode the console task file with the
// database profile. The view's live profile pages stand between the wizard's own pages.
#include "console/console_wizard_host.h"
#include "platform/gui/wizard_sheet.h"
#include "resources/resource_ids.h"
#include "wizards/wiz_db_pages.h"
#include "wizards/wiz_page.h"
#include "wizards/wiz_srv_pages.h"

class CConfigDB;
class CConfigDest;
class CConfigGeneral;
class CConfigServer;

class CWizSrvSheet : public plat::gui::WizardSheet, public IDatabaseWizardSink {
 public:
  // The view passes caption 223 "サーバーコンソールウィザード".
  CWizSrvSheet(unsigned captionId, wxWindow* parent = nullptr, unsigned startPage = 0);

  virtual void SetDatabaseMode(bool b) { m_bDatabaseMode = b; }
  virtual void SetServerMode(bool b) { m_bServerMode = b; }
  // Binds and adds the pages of the mode; called once, before the modal run.
  virtual void BuildPages(IConsoleWizardHost* pView, CConfigServer* pServer, CConfigGeneral* pGeneral, CConfigDest* pDest,
                          CConfigDB* pDatabase);

  // The view's database run, passed to the database page (only while the sheet shows).
  void OnSearchStart(int files) override;
  void OnSearchStep() override;
  void OnSearchEnd() override;

  IConsoleWizardHost* m_pConsoleWnd = nullptr;
  bool m_bDatabaseMode = false;
  bool m_bServerMode = false;
  CWizTaskWelcome m_pgTask;
  CWizSrvWelcome m_pgServer;
  CWizSrvGeneral m_pgGeneral;
  CWizSrvDest m_pgDest;
  CWizSrvComplete m_pgComplete;
  CWizDbWelcome m_pgDatabase;
};

// ---- Entry points of the view's commands ----

// The wizard in server-console mode over the view's pages: ID_WIZFINISH or IDCANCEL. The view's
// own resets before and after belong to its command.
int RunServerConsoleWizard(wxWindow* parent, CConfigServer& server, CConfigGeneral& general, CConfigDest& transfer,
                           CConfigDB& database, IConsoleWizardHost* view = nullptr);
// The wizard in database-console mode; for its modal run it is the view's open database
// wizard, which hears the database run's progress and end.
int RunDatabaseConsoleWizard(wxWindow* parent, IConsoleWizardHost& view);
