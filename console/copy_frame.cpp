#include "console/copy_frame.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/taskbar.h>
#include <wx/toolbar.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/registry.h"
#include "platform/string_table.h"

namespace {
// The command bar in the ribbon's order: tabs and groups, a separator between groups.
// A check command shows a check mark from the view.
struct BarCommand {
  int id;
  bool check;
  bool groupStart;
};
constexpr BarCommand kBarCommands[] = {
    {ID_SERVER_NEW, false, true},      {ID_SERVER_OPEN, false, false},    {ID_SERVER_SAVE, false, false},
    {ID_EXIT, false, true},            {ID_SERVER_ADD, false, true},      {ID_SERVER_DELETE, false, false},
    {ID_SERVER_EDIT, false, false},    {ID_SHOW_STATUSBAR, true, true},   {ID_HIDE, false, true},
    {ID_LIST_LARGEICON, true, true},   {ID_LIST_SMALLICON, true, false},  {ID_LIST_LIST, true, false},
    {ID_LIST_DETAILS, true, false},    {ID_EXCLUDE, false, true},         {ID_INCLUDE_ALL, false, false},
    {ID_SCHEDULE_ADD, false, true},    {ID_SCHEDULE_DELETE, false, false}, {ID_TRANSFER_START, false, true},
    {ID_STOP, false, false},           {ID_TRANSFER_WIZARD, false, true}, {ID_TRANSFER_SETTINGS, false, false},
    {ID_CONFIGURE, false, true},       {ID_SHOW_HELP, false, true},       {ID_APP_ABOUT, false, false},
};

// The commands available only while no run is in progress.
constexpr int kIdleCommands[] = {ID_TRANSFER_START, ID_SERVER_NEW,        ID_SERVER_OPEN, ID_SERVER_SAVE, ID_EXIT,
                                 ID_SERVER_ADD,     ID_SERVER_DELETE,     ID_SERVER_EDIT, ID_TRANSFER_SETTINGS,
                                 ID_CONFIGURE,      ID_TRANSFER_WIZARD,   ID_EXCLUDE,     ID_INCLUDE_ALL};

template <class Table>
bool Contains(const Table& table, int id) {
  for (const auto& e : table) {
    if constexpr (std::is_same_v<std::decay_t<decltype(e)>, BarCommand>) {
      if (e.id == id) return true;
    } else if (e == id) {
      return true;
    }
  }
  return false;
}

// A command's label and tip: its string holds the tip, a line break and the label.
void CommandTexts(int id, wxString& label, wxString& tip) {
  wxString text = wxString::FromUTF8(plat::LoadStringUtf8(static_cast<unsigned>(id)));
  tip = text.BeforeFirst('\n');
  label = text.AfterFirst('\n');
  label.Trim(true);
}

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 600;

// A 4-byte value read into field; a missing value or one of another size leaves field alone.
void QueryField(const plat::reg::Key& key, const char* name, DWORD& field) {
  plat::reg::ValueType type;
  DWORD size = 0;
  if (key.QueryType(name, type, size) != ERROR_SUCCESS || type != plat::reg::ValueType::Dword || size != 4) return;
  DWORD value = 0;
  if (key.QueryDword(name, value) == ERROR_SUCCESS) field = value;
}
}  // namespace

CCopyFrame::CCopyFrame(wxWindow* parent, std::unique_ptr<IFrameView> view)
    : wxFrame(), m_view(std::move(view)), m_pParent(parent) {
  // No skin: the console keeps the toolkit's own look.
  m_view->SetFrame(this);
}

CCopyFrame::~CCopyFrame() {
  JoinStartupThread();
  DestroyView();
  m_view.reset();
}

bool CCopyFrame::IsCommandBarCommand(int id) { return Contains(kBarCommands, id); }

// ---- Modal run ----

int CCopyFrame::DoModal() {
  wxString title = wxString::FromUTF8(plat::LoadStringUtf8(239));
  if (!Create(m_pParent, wxID_ANY, title, wxDefaultPosition, wxSize(kDefaultWidth, kDefaultHeight),
              wxDEFAULT_FRAME_STYLE)) {
    return -1;
  }
  if (theApp.m_aIcons[8].hIcon.IsOk()) {
    wxIconBundle icons;
    icons.AddIcon(theApp.m_aIcons[8].hIcon);
    if (theApp.m_aIcons[8].hIconSmall.IsOk()) icons.AddIcon(theApp.m_aIcons[8].hIconSmall);
    SetIcons(icons);
  }
  Bind(wxEVT_CLOSE_WINDOW, &CCopyFrame::OnCloseWindow, this);
  Bind(wxEVT_SIZE, &CCopyFrame::OnSizeWindow, this);
  Bind(wxEVT_ICONIZE, &CCopyFrame::OnIconizeWindow, this);
  Bind(wxEVT_CHAR_HOOK, &CCopyFrame::OnCharHook, this);
  Bind(wxEVT_MENU, &CCopyFrame::OnMenuCommand, this);
  Bind(wxEVT_UPDATE_UI, &CCopyFrame::OnUpdateCommand, this);
  Bind(wxEVT_QUERY_END_SESSION, &CCopyFrame::OnQueryEndSession, this);
  // The command under the pointer: its tip goes to the view's status bar, not to the frame's.
  Bind(wxEVT_TOOL_ENTER, [this](wxCommandEvent& e) {
    if (e.GetSelection() >= 0) m_view->OnToolTipText(e.GetSelection());
  });
  if (OnCreate() != 0) return -1;

  m_bEnded = false;
  m_nResult = -1;
  OnInitDialog();
  if (!m_bEnded) {
    // The caller's window takes no input while the console runs, as under a modal dialog.
    const bool disableParent = m_pParent != nullptr && m_pParent->IsEnabled();
    if (disableParent) m_pParent->Disable();
    Show();
    if (!m_bEnded) {
      wxGUIEventLoop loop;
      m_pLoop = &loop;
      loop.Run();
      m_pLoop = nullptr;
    }
    if (disableParent) m_pParent->Enable();
  }
  Hide();
  JoinStartupThread();
  DestroyView();
  return m_nResult;
}

void CCopyFrame::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = true;
  if (m_pLoop != nullptr) m_pLoop->Exit(result);
}

int CCopyFrame::OnCreate() {
  CreateCommandBar();
  return GetToolBar() != nullptr ? 0 : -1;
}

BOOL CCopyFrame::OnInitDialog() {
  LoadWindowPlacement();
  m_view->SetCommandsEnabled(TRUE);
  m_view->SetStopEnabled(FALSE);
  if (!m_view->CreateWnd(this, GetClientRect(), kViewText, kViewId)) return FALSE;
  m_view->AddTrayIcon();
  IFrameView* view = m_view.get();
  m_startupThread = std::thread([view] { view->HideAtStartup(); });
  return TRUE;
}

void CCopyFrame::OnCancel() {
  if (m_view->IsRunning()) return;
  EndDialog(m_view->HasRunFailed() ? IDABORT : IDCANCEL);
}

// ---- Command line and set-up ----

void CCopyFrame::ParseCommandLine(const char* line) {
  m_cmdLineArgs.Parse(line);
  const ConsoleOptions options = ParseConsoleOptions(m_cmdLineArgs);
  if (!options.taskFile.empty()) m_view->OpenDocument(options.taskFile.c_str());
  if (options.autoRun) m_view->SetAutoRun(0);
  if (options.hidden) m_view->SetStartHidden(options.password);
  if (options.exitWhenDone) m_view->SetExitWhenDone();
}

void CCopyFrame::SetServerProfile(const std::string& path) { m_view->SetServerProfile(path); }

BOOL CCopyFrame::ShowParent(int showCmd) {
  if (m_pParent == nullptr || m_pParent->IsBeingDeleted()) return TRUE;
  auto* top = dynamic_cast<wxTopLevelWindow*>(m_pParent);
  const bool wasVisible = m_pParent->IsShown();
  switch (showCmd) {
    case SW_HIDE: m_pParent->Hide(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      if (top) top->Iconize(true);
      break;
    case SW_RESTORE:
      if (top) top->Iconize(false);
      m_pParent->Show();
      break;
    default: m_pParent->Show(); break;
  }
  return wasVisible ? TRUE : FALSE;
}

// ---- Placement ----

void CCopyFrame::LoadWindowPlacement() {
  plat::reg::Key key;
  if (key.Open(plat::reg::Root::CurrentUser, kSettingsKey) != ERROR_SUCCESS) return;
  DWORD flags = m_view->GetViewFlags();
  DWORD top = 0, bottom = 0, left = 0, right = 0;
  QueryField(key, "status", flags);
  QueryField(key, "top", top);
  QueryField(key, "bottom", bottom);
  QueryField(key, "left", left);
  QueryField(key, "right", right);
  m_view->SetViewFlags(flags);
  const auto t = static_cast<int32_t>(top), b = static_cast<int32_t>(bottom);
  const auto l = static_cast<int32_t>(left), r = static_cast<int32_t>(right);
  if (b > 0 && r > 0) SetSize(l, t, r - l, b - t, wxSIZE_ALLOW_MINUS_ONE);
  if ((flags & (VIEW_FRAME_NORMAL | VIEW_FRAME_MINIMIZED)) == 0 && (flags & VIEW_FRAME_MAXIMIZED) != 0) Maximize(true);
  key.Close();
}

void CCopyFrame::SaveWindowPlacement() {
  plat::reg::Key key;
  if (key.Create(plat::reg::Root::CurrentUser, kSettingsKey) != ERROR_SUCCESS) return;
  DWORD flags = m_view->GetViewFlags() & ~static_cast<DWORD>(VIEW_FRAME_STATE_MASK);
  if (IsMaximized()) {
    flags |= VIEW_FRAME_MAXIMIZED;
  } else if (IsIconized()) {
    flags |= VIEW_FRAME_MINIMIZED;
  } else {
    flags |= VIEW_FRAME_NORMAL;
  }
  m_view->SetViewFlags(flags);
  key.SetDword("status", flags);
  if (flags & VIEW_FRAME_NORMAL) {
    const wxRect rect = GetRect();
    key.SetDword("top", static_cast<DWORD>(rect.GetTop()));
    key.SetDword("bottom", static_cast<DWORD>(rect.GetTop() + rect.GetHeight()));
    key.SetDword("left", static_cast<DWORD>(rect.GetLeft()));
    key.SetDword("right", static_cast<DWORD>(rect.GetLeft() + rect.GetWidth()));
  }
  key.Close();
}

// ---- Command bar and routing ----

void CCopyFrame::CreateCommandBar() {
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS | wxTB_FLAT);
  if (bar == nullptr) return;
  bool first = true;
  for (const BarCommand& c : kBarCommands) {
    if (c.groupStart && !first) bar->AddSeparator();
    first = false;
    wxString label, tip;
    CommandTexts(c.id, label, tip);
    bar->AddTool(c.id, label, wxNullBitmap, wxNullBitmap, c.check ? wxITEM_CHECK : wxITEM_NORMAL, label, tip);
  }
  bar->Realize();
}

void CCopyFrame::UpdateCommandBars() {
  if (wxToolBar* bar = GetToolBar()) bar->UpdateWindowUI(wxUPDATE_UI_NONE);
}

void CCopyFrame::GetCommandUiState(int id, bool& enabled, bool& checked) const {
  const FrameViewState s = m_view->GetState();
  enabled = true;
  checked = false;
  if (id == ID_STOP) {
    enabled = s.stopEnabled != FALSE;
  } else if (Contains(kIdleCommands, id)) {
    enabled = s.commandsEnabled != FALSE;
  } else if (id == ID_SHOW_STATUSBAR) {
    checked = s.statusBarShown != FALSE;
  } else if (id == ID_LIST_LARGEICON) {
    checked = s.styleLargeIcon != FALSE;
  } else if (id == ID_LIST_SMALLICON) {
    checked = s.styleSmallIcon != FALSE;
  } else if (id == ID_LIST_LIST) {
    checked = s.styleList != FALSE;
  } else if (id == ID_LIST_DETAILS) {
    checked = s.styleReport != FALSE;
  }
}

bool CCopyFrame::RouteCommand(int id) {
  if (IsCommandBarCommand(id)) {
    bool enabled = true, checked = false;
    GetCommandUiState(id, enabled, checked);
    if (!enabled) return false;
  }
  bool handled = false;
  if (m_view->GetWnd() != nullptr) handled = m_view->OnCommand(id);
  if (id == ID_EXIT) {
    PostClose();
    return true;
  }
  // The command bar's other commands belong to the view; the frame keeps them enabled.
  if (IsCommandBarCommand(id) && id != ID_APP_ABOUT) return true;
  return OnAppCommand(id) || handled;
}

bool CCopyFrame::OnAppCommand(int id) {
  if (id != ID_APP_ABOUT) return false;
  theApp.OnAppAbout();
  return true;
}

void CCopyFrame::OnMenuCommand(wxCommandEvent& event) {
  // A command the view passed on comes back here while being routed: it goes on to the
  // application as an unhandled event.
  if (m_bRouting) {
    event.Skip();
    return;
  }
  m_bRouting = true;
  const bool handled = RouteCommand(event.GetId());
  m_bRouting = false;
  if (!handled) event.Skip();
}

void CCopyFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  if (!IsCommandBarCommand(event.GetId())) {
    event.Skip();
    return;
  }
  bool enabled = true, checked = false;
  GetCommandUiState(event.GetId(), enabled, checked);
  event.Enable(enabled);
  if (event.GetId() == ID_SHOW_STATUSBAR || (event.GetId() >= ID_LIST_LARGEICON && event.GetId() <= ID_LIST_DETAILS))
    event.Check(checked);
}

// ---- Window messages ----

void CCopyFrame::OnSizeWindow(wxSizeEvent& event) {
  event.Skip();
  if (m_view->GetWnd() != nullptr) m_view->MoveWnd(GetClientRect());
}

void CCopyFrame::OnIconizeWindow(wxIconizeEvent& event) {
  event.Skip();
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(m_pParent)) top->Iconize(event.IsIconized());
  // Without a tray the hidden console is only minimised: restoring it is showing it, which asks
  // the password of a protected console as a click on the tray icon would.
  if (!event.IsIconized() && m_bConsoleHidden) CallAfter([this] { m_view->OnTrayNotify(WM_LBUTTONDOWN); });
}

void CCopyFrame::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    OnCancel();
    return;
  }
  event.Skip();
}

void CCopyFrame::OnQueryEndSession(wxCloseEvent& event) {
  if (event.CanVeto() && !m_view->QueryEndSession(event.GetLoggingOff() ? TRUE : FALSE)) {
    event.Veto();
    return;
  }
  event.Skip();
}

void CCopyFrame::OnCloseWindow(wxCloseEvent& event) {
  if (m_view->IsRunning()) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  SaveWindowPlacement();
  // A profile the user chose to save but that was not saved keeps the console open.
  if (!m_view->PromptSaveProfiles() && event.CanVeto()) {
    event.Veto();
    return;
  }
  m_view->RemoveTrayIcon();
  JoinStartupThread();
  DestroyView();
  CallAfter([this] { OnCancel(); });
}

void CCopyFrame::PostClose() {
  CallAfter([this] { Close(false); });
}

void CCopyFrame::EnableClose(BOOL enable) {
  if (GetHandle() != nullptr) EnableCloseButton(enable != FALSE);
}

void CCopyFrame::HideConsole() {
  if (wxTaskBarIcon::IsAvailable()) {
    Hide();
  } else {
    Iconize(true);
  }
  m_bConsoleHidden = true;
  ShowParent(SW_HIDE);
}

void CCopyFrame::ShowConsole() {
  m_bConsoleHidden = false;
  if (IsIconized()) {
    Iconize(false);
    Show();
    ShowParent(SW_RESTORE);
  } else {
    Show();
    ShowParent(SW_SHOW);
  }
  Raise();
}

void CCopyFrame::JoinStartupThread() {
  if (m_startupThread.joinable()) m_startupThread.join();
}

void CCopyFrame::DestroyView() {
  if (m_view && m_view->GetWnd() != nullptr) m_view->DestroyWnd();
}
