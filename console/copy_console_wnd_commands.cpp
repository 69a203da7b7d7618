// The console view's commands and their routing: profiles, server rows, property sheets, start,
// list styles, band and status bar, the console switch, wizards and scheduling, help and the
// viewer. The database console's commands are in copy_console_wnd_db_commands.cpp.
#include <algorithm>
#include <mutex>
#include <string>

#include <wx/frame.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_commands.h"
#include "console/console_dialogs.h"
#include "console/console_help.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "console/system_helpers.h"
#include "profiles/dialog_controls_window.h"
#include "profiles/item_dlg.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"

namespace {
struct Route {
  int id;
  void (CCopyConsoleWnd::*handler)();
};
const Route kRoutes[] = {
    {ID_SERVER_NEW, &CCopyConsoleWnd::OnServerProfileNew},
    {ID_SERVER_OPEN, &CCopyConsoleWnd::OnServerProfileOpen},
    {ID_SERVER_SAVE, &CCopyConsoleWnd::OnServerProfileSave},
    {ID_SERVER_ADD, &CCopyConsoleWnd::OnServerAdd},
    {ID_SERVER_DELETE, &CCopyConsoleWnd::OnServerDelete},
    {ID_SERVER_EDIT, &CCopyConsoleWnd::OnServerEdit},
    {ID_SHOW_STATUSBAR, &CCopyConsoleWnd::OnViewStatusBar},
    {ID_HIDE, &CCopyConsoleWnd::OnHide},
    {ID_LIST_LARGEICON, &CCopyConsoleWnd::OnListLargeIcons},
    {ID_LIST_SMALLICON, &CCopyConsoleWnd::OnListSmallIcons},
    {ID_LIST_LIST, &CCopyConsoleWnd::OnListList},
    {ID_LIST_DETAILS, &CCopyConsoleWnd::OnListDetails},
    {ID_EXCLUDE, &CCopyConsoleWnd::OnExcludeSelected},
    {ID_INCLUDE_ALL, &CCopyConsoleWnd::OnIncludeAll},
    {ID_SCHEDULE_ADD, &CCopyConsoleWnd::OnScheduleAdd},
    {ID_SCHEDULE_DELETE, &CCopyConsoleWnd::OnScheduleDelete},
    {ID_TRANSFER_START, &CCopyConsoleWnd::OnTransferStart},
    {ID_STOP, &CCopyConsoleWnd::OnStop},
    {ID_TRANSFER_WIZARD, &CCopyConsoleWnd::OnTransferWizard},
    {ID_TRANSFER_SETTINGS, &CCopyConsoleWnd::OnTransferSettings},
    {ID_CONFIGURE, &CCopyConsoleWnd::OnConfigure},
    {ID_SHOW_HELP, &CCopyConsoleWnd::OnHelp},
    {ID_VIEW_BAND, &CCopyConsoleWnd::OnViewTopBand},
    {ID_CONSOLE_DATABASE, &CCopyConsoleWnd::OnDatabaseConsole},
    {ID_CONSOLE_TRANSFER, &CCopyConsoleWnd::OnTransferConsole},
    {ID_CONSOLE_MENU, &CCopyConsoleWnd::OnConsoleMenu},
    {ID_INVENTORY_VIEWER, &CCopyConsoleWnd::OnInventoryViewer},
    {ID_NT_CONSOLE, &CCopyConsoleWnd::OnNtConsole},
    {ID_DB_INDEX_SEARCH, &CCopyConsoleWnd::OnIndexSearch},
};
}  // namespace

bool CCopyConsoleWnd::OnCommand(int id) {
  for (const Route& route : kRoutes) {
    if (route.id != id) continue;
    // A host may send a profile-changing command during a run; it is refused as the ribbon
    // would refuse it.
    if (IsRunning() && IsCommandRefusedDuringRun(id)) return true;
    (this->*route.handler)();
    return true;
  }
  // The database console's commands: not on the ribbon, always available (each refuses what a
  // database run forbids).
  return OnDatabaseCommand(id);
}

// ---- Server profile ----

void CCopyConsoleWnd::OnServerProfileNew() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  // A changed profile is offered for saving first; declining to save drops it.
  if (!ServerPage().SaveModified()) return;
  ServerPage().ResetProfile();
  ResetServerCounts();
  FillServerList();
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnServerProfileOpen() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (!ServerPage().SaveModified()) return;
  std::string path;
  if (!ServerPage().BrowseOpenFile(path)) return;
  ServerPage().OpenProfile(path);
  ResetServerCounts();
  FillServerList();  // no row may refer to an entry the page has deleted
}

void CCopyConsoleWnd::OnServerProfileSave() { SaveProfileToChosenFile(ServerPage()); }

void CCopyConsoleWnd::SaveProfileToChosenFile(CConfig& page) {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::string path;
  if (!page.BrowseSaveFile(path)) return;
  const BOOL wasModified = page.IsModified();
  page.SetModifiedFlag(false);
  if (page.WriteProfile(path)) return;
  // Nothing of the changes is in a file: the close still asks about them.
  page.SetModifiedFlag(wasModified != FALSE);
  plat::gui::MessageBox(DialogParent(), plat::FormatMessage(plat::LoadString(IDS_CANNOT_SAVE), {path}),
                        plat::LoadString(IDS_SAVE_PROFILE), MB_OK | MB_ICONERROR);
}

// ---- Server rows ----

void CCopyConsoleWnd::OnServerAdd() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::vector<CServerItem*> added;
  std::vector<int> rows;
  if (ConsoleDialogs().AddServers(DialogParent(), ServerPage(), added) != IDCANCEL) {
    for (CServerItem* server : added) {
      ServerPage().AddItem(server);
      ServerPage().SetModifiedFlag(true);
      rows.push_back(AddServerRow(server));
    }
  }
  // The new rows are the selection, the last one current.
  if (m_wndResultList && !rows.empty()) m_wndResultList->SelectRows(rows);
  m_wndStatusBar.UpdateServerCount();
}

void CCopyConsoleWnd::OnServerDelete() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  std::vector<std::string> names;
  for (int row : rows) names.push_back(m_listModel.GetCellText(row, 0));
  if (m_profiles.Context().Ui().ConfirmDelete(WindowParent(DialogParent()), names) == IDCANCEL) return;
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  ServerPage().SetModifiedFlag(true);
  std::vector<CServerItem*> doomed;
  for (int row : rows) doomed.push_back(m_listModel.GetRowEntry(row));
  if (m_wndResultList) m_wndResultList->ClearSelection();
  m_listModel.BeginUpdate();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_listModel.DeleteRow(*it);
  m_listModel.EndUpdate();
  for (CServerItem* entry : doomed) {
    for (int i = 0; i < ServerPage().GetItemCount(); ++i) {
      if (ServerPage().GetItemAt(i) != entry) continue;
      ServerPage().RemoveItemAt(i);  // the entry goes with the returned pointer
      break;
    }
  }
  for (int row = 0; row < m_listModel.GetRowCount(); ++row) {
    if (CServerItem* entry = m_listModel.GetRowEntry(row)) entry->SetOwner(&Observer());
  }
  m_wndStatusBar.UpdateServerCount();
}

void CCopyConsoleWnd::EditSelectedServers() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  std::vector<CServerItem*> servers;
  for (int row : rows) servers.push_back(m_listModel.GetRowEntry(row));
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (ConsoleDialogs().EditServers(DialogParent(), ServerPage(), servers) == IDCANCEL) return;
  ServerPage().SetModifiedFlag(true);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (servers[i]) m_listModel.SetServerRow(rows[i], servers[i]->GetName(), servers[i]->GetShare());
  }
}

void CCopyConsoleWnd::OnExcludeSelected() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  const std::vector<int> rows = GetSelectedRows();
  if (m_wndResultList) m_wndResultList->ClearSelection();
  m_listModel.BeginUpdate();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_listModel.DeleteRow(*it);
  m_listModel.EndUpdate();
}

void CCopyConsoleWnd::OnIncludeAll() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  FillServerList();
}

// ---- Property sheets ----

void CCopyConsoleWnd::OnConfigure() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  ConsoleDialogs().RunConfigureSheet(DialogParent(), GeneralPage(), ServerPage());
  // Whatever the button: the server page may have changed its entries while it was shown.
  FillServerList();
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnTransferSettings() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (ConsoleDialogs().RunTransferSheet(DialogParent(), TransferPage()) != IDCANCEL) UpdateTransferStatus();
}

// ---- Start ----

void CCopyConsoleWnd::OnTransferStart() {
  if (IsRunning()) {
    OnStop();
    return;
  }
  if (CancelScheduledStart()) return;
  IConsoleDialogs::StartChoice choice;
  const int result =
      ConsoleDialogs().RunStartDialog(DialogParent(), m_listModel.GetRowCount(), TransferPage(), &m_timeStart, choice);
  UpdateTransferStatus();  // the dialog may have changed the servers handled at once
  if (result != IDOK) return;
  m_bExitWhenDone = choice.exitWhenDone;
  if (choice.runAtTime) {
    PostRunRequest(1, 0);
  } else {
    StartTransfer();
  }
}

// ---- List style, band and status bar ----

void CCopyConsoleWnd::OnListLargeIcons() { SetListStyle(VIEW_LIST_LARGEICON); }
void CCopyConsoleWnd::OnListSmallIcons() { SetListStyle(VIEW_LIST_SMALLICON); }
void CCopyConsoleWnd::OnListList() { SetListStyle(VIEW_LIST_LIST); }
void CCopyConsoleWnd::OnListDetails() { SetListStyle(VIEW_LIST_REPORT); }

void CCopyConsoleWnd::OnViewTopBand() {
  m_layout.ToggleFlag(VIEW_TOPBAND_HIDDEN);
  ShowTopBand(m_layout.IsTopBandShown() ? TRUE : FALSE);
}

void CCopyConsoleWnd::OnViewStatusBar() {
  m_layout.ToggleFlag(VIEW_STATUSBAR_HIDDEN);
  ShowStatusBar(m_layout.IsStatusBarShown() ? TRUE : FALSE);
}

// ---- Console switch ----

void CCopyConsoleWnd::OnTransferConsole() {
  SetConsoleMode(0);
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnDatabaseConsole() {
  SetConsoleMode(1);
  m_wndStatusBar.SetFoundCount(Builder().GetFoundFileCount());
  m_wndStatusBar.UpdateServerCount();
}

// ---- Wizards and scheduling ----

void CCopyConsoleWnd::OnTransferWizard() {
  IConsoleDialogs& dialogs = ConsoleDialogs();
  if (!dialogs.HasServerWizard()) return;
  const bool hadGeneral = GeneralPage().HasProfilePath() != FALSE;
  // The wizard drops the server profile at once and, when cancelled, the transfer profile and a
  // general profile without a file: their unsaved changes are offered for saving first.
  if (!ServerPage().SaveModified() || !TransferPage().SaveModified()) return;
  if (!hadGeneral && !GeneralPage().SaveModified()) return;
  const std::string general = GeneralPage().GetProfilePath();
  ServerPage().ResetProfile();
  m_wndStatusBar.UpdateServerCount();
  m_wndStatusBar.SetConcurrencyText(plat::FormatMessage("%1!d!", {std::int64_t{TransferPage().GetThreadCount()}}));
  FillServerList();
  const int result = dialogs.RunServerWizard(DialogParent(), ServerPage(), GeneralPage(), TransferPage(), DatabasePage());
  if (result == IDCANCEL) {
    // Nothing of a cancelled wizard stays to be saved: the server and transfer pages are empty,
    // the general page holds its file's profile as it was before (read again) or none.
    ServerPage().ResetProfile();
    TransferPage().ResetProfile();
    if (!hadGeneral || !GeneralPage().OpenProfile(general)) GeneralPage().ResetProfile();
    for (CConfig* page : {static_cast<CConfig*>(&ServerPage()), static_cast<CConfig*>(&GeneralPage()),
                          static_cast<CConfig*>(&TransferPage())})
      page->SetModifiedFlag(false);
  }
  ResetServerCounts();
  FillServerList();
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnScheduleAdd() { ConsoleDialogs().RunScheduleWizard(DialogParent()); }

void CCopyConsoleWnd::OnScheduleDelete() { ConsoleDialogs().RunScheduleDelete(DialogParent()); }

// The database wizard's search: a database run at once (refused during a run).
void CCopyConsoleWnd::OnIndexSearch() { StartDatabaseCreation(); }

void CCopyConsoleWnd::OnNtConsole() {
  ConsoleDialogs().RunNtConsoleWizard(DialogParent(), ServerPage().GetProfilePath(), DatabasePage().GetInputDir());
}

// ---- Help and the viewer ----

void CCopyConsoleWnd::OnHelp() {
  if (!m_help) m_help = std::make_unique<CConsoleHelp>();
  m_help->Show(DialogParent());
}

void CCopyConsoleWnd::OnInventoryViewer() {
  if (theApp.m_strViewerPath.empty()) return;
  const std::string program = consoleapp::NormalizePath(theApp.m_strViewerPath);
  DWORD error = 0;
  if (ConsoleDialogs().StartProgram({program}, error)) return;
  plat::gui::MessageBox(DialogParent(), FormatSystemError(error) + "\n" + program,
                        plat::LoadString(IDS_TRANSFER_TITLE), MB_OK | MB_ICONERROR);
}
