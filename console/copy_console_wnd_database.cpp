// The console view's database side: the pane, the database commands and the database run's
// events for the pane.
#include <mutex>

#include "console/command_ids.h"
#include "console/console_dialogs.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "database/catalog_item.h"
#include "database/item_search_dlg.h"
#include "database/odbc_admin_dlg.h"
#include "database/start_create_dlg.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"

namespace {
constexpr UINT IDS_SAVE_PROFILE_CAPTION = 8;
constexpr UINT IDS_DATABASE_SHEET = 162;
constexpr UINT IDS_DATABASE_CONSOLE = 182;
constexpr UINT IDS_CANNOT_SAVE = 202;
constexpr UINT IDS_REFUSED_DURING_RUN = 51043;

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
  if (!m_pageDatabase.IsRunInProgress()) return false;
  plat::gui::MessageBox(GetWnd(), plat::LoadString(IDS_REFUSED_DURING_RUN), plat::LoadString(IDS_DATABASE_CONSOLE),
                        MB_OK | MB_ICONINFORMATION);
  return true;
}

// ---- Pane and status ----

int CCopyConsoleWnd::RefreshDatabasePane() { return m_wndDatabasePane ? m_wndDatabasePane->Rebuild() : 0; }

void CCopyConsoleWnd::UpdateDatabaseStatus() {
  m_wndStatusBar.SetConcurrencyText(plat::FormatMessage("%1!d!", {std::int64_t{m_pageDatabase.GetItemCount()}}));
  m_wndStatusBar.UpdateServerCount();
  m_wndStatusBar.SetProfileName(m_pageDatabase.GetProfilePath());
}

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
  if (!m_pageDatabase.SaveModified()) return;
  m_pageDatabase.ResetProfile();
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnDatabaseProfileOpen() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (!m_pageDatabase.SaveModified()) return;
  std::string path;
  if (m_pageDatabase.BrowseOpenFile(path)) m_pageDatabase.OpenProfile(path);
  // Either way: no row may show a key the page has deleted.
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnDatabaseProfileSave() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::string path;
  if (!m_pageDatabase.BrowseSaveFile(path)) return;
  const BOOL wasModified = m_pageDatabase.IsModified();
  m_pageDatabase.SetModifiedFlag(false);
  if (m_pageDatabase.WriteProfile(path)) return;
  // Nothing of the changes is in a file: the close still asks about them.
  m_pageDatabase.SetModifiedFlag(wasModified != FALSE);
  plat::gui::MessageBox(DialogParent(), plat::FormatMessage(plat::LoadString(IDS_CANNOT_SAVE), {path}),
                        plat::LoadString(IDS_SAVE_PROFILE_CAPTION), MB_OK | MB_ICONERROR);
}

void CCopyConsoleWnd::OnKeyAdd() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::unique_ptr<CItemDlg> key(m_pageDatabase.CreateItem());
  if (key->EditModal(&m_pageDatabase) == IDCANCEL) return;
  m_pageDatabase.AddItem(std::move(key));
  m_pageDatabase.SetModifiedFlag(true);
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnKeyDelete() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (!m_pageDatabase.ConfirmRemoveItems() || !m_wndDatabasePane || !m_wndDatabasePane->DeleteSelected()) return;
  RefreshDatabasePane();
  UpdateDatabaseStatus();
}

void CCopyConsoleWnd::OnDatabaseSettings() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  plat::gui::PropertySheet sheet(IDS_DATABASE_SHEET, DialogParent());
  sheet.SetPropertiesTitle();
  sheet.AddPage(&m_pageDatabase);
  m_pageDatabase.AddAllPages(sheet);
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
  const BOOL ok = dialog.RunModal(&m_pageDatabase);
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
  dialog.SetRoots(m_pageDatabase.SystemRoot(), m_pageDatabase.UserRoot());
  dialog.DoModal();
}

void CCopyConsoleWnd::OnItemSearch() {
  CItemSearchDlg dialog(GetWnd());
  dialog.SetProfile(&m_pageDatabase);
  dialog.DoModal();
}

void CCopyConsoleWnd::OnDatabaseWizard() {
  // The wizard starts from an empty database profile: a changed one is offered for saving first.
  if (!m_pageDatabase.SaveModified()) return;
  m_pageDatabase.ResetProfile();
  if (RefreshDatabasePane()) m_wndStatusBar.SetConcurrencyText("0");
  const bool hadGeneral = m_pageGeneral.HasProfilePath() != FALSE;
  // While it runs the wizard is the view's database wizard and hears the database run.
  if (ConsoleDialogs().RunDatabaseWizard(DialogParent(), *this) == IDCANCEL) {
    m_pageServer.ResetProfile();
    m_pageTransfer.ResetProfile();
    if (!hadGeneral) m_pageGeneral.ResetProfile();
  }
  RefreshDatabasePane();
  UpdateDatabaseStatus();
  FillServerList();  // the server page may have dropped its entries
}

// ---- The database run's events for the pane ----

void CCopyConsoleWnd::OnDatabaseCreationStarting() {
  m_nPaneFiles = 0;
  {
    std::lock_guard<std::mutex> lock(m_paneLock);
    m_paneRecords.clear();
    m_bPaneStats = false;
  }
  if (m_wndDatabasePane) m_wndDatabasePane->BeginRun(GetFoundFileCount());
  CRunControl::OnDatabaseCreationStarting();
}

// The worker records a file's cells and, every so many files, the statistics; the pane takes
// them at the view's next refresh.
void CCopyConsoleWnd::OnRecordRead(const CCatalogRecord& record) {
  CDBRecordList::RecordCells cells = CDBRecordList::CellsOf(record);  // the record lives only now
  if (cells.empty()) return;
  std::lock_guard<std::mutex> lock(m_paneLock);
  m_paneRecords.push_back(std::move(cells));
}

void CCopyConsoleWnd::OnFileFinished() {
  // The statistics belong to the worker during the run: their cells are taken here.
  if (++m_nPaneFiles % CDBItemList::kRefreshEvery == 0) {
    CDBItemList::StatCells stats = CDBItemList::CurrentStats(m_pageDatabase);
    std::lock_guard<std::mutex> lock(m_paneLock);
    m_paneStats = std::move(stats);
    m_bPaneStats = true;
  }
  CRunControl::OnFileFinished();
}

void CCopyConsoleWnd::RefreshRunView() {
  CRunControl::RefreshRunView();
  std::vector<CDBRecordList::RecordCells> records;
  CDBItemList::StatCells stats;
  bool hasStats = false;
  {
    std::lock_guard<std::mutex> lock(m_paneLock);
    records.swap(m_paneRecords);
    hasStats = m_bPaneStats;
    if (hasStats) stats.swap(m_paneStats);
    m_bPaneStats = false;
  }
  if (!m_wndDatabasePane || (records.empty() && !hasStats)) return;
  m_wndDatabasePane->Freeze();
  for (const CDBRecordList::RecordCells& cells : records) m_wndDatabasePane->OnRecordRead(cells);
  if (hasStats) m_wndDatabasePane->OnFileFinished(&stats);
  m_wndDatabasePane->Thaw();
}

void CCopyConsoleWnd::OnDatabaseCreationFinished() {
  RefreshRunView();  // every record before the end
  if (m_wndDatabasePane) m_wndDatabasePane->EndRun();
  CRunControl::OnDatabaseCreationFinished();
}
