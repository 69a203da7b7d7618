// The console view's window and its contents: creation, layout and end of the window, the
// result list's rows and style, the status bar and the band above the lists.
#include "console/copy_console_wnd.h"

#include "console/console_app.h"
#include "console/console_help.h"
#include "console/console_view_window.h"
#include "console/copy_frame.h"
#include "platform/message_format.h"
#include "platform/gui/wx_text.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"

// The run control is given the list and the dispatcher before they are constructed; it only
// keeps the references until they are used.
CCopyConsoleWnd::CCopyConsoleWnd(const CProfileContext& context)
    : CRunControl(m_listModel, m_dispatcher),
      m_profiles(context),
      m_tray([this] { m_dispatcher.Post([this] { OnTrayNotify(WM_LBUTTONDOWN); }); }) {
  // The click is handled after the toolkit's own handling of it has returned.
  SetStatusBar(&m_wndStatusBar);
}

CCopyConsoleWnd::~CCopyConsoleWnd() {
  // Workers waiting for the user-interface thread are released first; then the run is stopped
  // and waited for. The user-interface thread never waits for a worker that waits for it.
  m_dispatcher.Shutdown();
  m_tray.Close();
  if (m_pWindow) DestroyWnd();
  m_profiles.StopRunners();
  m_profiles.ReleaseServers();
}

// ---- The window ----

bool CCopyConsoleWnd::CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) {
  if (m_pWindow) return false;
  CConsoleViewWindow::Handlers handlers;
  handlers.onTimer = [this](int timerId) { OnWindowTimer(timerId); };
  handlers.onCommand = [this](int commandId) { return OnCommand(commandId); };
  handlers.onClose = [this] { OnViewClosing(); };
  m_pWindow = new CConsoleViewWindow(parent, rect, id, std::move(handlers));
  m_pWindow->SetLabel(plat::gui::ToWx(text));
  m_modalCounter = std::make_unique<CModalDialogCounter>();

  // 1. The list reports its clicks to the view.
  m_listModel.SetObserver(this);
  // 2. The status bar along the bottom; the space above the lists is kept.
  int cyStatusBar = 0;
  if (m_wndStatusBar.CreateWnd(m_pWindow, IDC_STATUS_BAR)) {
    m_wndStatusBar.Setup();
    cyStatusBar = m_wndStatusBar.GetWindowHeight();
  }
  m_layout.SetHeights(cyStatusBar, CConsoleViewLayout::kTopBand);
  // 4. The result list.
  CServerResultListWnd::Images images;
  images.small = &theApp.m_imlSmall;
  images.large = &theApp.m_imlLarge;
  images.smallPos = [](int entry) { return theApp.SmallImagePos(entry); };
  m_wndResultList = new CServerResultListWnd(m_pWindow, IDC_VIEW_PANE, m_listModel, images);
  ApplyListStyle();
  // 5. The database pane, shown in the database console.
  m_wndDatabasePane = new CDBTabView(m_pWindow, IDC_VIEW_PANE);
  m_wndDatabasePane->SetOwner(this);
  m_wndDatabasePane->SetProfile(&DatabasePage());
  m_wndDatabasePane->Rebuild();
  m_wndDatabasePane->Hide();
  // 6. The server profile named before the window existed, the general page's last profile (not
  // read a second time when the task file's is that one), the status bar's source of the server
  // count.
  if (!m_strServerProfile.empty()) ServerPage().OpenProfile(m_strServerProfile);
  if (!GeneralPage().HasProfilePath() || GeneralPage().GetRecentProfile(0) != GeneralPage().GetProfilePath())
    GeneralPage().OpenRecentProfile();
  m_wndStatusBar.SetServerConfig(&ServerPage());
  m_wndStatusBar.SetDatabaseConfig([this] { return DatabasePage().GetKeyStatCount(); });
  // 7. The file-transfer console with the servers of the server page.
  SetConsoleMode(0);
  FillServerList();
  if (!m_layout.IsStatusBarShown() && m_wndStatusBar.GetWnd()) m_wndStatusBar.GetWnd()->Hide();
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
  CConsoleViewWindow* window = m_pWindow;
  m_pWindow = nullptr;
  m_wndResultList = nullptr;
  m_wndDatabasePane = nullptr;
  window->Destroy();
}

void CCopyConsoleWnd::MoveWnd(const wxRect& rect) {
  if (!m_pWindow) return;
  m_pWindow->SetSize(rect);
  const CConsoleViewLayout::Placement place = m_layout.Place(m_pWindow->GetClientSize());
  if (wxWindow* bar = m_wndStatusBar.GetWnd()) bar->SetSize(place.statusBar);
  if (m_wndResultList) m_wndResultList->SetSize(place.content);
  if (m_wndDatabasePane) m_wndDatabasePane->SetSize(place.content);
}

FrameViewState CCopyConsoleWnd::GetState() const { return m_layout.State(m_bCommandsEnabled, m_bStopEnabled); }

int CCopyConsoleWnd::GetOpenModalCount() const { return m_modalCounter ? m_modalCounter->Count() : 0; }

wxWindow* CCopyConsoleWnd::DialogParent() const {
  if (m_pFrame != nullptr && m_pFrame->GetHandle() != nullptr) return m_pFrame;
  return GetWnd();
}

std::string CCopyConsoleWnd::MessageCaption() const {
  return m_pWindow ? plat::gui::FromWx(m_pWindow->GetLabel()).value_or(std::string()) : std::string();
}

// ---- View state ----

void CCopyConsoleWnd::SetViewFlags(DWORD flags) {
  m_layout.SetFlags(flags);
  ApplyListStyle();
}

void CCopyConsoleWnd::SetListStyle(DWORD styleBit) {
  m_layout.SetListStyleBit(styleBit);
  ApplyListStyle();
}

void CCopyConsoleWnd::ApplyListStyle() {
  if (!m_wndResultList) return;
  const CServerResultListWnd::Style style = m_layout.ListStyle();
  if (style != m_wndResultList->GetListStyle()) m_wndResultList->SetListStyle(style);
}

void CCopyConsoleWnd::ShowStatusBar(BOOL show) {
  if (wxWindow* bar = m_wndStatusBar.GetWnd()) bar->Show(show != FALSE);
  if (m_pWindow) MoveWnd(m_pWindow->GetRect());
}

void CCopyConsoleWnd::ShowTopBand(BOOL) {
  if (wxWindow* window = GetWnd()) MoveWnd(window->GetRect());
}

void CCopyConsoleWnd::OnToolTipText(int commandId) { m_wndStatusBar.SetCommandTip(commandId); }

// ---- The result list and the status bar ----

int CCopyConsoleWnd::OpenDefaultDocument() {
  GeneralPage().OpenRecentProfile();
  return 1;
}

void CCopyConsoleWnd::UpdateCommonDirectories() { TransferPage().SetKnownDirectoriesFrom(GeneralPage()); }

void CCopyConsoleWnd::UpdateTransferStatus() {
  m_wndStatusBar.SetConcurrencyText(plat::FormatMessage("%1!d!", {std::int64_t{TransferPage().GetThreadCount()}}));
  m_wndStatusBar.SetProfileName(TransferPage().GetProfilePath());
  m_wndStatusBar.UpdateServerCount();
}

std::vector<int> CCopyConsoleWnd::GetSelectedRows() const {
  return m_wndResultList ? m_wndResultList->GetSelectedRows() : std::vector<int>{};
}

void CCopyConsoleWnd::ResetServerCounts() {
  m_wndStatusBar.UpdateServerCount();
  m_wndStatusBar.SetFinishedText("0");
}

int CCopyConsoleWnd::AddServerRow(CServerItem* entry) {
  const int row = m_listModel.AppendRow(entry, entry->GetName());
  entry->SetOwner(&Observer());
  return m_listModel.SetServerRow(row, entry->GetName(), entry->GetShare());
}

int CCopyConsoleWnd::FillServerList() {
  UpdateCommonDirectories();
  m_listModel.BeginUpdate();  // the window shows the rows once, at the end
  m_listModel.DeleteAllRows();
  for (int i = 0; i < ServerPage().GetItemCount(); ++i) {
    if (CServerItem* server = ServerPage().GetServer(i)) AddServerRow(server);
  }
  m_listModel.EndUpdate();
  return 1;
}
