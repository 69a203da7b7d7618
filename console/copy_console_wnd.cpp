#include "console/copy_console_wnd.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_help.h"
#include "console/console_tray_icon.h"
#include "console/copy_frame.h"
#include "console/hide_window_dlg.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/message_format.h"
#include "platform/gui/wx_text.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "platform/string_table.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"
#include "transfer/start_copy_dlg.h"

namespace {
constexpr UINT IDS_STOP_QUESTION = 236;
constexpr int kCloseDelay = 1000;
constexpr int kCloseTimerId = 22;
constexpr int kRefreshTimerId = 24;
constexpr int kCloseRetry = 200;
constexpr int kHideDelay = 500;
}  // namespace

// Counts the modal dialogs open in the process: an armed start waits while one is.
class CCopyConsoleWnd::ModalCounter : public wxModalDialogHook {
 public:
  ModalCounter() { Register(); }
  ~ModalCounter() override { Unregister(); }
  int Count() const { return m_nOpen; }

 protected:
  int Enter(wxDialog*) override {
    ++m_nOpen;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {
    if (m_nOpen > 0) --m_nOpen;
  }

 private:
  int m_nOpen = 0;
};

// The view's window: its timers, its close and the commands sent or posted to it go to the view.
// A command the view does not handle goes on to the parent (the frame or the host).
class CCopyConsoleWnd::Window : public wxPanel {
 public:
  Window(CCopyConsoleWnd& view, wxWindow* parent, const wxRect& rect, int id)
      : wxPanel(parent, id, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxNO_BORDER),
        m_view(view),
        m_timerTransfer(this, TIMER_TRANSFER),
        m_timerDatabase(this, TIMER_DATABASE),
        m_timerClose(this, kCloseTimerId),
        m_timerRefresh(this, kRefreshTimerId) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) { m_view.OnWindowTimer(e.GetId()); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
      if (!m_view.OnCommand(e.GetId())) e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      m_view.OnViewClosing();
      e.Skip();
    });
  }
  ~Window() override {
    m_timerTransfer.Stop();
    m_timerDatabase.Stop();
    m_timerClose.Stop();
    m_timerRefresh.Stop();
  }
  wxTimer& Timer(int id) {
    if (id == TIMER_DATABASE) return m_timerDatabase;
    if (id == kCloseTimerId) return m_timerClose;
    if (id == kRefreshTimerId) return m_timerRefresh;
    return m_timerTransfer;
  }

 private:
  CCopyConsoleWnd& m_view;
  wxTimer m_timerTransfer;
  wxTimer m_timerDatabase;
  wxTimer m_timerClose;
  wxTimer m_timerRefresh;  // the view during a run
};

// The run control is given the list and the dispatcher before they are constructed; it only
// keeps the references until they are used.
CCopyConsoleWnd::CCopyConsoleWnd()
    : CRunControl(m_listModel, m_dispatcher),
      m_pool(std::make_unique<CTransferPool>()),
      m_builder(std::make_unique<CDBBuilder>()) {
  SetStatusBar(&m_wndStatusBar);
}

CCopyConsoleWnd::~CCopyConsoleWnd() {
  // Workers waiting for the user-interface thread are released first; then the run is stopped
  // and waited for. The user-interface thread never waits for a worker that waits for it.
  m_dispatcher.Shutdown();
  m_pHideDlg.reset();
  RemoveTrayIcon();
  m_pTrayIcon.reset();
  if (m_pWindow) DestroyWnd();
  m_pool.reset();
  m_builder.reset();
  for (int i = 0; i < m_pageServer.GetItemCount(); ++i) {
    if (CServerItem* server = m_pageServer.GetServer(i)) server->SetOwner(nullptr);
  }
}

// ---- The window ----

bool CCopyConsoleWnd::CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) {
  if (m_pWindow) return false;
  m_pWindow = new Window(*this, parent, rect, id);
  m_pWindow->SetLabel(plat::gui::ToWx(text));
  m_modalCounter = std::make_unique<ModalCounter>();

  // 1. The list reports its clicks to the view.
  m_listModel.SetObserver(this);
  // 2. The status bar along the bottom; the space above the lists is kept.
  m_cyStatusBar = 0;
  if (m_wndStatusBar.CreateWnd(m_pWindow, IDC_STATUS_BAR)) {
    m_wndStatusBar.Setup();
    m_cyStatusBar = m_wndStatusBar.GetWindowHeight();
  }
  m_cyTopBand = kTopBand;
  // 4. The result list.
  CServerResultListWnd::Images images;
  images.small = &theApp.m_imlSmall;
  images.large = &theApp.m_imlLarge;
  images.smallPos = [](int entry) { return theApp.SmallImagePos(entry); };
  m_wndResultList = new CServerResultListWnd(m_pWindow, IDC_RESULT_LIST, m_listModel, images);
  ApplyListStyle();
  // 5. The database pane, shown in the database console.
  m_wndDatabasePane = new CDBTabView(m_pWindow, CDBTabView::IDC_PANE);
  m_wndDatabasePane->SetOwner(this);
  m_wndDatabasePane->SetProfile(&m_pageDatabase);
  m_wndDatabasePane->Rebuild();
  m_wndDatabasePane->Hide();
  // 6. The server profile named before the window existed, the general page's last profile, the
  // status bar's source of the server count.
  if (!m_strServerProfile.empty()) m_pageServer.OpenProfile(m_strServerProfile);
  m_pageGeneral.OpenRecentProfile();
  m_wndStatusBar.SetServerConfig(&m_pageServer);
  m_wndStatusBar.SetDatabaseConfig([this] { return m_pageDatabase.GetKeyStatCount(); });
  // 7. The file-transfer console with the servers of the server page.
  SetConsoleMode(0);
  FillServerList();
  if ((m_dwViewFlags & VIEW_STATUSBAR_HIDDEN) && m_wndStatusBar.GetWnd()) m_wndStatusBar.GetWnd()->Hide();
  MoveWnd(rect);
  // 8, 9. The stages present, and the first one of an automatic run.
  OnViewCreated();
  return true;
}

wxWindow* CCopyConsoleWnd::GetWnd() const { return m_pWindow; }

void CCopyConsoleWnd::DestroyWnd() {
  if (!m_pWindow) return;
  OnViewClosing();
  m_listModel.SetObserver(nullptr);
  m_modalCounter.reset();
  m_wndStatusBar.DestroyWnd();
  Window* window = m_pWindow;
  m_pWindow = nullptr;
  m_wndResultList = nullptr;
  m_wndDatabasePane = nullptr;
  window->Destroy();
}

void CCopyConsoleWnd::MoveWnd(const wxRect& rect) {
  if (!m_pWindow) return;
  m_pWindow->SetSize(rect);
  const wxSize client = m_pWindow->GetClientSize();
  const int top = (m_dwViewFlags & VIEW_TOPBAND_HIDDEN) ? 0 : m_cyTopBand + 5;
  const int bottom = client.GetHeight() - ((m_dwViewFlags & VIEW_STATUSBAR_HIDDEN) ? 0 : m_cyStatusBar + 2) - 2;
  if (wxWindow* bar = m_wndStatusBar.GetWnd())
    bar->SetSize(0, client.GetHeight() - m_cyStatusBar, client.GetWidth(), m_cyStatusBar);
  // The list lies one pixel in from each side of the pane's strip and reaches 2 pixels lower.
  if (m_wndResultList) {
    m_wndResultList->SetSize(1, top + 1, std::max(0, client.GetWidth() - 2), std::max(0, bottom + 2 - (top + 1)));
  }
  if (m_wndDatabasePane) {
    m_wndDatabasePane->SetSize(1, top + 1, std::max(0, client.GetWidth() - 2), std::max(0, bottom + 2 - (top + 1)));
  }
}

FrameViewState CCopyConsoleWnd::GetState() const {
  FrameViewState s;
  s.commandsEnabled = m_bCommandsEnabled;
  s.stopEnabled = m_bStopEnabled;
  s.statusBarShown = (m_dwViewFlags & VIEW_STATUSBAR_HIDDEN) ? FALSE : TRUE;
  s.styleLargeIcon = (m_dwViewFlags & VIEW_LIST_LARGEICON) ? TRUE : FALSE;
  s.styleSmallIcon = !s.styleLargeIcon && (m_dwViewFlags & VIEW_LIST_SMALLICON);
  s.styleList = !s.styleLargeIcon && !s.styleSmallIcon && (m_dwViewFlags & VIEW_LIST_LIST);
  s.styleReport = !s.styleLargeIcon && !s.styleSmallIcon && !s.styleList;
  return s;
}

void CCopyConsoleWnd::HideAtStartup() {
  if (!(GetRunFlags() & RUN_HIDDEN)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(kHideDelay));
  m_dispatcher.Post([this] {
    std::lock_guard<std::recursive_mutex> lock(m_csView);
    ShowHideWindow(TRUE, GetHidePassword().c_str());
  });
}

int CCopyConsoleWnd::OpenDefaultDocument() {
  m_pageGeneral.OpenRecentProfile();
  return 1;
}

void CCopyConsoleWnd::UpdateCommonDirectories() { m_pageTransfer.SetKnownDirectoriesFrom(m_pageGeneral); }

void CCopyConsoleWnd::UpdateTransferStatus() {
  m_wndStatusBar.SetConcurrencyText(plat::FormatMessage("%1!d!", {std::int64_t{m_pageTransfer.GetThreadCount()}}));
  m_wndStatusBar.SetProfileName(m_pageTransfer.GetProfilePath());
  m_wndStatusBar.UpdateServerCount();
}

void CCopyConsoleWnd::ShowStatusBar(BOOL show) {
  if (wxWindow* bar = m_wndStatusBar.GetWnd()) bar->Show(show != FALSE);
  if (m_pWindow) MoveWnd(m_pWindow->GetRect());
}

void CCopyConsoleWnd::OnToolTipText(int commandId) { m_wndStatusBar.SetCommandTip(commandId); }

int CCopyConsoleWnd::GetOpenModalCount() const { return m_modalCounter ? m_modalCounter->Count() : 0; }

int CCopyConsoleWnd::AddServerRow(CServerItem* entry) {
  const int row = m_listModel.AppendRow(entry, entry->GetName());
  entry->SetOwner(&Observer());
  return m_listModel.SetServerRow(row, entry->GetName(), entry->GetShare());
}

int CCopyConsoleWnd::FillServerList() {
  UpdateCommonDirectories();
  m_listModel.BeginUpdate();  // the window shows the rows once, at the end
  m_listModel.DeleteAllRows();
  for (int i = 0; i < m_pageServer.GetItemCount(); ++i) {
    if (CServerItem* server = m_pageServer.GetServer(i)) AddServerRow(server);
  }
  m_listModel.EndUpdate();
  return 1;
}

// ---- Timers ----

void CCopyConsoleWnd::SetStartTimerWindow(int id, int milliseconds) {
  if (m_pWindow) m_pWindow->Timer(id).Start(milliseconds);
}

void CCopyConsoleWnd::KillStartTimerWindow(int id) {
  if (m_pWindow) m_pWindow->Timer(id).Stop();
}

bool CCopyConsoleWnd::StartRefreshTimer() {
  if (!m_pWindow) return false;
  return m_pWindow->Timer(kRefreshTimerId).Start(kRefreshInterval);
}

void CCopyConsoleWnd::StopRefreshTimer() {
  if (m_pWindow) m_pWindow->Timer(kRefreshTimerId).Stop();
}

void CCopyConsoleWnd::OnWindowTimer(int id) {
  if (id == kRefreshTimerId) {
    OnRefreshTimer();
    return;
  }
  if (id == kCloseTimerId) {
    // A password prompt of the hidden console gives way to the close; any other open dialog is
    // waited for, so the console never goes from under it.
    if (m_pHideDlg && m_pHideDlg->IsOpen()) m_pHideDlg->Cancel();
    if (GetOpenModalCount() > 0) {
      if (m_pWindow) m_pWindow->Timer(kCloseTimerId).StartOnce(kCloseRetry);
      return;
    }
    if (m_pFrame) m_pFrame->PostClose();
    return;
  }
  OnTimer(id);
}

bool CCopyConsoleWnd::IsModalOpen() const { return GetOpenModalCount() > 0; }

// ---- The pool and the pages ----

BOOL CCopyConsoleWnd::StartPool() {
  std::vector<ITransferJob*> rows;
  for (int row = 0; row < m_listModel.GetRowCount(); ++row) rows.push_back(m_listModel.GetRowEntry(row));
  if (!m_pool->Prepare(rows, &m_pageTransfer, m_pageTransfer.GetThreadCount())) return FALSE;
  return m_pool->Start(&Observer());
}

void CCopyConsoleWnd::CancelPool() { m_pool->Cancel(); }
void CCopyConsoleWnd::ResetPool() { m_pool->Reset(); }

BOOL CCopyConsoleWnd::StartBuilder() {
  m_builder->SetProfile(&m_pageDatabase);
  m_pageDatabase.SetRunInProgress(true);  // profile commands are refused until the end
  return m_builder->StartCreation(&DatabaseObserver());
}

void CCopyConsoleWnd::CancelBuilder() { m_builder->Cancel(); }
void CCopyConsoleWnd::ResetBuilder() { m_builder->ResetCancel(); }
int CCopyConsoleWnd::GetFoundFileCount() const { return m_builder->GetFoundFileCount(); }

bool CCopyConsoleWnd::FinishBuilderRun(DWORD& error) {
  m_pageDatabase.SetRunInProgress(false);
  if (!m_builder->IsDone()) {
    error = m_builder->GetRunError();
    return false;
  }
  if (!m_pageDatabase.BuildCatalog()) {
    error = plat::GetLastError();
    return false;
  }
  return true;
}

std::vector<std::string> CCopyConsoleWnd::GetDatabaseRunNotes() { return m_builder->GetRunNotes(); }

bool CCopyConsoleWnd::HasDatabaseProfile() const { return m_pageDatabase.HasProfilePath() != 0; }
bool CCopyConsoleWnd::CreatesDatabase() const { return m_pageDatabase.IsCreateDatabase(); }

bool CCopyConsoleWnd::HasServerProfile() const { return m_pageServer.HasProfilePath() != 0; }
int CCopyConsoleWnd::GetTransferEntryCount() const { return m_pageTransfer.GetItemCount(); }
int CCopyConsoleWnd::GetTransferDirection() const { return m_pageTransfer.GetDirection(); }
bool CCopyConsoleWnd::GetLogAutoSave() const { return m_pageTransfer.GetLogAutoSave() != 0; }
std::string CCopyConsoleWnd::GetLogDirectory() const { return m_pageTransfer.GetLogDirectory(); }

void CCopyConsoleWnd::OpenProfile(Profile page, const std::string& path) {
  switch (page) {
    case Profile::Server: m_pageServer.OpenProfile(path); break;
    case Profile::Transfer: m_pageTransfer.OpenProfile(path); break;
    case Profile::General: m_pageGeneral.OpenProfile(path); break;
    case Profile::Database: m_pageDatabase.OpenProfile(path); break;  // refused during a run
  }
}

// ---- Frame ----

bool CCopyConsoleWnd::HasFrame() const { return m_pFrame != nullptr && m_pFrame->GetHandle() != nullptr; }

void CCopyConsoleWnd::EnableCloseWindow(BOOL enable) {
  if (m_pFrame) m_pFrame->EnableClose(enable);
}

void CCopyConsoleWnd::RefreshCommandBars() {
  if (m_pFrame) m_pFrame->UpdateCommandBars();
}

void CCopyConsoleWnd::CloseConsole() {
  if (!HasFrame() || !m_pWindow) return;
  if (m_dwRunFlags & RUN_AUTO) m_bClosingUnattended = TRUE;
  if (!m_pFrame->IsConsoleHidden()) m_pFrame->Raise();  // a hidden console stays hidden
  m_pWindow->Timer(kCloseTimerId).StartOnce(kCloseDelay);  // a second later, without blocking
}

void CCopyConsoleWnd::ShowConsoleWindow(int mode) {
  if (m_wndResultList) m_wndResultList->Show(mode == 0);
  if (m_wndDatabasePane) m_wndDatabasePane->Show(mode == 1);
  if (mode == 0) UpdateTransferStatus();
  if (mode == 1) UpdateDatabaseStatus();
}

void CCopyConsoleWnd::ShowRunError(const std::string& text) {
  const std::string caption =
      m_pWindow ? plat::gui::FromWx(m_pWindow->GetLabel()).value_or(std::string()) : std::string();
  plat::gui::MessageBox(m_pWindow, text, caption, MB_OK | MB_ICONERROR);
}

bool CCopyConsoleWnd::CredentialsForShareOf(const std::string& path, std::optional<std::string>& password,
                                            std::optional<std::string>& account) const {
  return CServerItem::CredentialsForShareOf(&m_pageServer, path, password, account);
}

int CCopyConsoleWnd::AskStop() {
  const std::string caption =
      m_pWindow ? plat::gui::FromWx(m_pWindow->GetLabel()).value_or(std::string()) : std::string();
  return plat::gui::MessageBox(m_pWindow, plat::LoadString(IDS_STOP_QUESTION), caption, MB_YESNO | MB_ICONQUESTION);
}
