#include "console/copy_frame.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/evtloop.h>
#include <wx/taskbar.h>
#include <wx/toolbar.h>

#include <wx/log.h>
#include <wx/utils.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_commands.h"
#include "console/my_ribbon_bar.h"
#include "console/ribbon_layout.h"
#include "console/ribbon_theme.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/window_placement.h"
#include "platform/gui/wx_text.h"
#include "platform/registry.h"
#include "platform/string_table.h"

namespace {
constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 600;
// How often, and for how long after its last request, the frame asks again for its place when the
// window manager reports another one.
constexpr int kPlaceRequests = 3;
constexpr int kPlaceWindowMs = 3000;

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

bool CCopyFrame::IsCommandBarCommand(int id) {
  const ConsoleCommand* c = FindConsoleCommand(id);
  return c != nullptr && c->ribbon;
}

// ---- Modal run ----

int CCopyFrame::DoModal() {
  wxString title = wxString::FromUTF8(plat::LoadStringUtf8(IDS_TRANSFER_TITLE));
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
  Bind(wxEVT_MOVE, &CCopyFrame::OnMoveWindow, this);
  Bind(wxEVT_PAINT, &CCopyFrame::OnPaintWindow, this);
  Bind(wxEVT_ACTIVATE, &CCopyFrame::OnActivateWindow, this);
  Bind(wxEVT_CHAR_HOOK, &CCopyFrame::OnCharHook, this);
  Bind(wxEVT_MENU, &CCopyFrame::OnMenuCommand, this);
  Bind(wxEVT_UPDATE_UI, &CCopyFrame::OnUpdateCommand, this);
  Bind(wxEVT_QUERY_END_SESSION, &CCopyFrame::OnQueryEndSession, this);
  // The ribbon follows the view's run state and check marks.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    e.Skip();
    UpdateCommandBars();
    // The end of a run, however it came (the last server, a stop, a failure).
    const bool running = m_view->GetWnd() != nullptr && m_view->IsRunning();
    if (m_bWasRunning && !running) OnRunEnded();
    m_bWasRunning = running;
  });
  // The window the toolkit gives the keyboard back to when the frame is active again.
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& e) {
    e.Skip();
    m_lastFocus = e.GetWindow();
  });
  if (OnCreate() != 0) return -1;

  m_bEnded = false;
  m_nResult = -1;
  OnInitDialog();
  if (!m_bEnded) {
    // The caller's window takes no input while the console runs, as under a modal dialog.
    const bool disableParent = m_pParent != nullptr && m_pParent->IsEnabled();
    if (disableParent) m_pParent->Disable();
    m_bPlacePending = true;
    // A console started hidden never shows: the start-up hiding puts it in the tray; without a
    // tray it appears minimised.
    if (!m_bStartHidden || !wxTaskBarIcon::IsAvailable()) {
      if (m_bStartHidden) Iconize(true);
      Show();
    }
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

// The ribbon is built with the view's window (OnInitDialog), in the band the view keeps free:
// GTK leaves a window that is moved to another parent hidden, and its pages' buttons stale.
int CCopyFrame::OnCreate() { return 0; }

BOOL CCopyFrame::OnInitDialog() {
  LoadWindowPlacement();
  m_view->SetCommandsEnabled(TRUE);
  m_view->SetStopEnabled(FALSE);
  if (!m_view->CreateWnd(this, GetClientRect(), kViewText, IDC_VIEW_PANE)) {
    CreateRibbon();  // the frame keeps its command bar without the view
    return FALSE;
  }
  // The ribbon lies in the band the view keeps free above its lists.
  if (!CreateRibbon()) return FALSE;
  LayoutRibbon();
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
  m_bStartHidden = options.hidden;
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
  if (b > 0 && r > 0) {
    m_rcSavedPlace = wxRect(l, t, r - l, b - t);
    m_bHasSavedPlace = true;
    SetSize(plat::gui::KeepInside(m_rcSavedPlace, plat::gui::WorkAreaFor(m_rcSavedPlace)), wxSIZE_ALLOW_MINUS_ONE);
  }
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

// A window manager may put a new window where it likes, whatever place was asked for before it
// was shown, and may still move it while it sizes it. From the frame's first paint on (it is on
// the screen then), for a short while, the frame asks for its place again whenever it is elsewhere.
void CCopyFrame::OnPaintWindow(wxPaintEvent& event) {
  event.Skip();
  if (!m_bPlacePending) return;
  m_bPlacePending = false;
  m_nPlaceRequests = kPlaceRequests;
  m_placeDeadline = wxGetLocalTimeMillis() + kPlaceWindowMs;
  CallAfter([this] { KeepPlace(); });
  CallAfter([this] { m_view->OnFrameOnScreen(); });
  ReturnFocusToList();
}

void CCopyFrame::KeepPlace() {
  if (m_bRequestingPlace || m_nPlaceRequests <= 0 || !IsShown() || IsMaximized() || IsIconized()) return;
  if (wxGetLocalTimeMillis() > m_placeDeadline) {
    m_nPlaceRequests = 0;  // placed: from now on the frame goes where it is moved
    return;
  }
  const wxRect rect = GetRect();
  // The saved place, else the middle of the screen the window manager chose, wholly on the screen.
  wxRect wanted = m_bHasSavedPlace ? m_rcSavedPlace : rect;
  const wxRect area = plat::gui::WorkAreaFor(wanted);
  if (!m_bHasSavedPlace) wanted = wanted.CentreIn(area);
  const wxRect place = plat::gui::KeepInside(wanted, area);
  if (place == rect) return;
  --m_nPlaceRequests;
  m_placeDeadline = wxGetLocalTimeMillis() + kPlaceWindowMs;
  m_bRequestingPlace = true;
  SetSize(place);
  m_bRequestingPlace = false;
}

void CCopyFrame::OnMoveWindow(wxMoveEvent& event) {
  event.Skip();
  KeepPlace();
}

// ---- Command bar and routing ----

bool CCopyFrame::CreateRibbon() {
  const std::string moduleDirUtf8 = plat::cp932::ToUtf8Lossy(g_strModuleDir);
  wxBitmap logo;
  {
    wxLogNull quiet;
    wxImage image;
    if (!moduleDirUtf8.empty() &&
        image.LoadFile(wxString::FromUTF8(RibbonImagePath(moduleDirUtf8, IDI_RIBBON_LOGO)), wxBITMAP_TYPE_PNG))
      logo = wxBitmap(image);
  }
  if (m_pRibbon != nullptr) return true;
  wxWindow* parent = m_view->GetWnd() != nullptr ? m_view->GetWnd() : static_cast<wxWindow*>(this);
  m_pRibbon = new CMyRibbonBar(parent, wxID_ANY);
  m_pRibbon->SetSize(wxSize(std::max(parent->GetClientSize().GetWidth(), 1), kRibbonBand));
  m_pRibbon->SetArtProvider(new CConsoleRibbonTheme(CRibbonStyle::FromSettings(), logo));
  for (const RibbonTabLayout& tab : RibbonLayout()) {
    auto* page = new wxRibbonPage(m_pRibbon, wxID_ANY, wxString::FromUTF8(RibbonCaption(tab.caption)));
    m_pRibbon->SetPageMnemonic(m_pRibbon->GetPageCount() - 1, RibbonMnemonic(tab.caption));
    for (const RibbonGroupLayout& group : tab.groups) {
      auto* panel = new wxRibbonPanel(page, wxID_ANY, wxString::FromUTF8(group.caption), wxNullBitmap,
                                      wxDefaultPosition, wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
      auto* bar = new wxRibbonButtonBar(panel);
      wxImage strip;
      {
        wxLogNull quiet;
        if (!moduleDirUtf8.empty())
          strip.LoadFile(wxString::FromUTF8(RibbonImagePath(moduleDirUtf8, group.imageId)), wxBITMAP_TYPE_PNG);
      }
      for (std::size_t i = 0; i < group.commands.size(); ++i) {
        const int id = group.commands[i];
        wxBitmap image;
        const int x = static_cast<int>(i) * kRibbonIconSize;
        if (strip.IsOk() && strip.GetWidth() >= x + kRibbonIconSize && strip.GetHeight() >= kRibbonIconSize)
          image = wxBitmap(strip.GetSubImage(wxRect(x, 0, kRibbonIconSize, kRibbonIconSize)));
        else
          image = wxBitmap(kRibbonIconSize, kRibbonIconSize);
        const CommandTexts texts = SplitCommandString(plat::LoadStringUtf8(static_cast<unsigned>(id)));
        const ConsoleCommand* c = FindConsoleCommand(id);
        m_pRibbon->AddCommandButton(bar, id, RibbonCaption(texts.label), texts.tip, image,
                                    c != nullptr && c->availability == CommandAvailability::Check,
                                    RibbonMnemonic(texts.label));
        bar->SetButtonMinSizeClass(id, wxRIBBON_BUTTONBAR_BUTTON_LARGE);
      }
      bar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [this](wxRibbonButtonBarEvent& e) { OnRibbonButton(e.GetId()); });
      bar->Bind(wxEVT_MOTION, &CCopyFrame::OnRibbonMotion, this);
    }
  }
  m_pRibbon->Realize();
  // Realised once, the bar knows its tab row's height, but placed its pages under a guessed one;
  // realised again at its own height, every page lies where it will be shown before GTK first
  // gives it room. A page GTK first placed elsewhere was drawn there whenever it was shown again,
  // 3 pixels too high over the bottom edge of the page shown before it.
  LayoutRibbon();
  m_pRibbon->Realize();
  // Every page is shown until the ribbon is first painted, so that each gets its room on the
  // screen with the frame's first layout; then only the active one stays. Under a window manager
  // GTK gives a window shown later no room until the frame is resized, which left the first
  // tab's buttons on the screen whichever tab was chosen.
  for (size_t i = 0; i < m_pRibbon->GetPageCount(); ++i) m_pRibbon->GetPage(static_cast<int>(i))->Show();
  m_pRibbon->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    e.Skip();
    if (m_bRibbonPagesPlaced) return;
    m_bRibbonPagesPlaced = true;
    CallAfter([this] {
      if (m_pRibbon == nullptr) return;
      const int active = m_pRibbon->GetActivePage();
      for (size_t i = 0; i < m_pRibbon->GetPageCount(); ++i)
        m_pRibbon->GetPage(static_cast<int>(i))->Show(static_cast<int>(i) == active);
    });
  });

  return true;
}

void CCopyFrame::OnRibbonButton(int id) {
  if (m_bRouting) return;
  // The button's tip goes before its command opens a dialog over it.
  const CMyRibbonBar::Button* button = m_pRibbon != nullptr ? m_pRibbon->FindButton(id) : nullptr;
  wxRibbonButtonBar* bar = button != nullptr ? button->bar : nullptr;
  if (bar != nullptr) bar->UnsetToolTip();
  m_bRouting = true;
  RouteCommand(id);
  m_bRouting = false;
  ReturnFocusToList();
  // The pointer may have left the button while a dialog was open, which neither the bar nor its
  // group saw: both are shown at rest again.
  if (bar != nullptr && !bar->IsBeingDeleted() && !bar->GetScreenRect().Contains(wxGetMousePosition())) {
    for (wxWindow* window : {static_cast<wxWindow*>(bar), bar->GetParent()}) {
      wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
      leave.SetEventObject(window);
      leave.SetPosition(window->ScreenToClient(wxGetMousePosition()));
      window->GetEventHandler()->ProcessEvent(leave);
    }
  }
  // A check button changes its own mark when clicked: the view's state is shown again.
  if (m_pRibbon != nullptr && m_view) {
    const CommandUiState ui = ::GetCommandUiState(id, m_view->GetState());
    m_pRibbon->SetButtonState(id, ui.enabled, ui.checked, true);
    UpdateCommandBars();
  }
}

void CCopyFrame::OnRibbonMotion(wxMouseEvent& event) {
  event.Skip();
  auto* bar = wxDynamicCast(event.GetEventObject(), wxRibbonButtonBar);
  if (bar == nullptr || m_pRibbon == nullptr) return;
  // The button under the pointer (the bar's own hover state is updated after this handler).
  int id = 0;
  for (const auto& [commandId, button] : m_pRibbon->Buttons()) {
    if (button.bar == bar && bar->GetItemRect(commandId).Contains(event.GetPosition())) id = commandId;
  }
  if (id != 0 && id != m_nTipCommand) m_view->OnToolTipText(id);
  m_nTipCommand = id;
}

void CCopyFrame::UpdateCommandBars() {
  if (m_pRibbon == nullptr || !m_view) return;
  LayoutRibbon();  // the band may have been hidden or shown
  const FrameViewState state = m_view->GetState();
  for (int id : m_pRibbon->CommandOrder()) {
    const CommandUiState ui = ::GetCommandUiState(id, state);
    m_pRibbon->SetButtonState(id, ui.enabled, ui.checked);
  }
}

void CCopyFrame::GetCommandUiState(int id, bool& enabled, bool& checked) const {
  const CommandUiState ui = ::GetCommandUiState(id, m_view->GetState());
  enabled = ui.enabled;
  checked = ui.checked;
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

  // The view fills the client area; the ribbon lies in its top band.
  if (m_view->GetWnd() != nullptr) m_view->MoveWnd(GetClientRect());
  LayoutRibbon();
  KeepPlace();
}

void CCopyFrame::LayoutRibbon() {
  if (m_pRibbon == nullptr) return;
  const bool shown = (m_view->GetViewFlags() & VIEW_TOPBAND_HIDDEN) == 0;
  if (m_pRibbon->IsShown() != shown) m_pRibbon->Show(shown);
  const int height = std::min(m_pRibbon->GetBestSize().GetHeight(), kRibbonBand);
  const wxSize size(GetClientSize().GetWidth(), height);
  if (m_pRibbon->GetSize() != size) m_pRibbon->SetSize(wxRect(wxPoint(0, 0), size));
}

void CCopyFrame::OnActivateWindow(wxActivateEvent& event) {
  event.Skip();
  if (!event.GetActive()) m_bRibbonKeys = false;
  // After the toolkit has given the focus back to the window that had it.
  if (event.GetActive() && m_bListFocusPending) CallAfter([this] { ApplyListFocus(); });
}

void CCopyFrame::OnIconizeWindow(wxIconizeEvent& event) {
  event.Skip();
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(m_pParent)) top->Iconize(event.IsIconized());
  // Without a tray the hidden console is only minimised: restoring it is showing it, which asks
  // the password of a protected console as a click on the tray icon would.
  if (!event.IsIconized() && m_bConsoleHidden) CallAfter([this] { m_view->OnTrayNotify(WM_LBUTTONDOWN); });
}

void CCopyFrame::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool keyMode = m_bRibbonKeys;
  m_bRibbonKeys = false;
  if (key == WXK_ESCAPE && !event.HasAnyModifiers()) {
    if (keyMode) return;  // Esc leaves the ribbon's keys first
    OnCancel();
    return;
  }
  if (key == WXK_F1 && !event.HasAnyModifiers()) {
    RouteCommand(ID_SHOW_HELP);
    ReturnFocusToList();
    return;
  }
  if (key == WXK_TAB && (event.GetModifiers() == wxMOD_NONE || event.GetModifiers() == wxMOD_SHIFT) &&
      OnRibbonTab(!event.ShiftDown())) {
    return;
  }
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE) && !event.HasAnyModifiers() &&
      PressFocusedRibbonButton()) {
    return;
  }
  // Alt alone, then a key letter; or Alt held with the letter.
  if (key == WXK_ALT && event.GetModifiers() == wxMOD_ALT) {
    m_bRibbonKeys = true;
    return;
  }
  const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
  if (letter && m_pRibbon != nullptr && m_pRibbon->IsShown() &&
      ((keyMode && !event.HasAnyModifiers()) || event.GetModifiers() == wxMOD_ALT) &&
      OnRibbonKey(static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key))) {
    return;
  }
  event.Skip();
}

bool CCopyFrame::OnRibbonKey(char letter) {
  const int page = m_pRibbon->FindPageByMnemonic(letter);
  if (page >= 0) {
    m_pRibbon->SetActivePage(static_cast<size_t>(page));
    m_bRibbonKeys = true;  // a button's key may follow
    return true;
  }
  const int id = m_pRibbon->FindButtonByMnemonic(letter);
  if (id == 0) return false;
  OnRibbonButton(id);
  return true;
}

bool CCopyFrame::OnRibbonTab(bool forward) {
  if (m_pRibbon == nullptr || !m_pRibbon->IsShown()) return false;
  if (m_pRibbon->HasKeyboardFocus()) {
    if (m_pRibbon->MoveButtonFocus(forward)) return true;
    // Past the last (or first) button: on to the view's list, or round the ribbon without one.
    if (wxWindow* next = ViewFocusWindow(forward)) {
      next->SetFocus();
      return true;
    }
    return m_pRibbon->MoveButtonFocus(forward);
  }
  // Into the ribbon from the view's list (or from nowhere); the focus in a window within the
  // view's other windows moves as the view moves it.
  wxWindow* focus = FindFocus();
  const bool fromView = focus == nullptr || focus == this || focus == m_view->GetWnd() ||
                        focus == ViewFocusWindow(true) || focus == ViewFocusWindow(false);
  return fromView && m_pRibbon->MoveButtonFocus(forward);
}

bool CCopyFrame::PressFocusedRibbonButton() {
  if (m_pRibbon == nullptr || !m_pRibbon->IsShown()) return false;
  const int id = m_pRibbon->FocusedButton();
  if (id == 0) return false;
  OnRibbonButton(id);
  return true;
}

wxWindow* CCopyFrame::ViewFocusWindow(bool first) const {
  wxWindow* view = m_view->GetWnd();
  if (view == nullptr) return nullptr;
  wxWindow* found = nullptr;
  for (wxWindow* child : view->GetChildren()) {
    if (child == m_pRibbon || !child->IsShown()) continue;
    // A pane of tabs: the list on its shown page, not its row of tabs.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(child); book != nullptr && book->GetCurrentPage() != nullptr)
      child = book->GetCurrentPage();
    if (!child->CanAcceptFocusFromKeyboard()) continue;
    found = child;
    if (first) break;
  }
  return found;
}

wxWindow* CCopyFrame::FrameFocus() {
  if (IsActive()) return FindFocus();
  return m_lastFocus.get();
}

bool CCopyFrame::IsListArea(const wxWindow* focus) const {
  if (focus == nullptr || focus == this) return true;
  const wxWindow* view = m_view->GetWnd();
  for (const wxWindow* w = focus; w != nullptr && w != this; w = w->GetParent()) {
    if (w == m_pRibbon) return false;
    if (w == view) return true;
  }
  return false;
}

void CCopyFrame::OnRunEnded() {
  if (IsListArea(FrameFocus())) ReturnFocusToList();
}

void CCopyFrame::ReturnFocusToList() {
  m_bListFocusPending = true;
  CallAfter([this] { ApplyListFocus(); });
}

void CCopyFrame::ApplyListFocus() {
  // A window that is not active would only record the focus, and the toolkit would report it as
  // focused while a dialog over it has the keyboard.
  if (!m_bListFocusPending || m_bConsoleHidden || !IsShown() || !IsActive()) return;
  m_bListFocusPending = false;
  wxWindow* list = ViewFocusWindow(true);
  if (list != nullptr && !list->HasFocus()) list->SetFocus();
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
  ReturnFocusToList();
}

void CCopyFrame::BringToFront() {
  if (IsActive()) {
    Raise();
    return;
  }
  RequestUserAttention(wxUSER_ATTENTION_ERROR);  // until the person activates it
}

void CCopyFrame::JoinStartupThread() {
  if (m_startupThread.joinable()) m_startupThread.join();
}

void CCopyFrame::DestroyView() {
  // The ribbon belongs to the frame: it leaves the view's band before the view goes.
  if (m_pRibbon != nullptr && m_pRibbon->GetParent() != this) m_pRibbon->Reparent(this);
  if (m_view && m_view->GetWnd() != nullptr) m_view->DestroyWnd();
}
