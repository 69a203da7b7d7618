// The database console's commands of the console view and their routing: the database profile,
// its keys, its settings, the database run, the item search, the ODBC administrator and the
// database wizard.
#include <mutex>

#include "console/command_ids.h"
#include "console/console_dialogs.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "database/catalog_item.h"
#include "database/config_db_window.h"
#include "database/item_search_dlg.h"
#include "database/odbc_admin_dlg.h"
#include "database/start_create_dlg.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config_page_window.h"
#include "resources/resource_ids.h"

namespace {

struct DatabaseRoute {
  int id;
  void (CCopyConsoleWnd::*handler)();
  bool changesProfile;  // refused while a database run reads the profile
};
const DatabaseRoute kDatabaseRoutes[] = {
    {ID_DB_NEW, &CCopyConsoleWnd::OnDatabaseProfileNew, true},
    {ID_DB_OPEN, &CCopyConsoleWnd::OnDatabaseProfileOpen, true},
    {ID_DB_SAVE, &CCopyConsoleWnd::OnDatabaseProfileSave, true},
    {ID_KEY_ADD, &CCopyConsoleWnd::OnKeyAdd, true},
    {ID_KEY_DELETE, &CCopyConsoleWnd::OnKeyDelete, true},
    {ID_KEY_EDIT, &CCopyConsoleWnd::OnKeyEdit, true},
    {ID_DB_CREATE, &CCopyConsoleWnd::OnDatabaseCreate, false},
    {ID_DB_SETTINGS, &CCopyConsoleWnd::OnDatabaseSettings, true},
    {ID_ODBC_ADMIN, &CCopyConsoleWnd::OnOdbcAdministrator, false},
    {ID_ITEM_SEARCH, &CCopyConsoleWnd::OnItemSearch, false},
    {ID_DB_WIZARD, &CCopyConsoleWnd::OnDatabaseWizard, true},
};
}  // namespace

bool CCopyConsoleWnd::OnDatabaseCommand(int id) {
  for (const DatabaseRoute& route : kDatabaseRoutes) {
    if (route.id != id) continue;
    if (route.changesProfile && RefuseDatabaseChange()) return true;
    (this->*route.handler)();
    return true;
  }
  return false;
}

bool CCopyConsoleWnd::RefuseDatabaseChange() {
  if (!DatabasePage().IsRunInProgress()) return false;
  plat::gui::MessageBox(GetWnd(), plat::LoadString(IDS_REFUSED_DURING_RUN), plat::LoadString(IDS_DATABASE_CONSOLE),
                        MB_OK | MB_ICONINFORMATION);
  return true;
}

// ---- Keys in the pane ----

void CCopyConsoleWnd::EditSelectedKeys() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (RefuseDatabaseChange() || !m_wndDatabasePane) return;
  if (!m_wndDatabasePane->EditSelected()) return;
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

// ---- Profile and keys ----

void CCopyConsoleWnd::OnDatabaseProfileNew() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  // A changed profile is offered for saving first; declining to save drops it.
  if (!DatabasePage().SaveModified()) return;
  DatabasePage().ResetProfile();
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnDatabaseProfileOpen() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (!DatabasePage().SaveModified()) return;
  std::string path;
  if (DatabasePage().BrowseOpenFile(path)) DatabasePage().OpenProfile(path);
  // Either way: no row may show a key the page has deleted.
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnDatabaseProfileSave() { SaveProfileToChosenFile(DatabasePage()); }

void CCopyConsoleWnd::OnKeyAdd() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::unique_ptr<CItemDlg> key(DatabasePage().CreateItem());
  if (key->EditModal(&DatabasePage()) == IDCANCEL) return;
  DatabasePage().AddItem(std::move(key));
  DatabasePage().SetModifiedFlag(true);
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnKeyDelete() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (!DatabasePage().ConfirmRemoveItems() || !m_wndDatabasePane || !m_wndDatabasePane->DeleteSelected()) return;
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnDatabaseSettings() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  plat::gui::PropertySheet sheet(IDS_DATABASE_CAPTION, DialogParent());
  sheet.SetPropertiesTitle();
  sheet.AddPage(&PageOf(DatabasePage()));
  AddDatabasePages(sheet, DatabasePage());
  sheet.DoModal();
  // Whatever the button: the pages may have changed the keys while shown.
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

// ---- Runs and tools ----

void CCopyConsoleWnd::OnDatabaseCreate() {
  if (IsRunning()) {
    OnStop();
    return;
  }
  if (CancelScheduledStart()) return;
  CStartCreateDlg dialog(DialogParent());
  dialog.SetStartTimeTarget(&m_timeStart);
  const BOOL ok = dialog.RunModal(&DatabasePage());
  RefreshDatabasePane();
  UpdateDatabaseStatus();
  if (!ok) return;
  m_bExitWhenDone = dialog.GetExitWhenDone();
  if (dialog.GetRunAtTime()) {
    PostRunRequest(1, 1);
  } else {
    StartDatabaseCreation();
  }
}

void CCopyConsoleWnd::OnOdbcAdministrator() {
  COdbcAdminDlg dialog(GetWnd());
  dialog.SetRoots(DatabasePage().SystemRoot(), DatabasePage().UserRoot());
  dialog.DoModal();
}

void CCopyConsoleWnd::OnItemSearch() {
  CItemSearchDlg dialog(GetWnd());
  dialog.SetProfile(&DatabasePage());
  dialog.DoModal();
}

void CCopyConsoleWnd::OnDatabaseWizard() {
  // The wizard starts from an empty database profile: a changed one is offered for saving first.
  if (!DatabasePage().SaveModified()) return;
  DatabasePage().ResetProfile();
  if (RefreshDatabasePane()) m_wndStatusBar.SetConcurrencyText("0");
  const bool hadGeneral = GeneralPage().HasProfilePath() != FALSE;
  // While it runs the wizard is the view's database wizard and hears the database run.
  if (ConsoleDialogs().RunDatabaseWizard(DialogParent(), *this) == IDCANCEL) {
    ServerPage().ResetProfile();
    TransferPage().ResetProfile();
    if (!hadGeneral) GeneralPage().ResetProfile();
  }
  RefreshDatabasePane();
  UpdateDatabaseStatus();
  FillServerList();  // the server page may have dropped its entries
}

