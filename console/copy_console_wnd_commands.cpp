// The console view's commands: profiles, server rows, property sheets, start, list styles,
// band and status bar, the console switch, wizards and scheduling, help and the viewer.
#include <algorithm>
#include <mutex>

#include <wx/frame.h>
#include <wx/iconbndl.h>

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
#include "profiles/item_dlg.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"

namespace {
constexpr UINT IDS_SAVE_PROFILE_CAPTION = 8;
constexpr UINT IDS_CANNOT_SAVE = 202;
constexpr UINT IDS_TRANSFER_TITLE = 239;
constexpr UINT IDS_DATABASE_TITLE = 240;
constexpr int kTransferConsoleIcon = 8;
constexpr int kDatabaseConsoleIcon = 26;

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

wxWindow* CCopyConsoleWnd::DialogParent() const {
  if (m_pFrame != nullptr && m_pFrame->GetHandle() != nullptr) return m_pFrame;
  return GetWnd();
}

std::vector<int> CCopyConsoleWnd::GetSelectedRows() const {
  return m_wndResultList ? m_wndResultList->GetSelectedRows() : std::vector<int>{};
}

void CCopyConsoleWnd::ResetServerCounts() {
  m_wndStatusBar.UpdateServerCount();
  m_wndStatusBar.SetFinishedText("0");
}

// ---- Server profile ----

void CCopyConsoleWnd::OnServerProfileNew() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  // A changed profile is offered for saving first; declining to save drops it.
  if (!m_pageServer.SaveModified()) return;
  m_pageServer.ResetProfile();
  ResetServerCounts();
  FillServerList();
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnServerProfileOpen() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (!m_pageServer.SaveModified()) return;
  std::string path;
  if (!m_pageServer.BrowseOpenFile(path)) return;
  m_pageServer.OpenProfile(path);
  ResetServerCounts();
  FillServerList();  // no row may refer to an entry the page has deleted
}

void CCopyConsoleWnd::OnServerProfileSave() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::string path;
  if (!m_pageServer.BrowseSaveFile(path)) return;
  const BOOL wasModified = m_pageServer.IsModified();
  m_pageServer.SetModifiedFlag(false);
  if (m_pageServer.WriteProfile(path)) return;
  // Nothing of the changes is in a file: the close still asks about them.
  m_pageServer.SetModifiedFlag(wasModified != FALSE);
  plat::gui::MessageBox(DialogParent(), plat::FormatMessage(plat::LoadString(IDS_CANNOT_SAVE), {path}),
                        plat::LoadString(IDS_SAVE_PROFILE_CAPTION), MB_OK | MB_ICONERROR);
}

// ---- Server rows ----

void CCopyConsoleWnd::OnServerAdd() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  std::vector<CServerItem*> added;
  if (ConsoleDialogs().AddServers(DialogParent(), m_pageServer, added) != IDCANCEL) {
    for (CServerItem* server : added) {
      m_pageServer.AddItem(server);
      m_pageServer.SetModifiedFlag(true);
      AddServerRow(server);
    }
  }
  m_wndStatusBar.UpdateServerCount();
}

void CCopyConsoleWnd::OnServerDelete() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  std::vector<std::string> names;
  for (int row : rows) names.push_back(m_listModel.GetCellText(row, 0));
  if (ProfileUi().ConfirmDelete(DialogParent(), names) == IDCANCEL) return;
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  m_pageServer.SetModifiedFlag(true);
  std::vector<CServerItem*> doomed;
  for (int row : rows) doomed.push_back(m_listModel.GetRowEntry(row));
  if (m_wndResultList) m_wndResultList->ClearSelection();
  m_listModel.BeginUpdate();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_listModel.DeleteRow(*it);
  m_listModel.EndUpdate();
  for (CServerItem* entry : doomed) {
    for (int i = 0; i < m_pageServer.GetItemCount(); ++i) {
      if (m_pageServer.GetItemAt(i) != entry) continue;
      m_pageServer.RemoveItemAt(i);  // the entry goes with the returned pointer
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
  if (ConsoleDialogs().EditServers(DialogParent(), m_pageServer, servers) == IDCANCEL) return;
  m_pageServer.SetModifiedFlag(true);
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
  ConsoleDialogs().RunConfigureSheet(DialogParent(), m_pageGeneral, m_pageServer);
  // Whatever the button: the server page may have changed its entries while it was shown.
  FillServerList();
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnTransferSettings() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  if (ConsoleDialogs().RunTransferSheet(DialogParent(), m_pageTransfer) != IDCANCEL) UpdateTransferStatus();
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
      ConsoleDialogs().RunStartDialog(DialogParent(), m_listModel.GetRowCount(), m_pageTransfer, &m_timeStart, choice);
  UpdateTransferStatus();  // the dialog may have changed the servers handled at once
  if (result != IDOK) return;
  m_bExitWhenDone = choice.exitWhenDone;
  if (choice.runAtTime) {
    PostRunRequest(1, 0);
  } else {
    StartTransfer();
  }
}

// ---- View state ----

void CCopyConsoleWnd::SetListStyle(DWORD styleBit) {
  m_dwViewFlags = (m_dwViewFlags & ~static_cast<DWORD>(0xF0)) | styleBit;
  ApplyListStyle();
}

void CCopyConsoleWnd::SetViewFlags(DWORD flags) {
  m_dwViewFlags = flags;
  ApplyListStyle();
}

void CCopyConsoleWnd::ApplyListStyle() {
  if (!m_wndResultList) return;
  // The same order as the commands' check marks: the first style bit set wins.
  CServerResultListWnd::Style style = CServerResultListWnd::STYLE_REPORT;
  if (m_dwViewFlags & VIEW_LIST_LARGEICON)
    style = CServerResultListWnd::STYLE_LARGE_ICON;
  else if (m_dwViewFlags & VIEW_LIST_SMALLICON)
    style = CServerResultListWnd::STYLE_SMALL_ICON;
  else if (m_dwViewFlags & VIEW_LIST_LIST)
    style = CServerResultListWnd::STYLE_LIST;
  if (style != m_wndResultList->GetListStyle()) m_wndResultList->SetListStyle(style);
}

void CCopyConsoleWnd::OnListLargeIcons() { SetListStyle(VIEW_LIST_LARGEICON); }
void CCopyConsoleWnd::OnListSmallIcons() { SetListStyle(VIEW_LIST_SMALLICON); }
void CCopyConsoleWnd::OnListList() { SetListStyle(VIEW_LIST_LIST); }
void CCopyConsoleWnd::OnListDetails() { SetListStyle(VIEW_LIST_REPORT); }

void CCopyConsoleWnd::OnViewTopBand() {
  m_dwViewFlags ^= VIEW_TOPBAND_HIDDEN;
  ShowTopBand((m_dwViewFlags & VIEW_TOPBAND_HIDDEN) ? FALSE : TRUE);
}

void CCopyConsoleWnd::ShowTopBand(BOOL) {
  if (wxWindow* window = GetWnd()) MoveWnd(window->GetRect());
}

void CCopyConsoleWnd::OnViewStatusBar() {
  m_dwViewFlags ^= VIEW_STATUSBAR_HIDDEN;
  ShowStatusBar((m_dwViewFlags & VIEW_STATUSBAR_HIDDEN) ? FALSE : TRUE);
}

// ---- Console switch ----

namespace {
void SetFrameLook(CCopyFrame* frame, int iconEntry, UINT titleId) {
  if (frame == nullptr || frame->GetHandle() == nullptr) return;
  const APPICON& icon = theApp.m_aIcons[iconEntry];
  wxIconBundle icons;
  if (icon.hIcon.IsOk()) icons.AddIcon(icon.hIcon);
  if (icon.hIconSmall.IsOk()) icons.AddIcon(icon.hIconSmall);
  if (!icons.IsEmpty()) frame->SetIcons(icons);
  frame->SetTitle(wxString::FromUTF8(plat::LoadStringUtf8(titleId)));
}
}  // namespace

void CCopyConsoleWnd::OnTransferConsole() {
  SetConsoleMode(0);
  SetFrameLook(m_pFrame, kTransferConsoleIcon, IDS_TRANSFER_TITLE);
  UpdateTransferStatus();
}

void CCopyConsoleWnd::OnDatabaseConsole() {
  SetConsoleMode(1);
  m_wndStatusBar.SetFoundCount(m_builder->GetFoundFileCount());
  SetFrameLook(m_pFrame, kDatabaseConsoleIcon, IDS_DATABASE_TITLE);
  m_wndStatusBar.UpdateServerCount();
}

// ---- Wizards and scheduling ----

void CCopyConsoleWnd::OnTransferWizard() {
  IConsoleDialogs& dialogs = ConsoleDialogs();
  if (!dialogs.HasServerWizard()) return;
  const bool hadGeneral = m_pageGeneral.HasProfilePath() != FALSE;
  // The wizard drops the server profile at once and, when cancelled, the transfer profile and a
  // general profile without a file: their unsaved changes are offered for saving first.
  if (!m_pageServer.SaveModified() || !m_pageTransfer.SaveModified()) return;
  if (!hadGeneral && !m_pageGeneral.SaveModified()) return;
  m_pageServer.ResetProfile();
  m_wndStatusBar.UpdateServerCount();
  m_wndStatusBar.SetConcurrencyText(plat::FormatMessage("%1!d!", {std::int64_t{m_pageTransfer.GetThreadCount()}}));
  FillServerList();
  const int result = dialogs.RunServerWizard(DialogParent(), m_pageServer, m_pageGeneral, m_pageTransfer, m_pageDatabase);
  if (result == IDCANCEL) {
    m_pageServer.ResetProfile();
    m_pageTransfer.ResetProfile();
    if (!hadGeneral) m_pageGeneral.ResetProfile();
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
  ConsoleDialogs().RunNtConsoleWizard(DialogParent(), m_pageServer.GetProfilePath(), m_pageDatabase.GetInputDir());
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
